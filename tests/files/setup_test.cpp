// The setup file: its lines byte for byte, reading back, the tolerant reader,
// the files it refuses, and the safe replacement of the old file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/reset.h"
#include "common/program_end.h"
#include "files/setup.h"
#include "pc/session.h"
#include "state/state.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// The file of the default setup on a 16-colour display, bell on, written out
// by hand from the line table.
const char* const kDefaultLines[] = {
    "A label                                                                    ",
    "T",
    "",
    "common paxes",
    "flo         97.656    ",
    "fhi         25000.    ",
    "dmin        0.0000    ",
    "dmax        5.0000    ",
    "feemin     -10.000    ",
    "feemax      1.0000    ",
    "yh          10.000    ",
    "yl         0.10000E-03",
    "ayh         1.0000    ",
    "ayl         1.0000    ",
    "lgt            3",
    "ntics         10",
    "",
    "common nsgnl",
    "volt        5.0000    ",
    "navg          20",
    "iclk          20",
    "ichand         0",
    "tcor        0.0000    ",
    "",
    "general",
    "idb           -1",
    "dbref       1.0000    ",
    "ig0,ig1        0     0",
    "nfft       512",
    "iffmt          0",
    "icolmap   1  2  3  4  5  6  7  8  9 10 11 12 13 14 15  1 15  0 14  4",
    "isize          6",
    "igrd           0",
    "iadflag        1",
};

std::string join(const std::vector<std::string>& lines, const char* eol = "\r\n") {
  std::string s;
  for (const auto& l : lines) s += l + eol;
  return s;
}

std::vector<std::string> default_lines() {
  return std::vector<std::string>(std::begin(kDefaultLines), std::end(kDefaultLines));
}

class SetupFile : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    colors.ncolor = 15;
    dir_ = fs::temp_directory_path() / ("tyrax_setup_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
    pc::pc_finish();
  }
  void put(const std::string& text) {
    std::ofstream("tyxdef.sav", std::ios::binary) << text;
  }
  fs::path dir_, old_;
};

TEST_F(SetupFile, DefaultsAreWrittenAsTheLineTableSays) {
  rdfdef();
  plabel.title = "A label";
  flags.lbell = true;
  EXPECT_EQ(wdflines(), join(default_lines()));
}

TEST_F(SetupFile, ValuesComeBackAsWritten) {
  rdfdef();
  plabel.title = "Loudspeaker 3, near field";
  flags.lbell = false;
  paxes.flo = 20.0f;
  paxes.fhi = 12500.0f;
  paxes.dmin = -2.5f;
  paxes.dmax = 0.125f;
  paxes.yl = 3.25e-7f;
  paxes.ayh = -123.5f;
  paxes.lgt = 0;
  paxes.ntics = -1;
  paxes.idb = 1;
  paxes.dbref = 0.775f;
  nsgnl.volt = 2.5f;
  nsgnl.navg = 300;
  nsgnl.iclk = 21;
  nsgnl.ichand = -7;
  nsgnl.tcor = 1.5e-3f;
  nsgnl.nfft = 16384;
  nsgnl.iadflag = 1;
  plabel.ig0 = 12;
  plabel.ig1 = -3;
  globals.iffmt = 1;
  globals.isize = 38;
  globals.igrd = 4;
  for (int i = 1; i <= 20; ++i) colors.icolmap(i) = static_cast<std::int16_t>(21 - i);
  const Paxes p = paxes;
  const Nsgnl s = nsgnl;
  const Colors c = colors;
  std::string text = wdflines();

  reset_program_state();
  rdfdef();
  ASSERT_TRUE(rdflines(text));
  EXPECT_EQ(plabel.title, std::string_view("Loudspeaker 3, near field"));
  EXPECT_FALSE(flags.lbell);
  EXPECT_EQ(paxes.flo, p.flo);
  EXPECT_EQ(paxes.fhi, p.fhi);
  EXPECT_EQ(paxes.dmin, p.dmin);
  EXPECT_EQ(paxes.dmax, p.dmax);
  EXPECT_EQ(paxes.yl, p.yl);
  EXPECT_EQ(paxes.ayh, p.ayh);
  EXPECT_EQ(paxes.lgt, 0);
  EXPECT_EQ(paxes.ntics, -1);
  EXPECT_EQ(paxes.idb, 1);
  EXPECT_EQ(paxes.dbref, p.dbref);
  EXPECT_EQ(nsgnl.volt, s.volt);
  EXPECT_EQ(nsgnl.navg, 300);
  EXPECT_EQ(nsgnl.iclk, 21);
  EXPECT_EQ(nsgnl.ichand, -7);
  EXPECT_EQ(nsgnl.tcor, s.tcor);
  EXPECT_EQ(nsgnl.nfft, 16384);
  EXPECT_EQ(plabel.ig0, 12);
  EXPECT_EQ(plabel.ig1, -3);
  EXPECT_EQ(globals.iffmt, 1);
  EXPECT_EQ(globals.isize, 38);
  EXPECT_EQ(globals.igrd, 4);
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(colors.icolmap(i), c.icolmap(i)) << i;
}

// A hand-edited file: other number notations, blanks anywhere in a field,
// LF line ends, a short title line.
TEST_F(SetupFile, ReaderTakesCommonNotations) {
  struct Case {
    const char* field;  // 12 columns of the volt line
    float volt;
  } cases[] = {
      {"  2.5       ", 2.5f},   {"2.5E0       ", 2.5f},  {"  25.0D-1   ", 2.5f}, {" 0.25+01    ", 2.5f},
      {"      2 . 5 ", 2.5f},   {"   +3       ", 3.0f},  {"  .75e1     ", 7.5f}, {"            ", 0.0f},
      {"        1.e1", 10.0f},
  };
  for (const Case& c : cases) {
    auto lines = default_lines();
    lines[0] = "short";
    lines[18] = std::string("volt      ") + c.field;
    lines[19] = "navg      + 4 2";  // integer with a sign and inner blanks
    rdfdef();
    ASSERT_TRUE(rdflines(join(lines, "\n"))) << c.field;
    EXPECT_FLOAT_EQ(nsgnl.volt, c.volt) << c.field;
    EXPECT_EQ(nsgnl.navg, 42);
    EXPECT_EQ(plabel.title, std::string_view("short"));
  }
}

// Files the program cannot work with: nothing of them is installed.
TEST_F(SetupFile, MalformedFilesAreRefusedWhole) {
  struct Case {
    int line;  // 1-based; 0: the file is cut to 20 lines
    const char* text;
  } cases[] = {
      {0, ""},
      {2, "X"},
      {2, " T"},
      {19, "volt        5.0x00    "},
      {19, "volt        1.0E+39   "},
      {19, "volt        E5        "},
      {20, "navg      40000"},
      {20, "navg        2.0"},
      {20, "navg           0"},
      {20, "navg          -3"},
      {29, "nfft       100"},
      {29, "nfft        32"},
      {29, "nfft     32768"},
      {21, "iclk           0"},
      {21, "iclk          -5"},
      {34, "iadflag        0"},
      {34, "iadflag        6"},
      {15, "lgt            4"},
      {15, "lgt           -1"},
      {27, "dbref       0.0000    "},
      {27, "dbref      -1.0000    "},
      {19, "volt        10.001    "},
      {19, "volt       -10.001    "},
      {31, "icolmap   1  2  3  4  5  6  7  8  9 10 11 12 13 14 15  1 15  0 14  x"},
  };
  for (const Case& c : cases) {
    auto lines = default_lines();
    if (c.line == 0) lines.resize(20);
    else lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    rdfdef();
    nsgnl.volt = 7.0f;
    SetupRead r = rdflines(join(lines));
    EXPECT_FALSE(r) << c.line << " " << c.text;
    // the reason names the line
    if (c.line > 0) {
      EXPECT_EQ(r.why.rfind("Line " + std::to_string(c.line), 0), 0u) << c.text << ": " << r.why;
    }
    EXPECT_EQ(nsgnl.volt, 7.0f) << c.line << " " << c.text;
    EXPECT_EQ(nsgnl.nfft, 512);
  }
  // The longest record belongs to channel A alone.
  auto lines = default_lines();
  lines[28] = "nfft     16384";
  lines[33] = "iadflag        3";
  EXPECT_FALSE(rdflines(join(lines)));
  lines[33] = "iadflag        1";
  EXPECT_TRUE(rdflines(join(lines)));
  EXPECT_EQ(nsgnl.nfft, 16384);
}

TEST_F(SetupFile, MissingFileLeavesTheStartState) {
  TYXRDF();
  tyxdt();
  EXPECT_EQ(nsgnl.nfft, 512);
  EXPECT_EQ(nsgnl.iclk, 20);
  EXPECT_FLOAT_EQ(nsgnl.dt, 2.0e-5f);
  EXPECT_FLOAT_EQ(nsgnl.fmax, 25000.0f);
  EXPECT_FLOAT_EQ(nsgnl.df, 97.65625f);
  EXPECT_EQ(paxes.flo, nsgnl.df);
  EXPECT_EQ(paxes.fhi, 25000.0f);
  EXPECT_EQ(nsgnl.navg, 20);
  EXPECT_EQ(nsgnl.volt, 5.0f);
  EXPECT_EQ(paxes.idb, -1);
  EXPECT_EQ(paxes.lgt, 3);
  EXPECT_EQ(command_code(cmdst.cmd), std::string_view("ax"));
  EXPECT_EQ(colors.icolmap(17), 15);
  EXPECT_EQ(colors.icolmap(18), 0);
  EXPECT_EQ(colors.icolmap(19), 14);
  EXPECT_EQ(colors.icolmap(20), 4);
}

TEST_F(SetupFile, TwoColourDisplayDefaults) {
  colors.ncolor = 1;
  TYXRDF();
  for (int i = 1; i <= 20; ++i) EXPECT_EQ(colors.icolmap(i), i == 18 ? 0 : 1) << i;
}

TEST_F(SetupFile, BellAndColourChecksOnRead) {
  auto lines = default_lines();
  lines[1] = "T";
  // foreground = background = 5; curve colour 3 above the display, 2 below 1
  lines[30] = "icolmap   1 -4 99  4  5  6  7  8  9 10 11 12 13 14 12  1  5  5 14  4";
  put(join(lines));
  TYXRDF();
  EXPECT_TRUE(flags.lbell);
  EXPECT_EQ(colors.icolmap(17), 12);  // icolmap(15)
  EXPECT_EQ(colors.icolmap(18), 0);
  EXPECT_EQ(colors.icolmap(2), 1);
  EXPECT_EQ(colors.icolmap(3), 15);
}

TEST_F(SetupFile, ShortFileEndsTheProgramWithBothMessages) {
  auto lines = default_lines();
  lines.resize(20);
  put(join(lines));
  pc::SessionConfig cfg;
  cfg.trace_path = (dir_ / "trace.txt").string();
  pc::pc_start_with(cfg);
  ProgramEnd end = support::expect_end([] { TYXRDF(); }, 1);
  // The two lines of the read error go with the end, for main to write on
  // the text screen; the end's own line says what was wrong.
  EXPECT_EQ(end.message, "The file ends after line 20; a setup file has 34 lines.");
  EXPECT_EQ(end.earlier, (std::vector<std::string>{"Error in reading TYXDEF.SAV file.",
                                                   "Delete old TYXDEF.SAV and rewrite default file."}));
  pc::pc_finish();
}

TEST_F(SetupFile, SaveReplacesTheFileWhole) {
  rdfdef();
  put("old contents\r\n");
  ASSERT_EQ(wdfsave("tyxdef.sav"), pc::Saved::done);
  std::ifstream in("tyxdef.sav", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), wdflines());

  // A save that cannot complete leaves what was there and no stray file.
  fs::create_directory("blocked");
  fs::create_directory("blocked/tyxdef.sav");
  EXPECT_EQ(wdfsave("blocked/tyxdef.sav"), pc::Saved::failed);
  EXPECT_TRUE(fs::is_directory("blocked/tyxdef.sav"));
  int entries = 0;
  for (auto& e : fs::directory_iterator("blocked")) (void)e, ++entries;
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(wdfsave("missing/tyxdef.sav"), pc::Saved::failed);
}

}  // namespace

namespace {

// A pair of equal limits would give an empty axis: the pair's defaults are
// installed (the frequency pair from the file's own clock and length), the
// rest of the file as it stands, and a notice says which pair.
TEST_F(SetupFile, EqualLimitsTakeThePairsDefaults) {
  struct Case {
    int lo, hi;  // 1-based lines of the pair
    const char* value;
    float Paxes::*flo;
    float Paxes::*fhi;
    float dlo, dhi;
    const char* notice;
    const char* near;  // the second limit apart from the first only beyond five digits
  } cases[] = {
      {5, 6, "  1000.0    ", &Paxes::flo, &Paxes::fhi, 195.3125f, 50000.0f,
       " tyxdef.sav: flo equals fhi; the default frequency limits are used.", "  1000.01   "},
      {12, 11, "  10.000    ", &Paxes::yl, &Paxes::yh, 1.0e-4f, 10.0f,
       " tyxdef.sav: yl equals yh; the default magnitude limits are used.", "  10.0001   "},
      {7, 8, " -2.0000    ", &Paxes::dmin, &Paxes::dmax, 0.0f, 5.0f,
       " tyxdef.sav: dmin equals dmax; the default delay limits are used.", " -2.00001   "},
      {9, 10, "  0.0000    ", &Paxes::feemin, &Paxes::feemax, -10.0f, 1.0f,
       " tyxdef.sav: feemin equals feemax; the default phase limits are used.", nullptr},
  };
  for (const Case& c : cases) {
    auto lines = default_lines();
    lines[20] = "iclk          10";  // fmax 50000 Hz
    lines[28] = "nfft       512";    // df 195.3125 Hz
    lines[18] = "volt        2.5000    ";
    // Equal in the file, or apart only beyond the five digits a save keeps
    // (the next save would write them alike).
    for (const char* hi : {c.value, c.near}) {
      if (!hi) continue;
      SCOPED_TRACE(hi);
      lines[static_cast<std::size_t>(c.lo - 1)] = lines[static_cast<std::size_t>(c.lo - 1)].substr(0, 10) + c.value;
      lines[static_cast<std::size_t>(c.hi - 1)] = lines[static_cast<std::size_t>(c.hi - 1)].substr(0, 10) + hi;
      rdfdef();
      SetupRead r = rdflines(join(lines));
      ASSERT_TRUE(r) << r.why;
      EXPECT_EQ(paxes.*c.flo, c.dlo) << c.notice;
      EXPECT_EQ(paxes.*c.fhi, c.dhi) << c.notice;
      EXPECT_EQ(nsgnl.volt, 2.5f);
      EXPECT_EQ(nsgnl.iclk, 10);
      EXPECT_EQ(r.notices, std::vector<std::string>{c.notice});
    }
  }

  // Through the start-up reader: the notice is a console line.
  auto lines = default_lines();
  lines[4] = "flo         25000.    ";
  put(join(lines));
  pc::SessionConfig cfg;
  cfg.trace_path = (dir_ / "trace.txt").string();
  pc::pc_start_with(cfg);
  TYXRDF();
  pc::pc_finish();
  EXPECT_EQ(paxes.flo, 97.65625f);
  EXPECT_EQ(paxes.fhi, 25000.0f);
  std::ifstream t(cfg.trace_path);
  std::stringstream ss;
  ss << t.rdbuf();
  EXPECT_NE(ss.str().find("C  tyxdef.sav: flo equals fhi; the default frequency limits are used.\n"),
            std::string::npos)
      << ss.str();
}

// The edges of what the program can hold are taken.
TEST_F(SetupFile, EdgeValuesAreTaken) {
  struct Case {
    int line;
    const char* text;
  } cases[] = {
      {19, "volt        10.000    "}, {19, "volt       -10.000    "}, {19, "volt        0.0000    "},
      {27, "dbref      0.11755E-37"}, {27, "dbref      0.34028E+39"}, {21, "iclk           1"},
      {15, "lgt            0"},       {29, "nfft        64"},         {34, "iadflag        5"},
  };
  for (const Case& c : cases) {
    auto lines = default_lines();
    lines[static_cast<std::size_t>(c.line - 1)] = c.text;
    rdfdef();
    SetupRead r = rdflines(join(lines));
    EXPECT_TRUE(r) << c.text << ": " << r.why;
    EXPECT_TRUE(r.notices.empty()) << c.text;
  }
}

// What stands at the file's name decides whether it is read at all: what
// cannot be opened is as if missing; what is no setup file (not a regular
// file, or far too long) is refused without being read through.
TEST_F(SetupFile, WhatStandsAtTheName) {
  pc::SessionConfig cfg;
  struct Case {
    const char* what;
    void (*make)();
    const char* why;  // nullptr: the defaults stay
  } cases[] = {
      {"directory", [] { fs::create_directory("tyxdef.sav"); }, nullptr},
      {"dangling link", [] { fs::create_symlink("nowhere", "tyxdef.sav"); }, nullptr},
      {"endless device", [] { fs::create_symlink("/dev/zero", "tyxdef.sav"); }, "tyxdef.sav is not a regular file."},
      {"fifo", [] { ASSERT_EQ(::mkfifo("tyxdef.sav", 0644), 0); }, "tyxdef.sav is not a regular file."},
      {"long file",
       [] {
         std::ofstream f("tyxdef.sav", std::ios::binary);
         f << join(default_lines()) << std::string(kSetupMaxBytes, ' ');
       },
       "tyxdef.sav is larger than 64 KiB: no setup file is that long."},
  };
  for (const Case& c : cases) {
    fs::remove_all("tyxdef.sav");
    c.make();
    nsgnl.navg = 99;
    SCOPED_TRACE(c.what);
    if (c.why == nullptr) {
      ASSERT_TRUE(support::runs_on([] { TYXRDF(); })) << c.what;
      EXPECT_EQ(nsgnl.navg, 20) << c.what;  // the defaults
    } else {
      EXPECT_EQ(support::expect_end([] { TYXRDF(); }, 1).message, c.why) << c.what;
    }
  }
  // A file just at the limit is read (and refused or taken for its lines).
  fs::remove_all("tyxdef.sav");
  std::string text = join(default_lines());
  put(text + std::string(static_cast<std::size_t>(kSetupMaxBytes) - text.size(), ' '));
  EXPECT_NO_THROW(TYXRDF());
}

}  // namespace

// The clock the start-up notice is told of before TYXRDF runs: the file's,
// the default's without a file or with one TYXRDF will refuse; asking it
// changes none of the settings in memory.
TEST_F(SetupFile, ClockIsReadAheadWithoutChangingAnything) {
  std::vector<std::string> slow = default_lines();
  for (auto& l : slow)
    if (l.rfind("iclk", 0) == 0) l = "iclk          25";
  std::vector<std::string> bad = slow;
  bad.pop_back();  // a short file
  struct Case {
    const char* what;
    std::string file;  // empty: none
    int iclk;
  } cases[] = {{"no file", "", 20}, {"the file's clock", join(slow), 25}, {"a short file", join(bad), 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove("tyxdef.sav");
    if (!c.file.empty()) put(c.file);
    rdfdef();
    nsgnl.iclk = 40;
    paxes.flo = 33.0f;
    plabel.title = "kept";
    cmdst.cmd = Command::freq_rsp;
    const std::string before = wdflines();
    EXPECT_EQ(setup_clock(), c.iclk);
    EXPECT_EQ(wdflines(), before);
    EXPECT_EQ(cmdst.cmd, Command::freq_rsp);
  }
}
