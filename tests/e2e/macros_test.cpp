// Macros in the real program: the lines a recording writes, a playback that
// runs with no key pressed, the function keys of "tyxkeys.sav" and their
// errors, and the exclusions with continuous mode and recording.
#include <string>

#include "e2e/run_tyrax.h"

namespace {

using e2e::Result;

// The date and time of the frozen clock (SOURCE_DATE_EPOCH of the runs).
const std::string kHeader = "Macro file created: 03/28/89 13:00:00.";

// Ctrl-O, the name, PARAMETERS Voltage 2.5, a pause, MEASURE Freq_rsp, Ctrl-O.
const std::string kRecord = " <C-o>m1.mac<Enter>av2.5<Enter><C-w> <Esc>mf<C-o><Esc>q";

TEST(Macros, RecordingWritesTheLines) {
  Result r = e2e::run(kRecord);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.file("m1.mac"), kHeader + "\r\n\r\n" +
                                  " menu: MAIN\r\n.a\r\n"
                                  " menu: PARAMETERS\r\n.v\r\n"
                                  "#r  2.5000    \r\n"
                                  "&  pause the macro\r\n\r\n"
                                  " menu: MAIN\r\n.m\r\n"
                                  " menu: MEASURE\r\n.f\r\n");
  EXPECT_GE(r.count_g_containing("MACRO SAVE"), 1);
  EXPECT_EQ(r.count_g_containing(" Pause added in macro file."), 1);
  e2e::cleanup(r);
}

// Played back by Ctrl-R and by F1 of the key table: the voltage becomes 2.50
// and the measurement runs, the only keys being the playback's start, the
// pause's key and Quit.
TEST(Macros, PlaybackRunsWithoutKeys) {
  Result rec = e2e::run(kRecord);
  const std::string mac = rec.file("m1.mac");
  e2e::cleanup(rec);
  for (const std::string start : {"<C-r>m1.mac<Enter>", "<F1>"}) {
    SCOPED_TRACE(start);
    e2e::Options o = e2e::with_file("m1.mac", mac);
    o.files["tyxkeys.sav"] = "F1 m1.mac\r\n";
    Result r = e2e::run(" " + start + " <Shot played><Esc>q", o);
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_GE(r.count_g_containing("MACRO RUN"), 1) << r.dump();
    EXPECT_EQ(r.count_g_containing(" A pause was found in the macro file."), 1) << r.dump();
    EXPECT_GE(r.count_g_containing("voltage: 2.50"), 1) << r.dump();
    EXPECT_GE(r.count_g_containing("...PLEASE WAIT"), 1) << r.dump();  // Freq_rsp ran
    e2e::cleanup(r);
  }
}

// The key table's errors: no line for the key (end of file: the keys are
// disabled, a second F5 does nothing), a line without a name, a name too
// long; the name rules of a good line.
TEST(Macros, FunctionKeyErrors) {
  struct Case {
    std::string table, keys, message;
  } cases[] = {
      {"F1 a.mac\r\n", "<F5><Enter><F5>",
       " ERROR: unexpected EOF in tyxkeys.sav. Macro has been disabled. "},
      {"F5\r\n", "<F5> ", " ERROR: No file name specified for F 5 in TYXKEYS.SAV."},
      {"F10 " + std::string(42, 'x') + "\r\n", "<F10> ",
       " ERROR: The file name specified for F10 in TYXKEYS.SAV is too long"},
      {"f2 nosuch.mac\r\n", "<F2> ", " ERROR: Macro file does not exist. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Result r = e2e::run(" " + c.keys + "<Esc>q", e2e::with_file("tyxkeys.sav", c.table));
    EXPECT_EQ(r.status, 0) << r.dump();
    std::string shown = c.message;
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    EXPECT_EQ(r.count_g(shown), 1) << r.dump();
    e2e::cleanup(r);
  }
}

// Names that are no file to read: a directory opens neither as a macro file
// nor as the key table (the keys are disabled then, a second F3 does nothing).
TEST(Macros, DirectoriesDoNotOpen) {
  struct Case {
    std::string dir, keys, message;
  } cases[] = {
      {"d.mac", "<C-r>d.mac<Enter> ", " ERROR: Could not open the macro file"},
      {"tyxkeys.sav", "<F3> <F3>", " ERROR: could not open tyxkeys.sav. Macro has been disabled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    e2e::Options o;
    o.before_start = [&c](const std::filesystem::path& d) { std::filesystem::create_directory(d / c.dir); };
    Result r = e2e::run(" " + c.keys + "<Esc>q", o);
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g(c.message), 1) << r.dump();
    EXPECT_EQ(r.count_g_containing("MACRO RUN"), 0) << r.dump();
    e2e::cleanup(r);
  }
}

// Exclusions: no recording in continuous mode (and no file left), no
// playback while recording, none in continuous mode.
TEST(Macros, Exclusions) {
  {
    Result r = e2e::run(" ac<C-o> <Esc>q");
    EXPECT_EQ(r.count_g(" ERROR: Can not save a macro while continuous mode is active."), 1) << r.dump();
    EXPECT_FALSE(std::filesystem::exists(r.dir / "default.mac"));
    e2e::cleanup(r);
  }
  {
    Result r = e2e::run(" <C-o><Enter><C-r> <C-o><Esc>q", e2e::with_file("m.mac", "x"));
    EXPECT_EQ(r.count_g(" ERROR: Can not run a macro while macro save is active."), 1) << r.dump();
    EXPECT_EQ(r.file("default.mac"), kHeader + "\r\n\r\n");
    e2e::cleanup(r);
  }
  {
    // A function key while recording is refused like Ctrl-R, and the
    // recording goes on: the keys after it are in the file.
    e2e::Options o = e2e::with_file("m.mac", ".m\r\n");
    o.files["tyxkeys.sav"] = "F1 m.mac\r\n";
    Result r = e2e::run(" <C-o><Enter>m<F1> x<C-o><Esc>q", o);
    EXPECT_EQ(r.count_g(" ERROR: Can not run a macro while macro save is active."), 1) << r.dump();
    EXPECT_EQ(r.file("default.mac"), kHeader + "\r\n\r\n menu: MAIN\r\n.m\r\n menu: MEASURE\r\n.x\r\n");
    e2e::cleanup(r);
  }
  {
    Result r = e2e::run(" ac<C-r> <Esc>q");
    EXPECT_EQ(r.count_g(" ERROR: Can not run a macro while continuous mode is active."), 1) << r.dump();
    e2e::cleanup(r);
  }
}

}  // namespace
