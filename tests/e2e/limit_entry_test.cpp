// Axis limits the program must be able to save and read back: a pair that
// the setup file would write alike (or a dB axis of no height) is refused at
// entry and asked again, and a tiny dB reference keeps the axis finite. Each
// save is followed by a start that reads the file and draws its values.
#include <string>

#include "e2e/run_tyrax.h"

namespace {

using e2e::Result;

const char* const kTooClose = " ERROR: limits too close together (5 digits are kept).";
// From the SCREEN menu: DISK_I/O, sV_setup, the key for its message, MAIN, Quit.
const std::string kSaveQuit = "<Esc>kv x<Esc>q";

// The next start with the file a run saved: it must read it and draw the frame.
Result start_with_saved(const Result& saved) {
  Result r = e2e::run(" q", e2e::with_file("tyxdef.sav", saved.file("tyxdef.sav")));
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_c("Error in reading TYXDEF.SAV file."), 0);
  return r;
}

TEST(LimitEntry, PairsTheSetupFileWouldWriteAlikeAreAskedAgain) {
  struct Case {
    const char* what;
    std::string keys;    // from MAIN: the refused entry, the retry, the axis answers
    const char* prompt;  // the question that is asked again
    int line;            // the pair's two lines in the setup file, in file order
    const char* first;
    const char* second;
    const char* label_lo;  // the axis labels at the next start
    const char* label_hi;
  } cases[] = {
      {"frequencies", "sl1000<Enter>1000.01<Enter> 1000<Enter>2000<Enter><Enter><Enter>yy",
       " lowest frequency (Hz)", 5, "flo         1000.0    ", "fhi         2000.0    ", "1.0", "2.0"},
      {"volts", "sl<Enter><Enter>2<Enter>2.00001<Enter> 2<Enter>3<Enter>yy", " min scale value", 11,
       "yh          3.0000    ", "yl          2.0000    ", "2.0", "3.0"},
      {"dB, the volts alike", "sd<Enter>l<Enter><Enter>0<Enter>1e-9<Enter> -6<Enter>6<Enter>y",
       " min dB value", 13, "ayh         6.0000    ", "ayl        -6.0000    ", "-6.0", "6.0"},
      {"dB, the dB alike", "sd<Enter>l<Enter><Enter>100.001<Enter>100.002<Enter> 90<Enter>100<Enter>y",
       " min dB value", 13, "ayh         100.00    ", "ayl         90.000    ", "90.0", "100.0"},
  };
  for (const Case& c : cases) {
    Result r = e2e::run(" " + c.keys + kSaveQuit);
    ASSERT_EQ(r.status, 0) << c.what << r.dump();
    EXPECT_EQ(r.count_g(kTooClose), 1) << c.what << r.dump();
    EXPECT_EQ(r.count_g_containing(c.prompt), 2) << c.what;
    EXPECT_EQ(r.line("tyxdef.sav", c.line), c.first) << c.what;
    EXPECT_EQ(r.line("tyxdef.sav", c.line + 1), c.second) << c.what;
    Result next = start_with_saved(r);
    EXPECT_EQ(next.count_g(c.label_lo), 1) << c.what << next.dump();
    EXPECT_EQ(next.count_g(c.label_hi), 1) << c.what;
    e2e::cleanup(next);
    e2e::cleanup(r);
  }
}

// Two dB values that map onto one voltage would make a window of no height;
// the program refuses them and goes on to an ordinary Quit.
TEST(LimitEntry, DbAxisOfNoHeightIsRefusedAndTheProgramRunsOn) {
  Result r = e2e::run(" sd<Enter> xsl<Enter><Enter>0<Enter>1e-9<Enter> <Esc><Esc>q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(kTooClose), 1) << r.dump();
  EXPECT_EQ(r.count_c("rescal_err2"), 0);
  EXPECT_EQ(r.count_g_containing(" min dB value"), 2);
  e2e::cleanup(r);
}

// The smallest reference voltage puts the 10 V top of the axis at 778.56 dB:
// a value a float holds, saved and read back as it was drawn.
TEST(DbLin, SmallestReferenceSavesAReadableSetup) {
  Result r = e2e::run(" sd1e-39<Enter> " + kSaveQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Reference voltage too small, set to min."), 1) << r.dump();
  EXPECT_EQ(r.count_g("Infinity"), 0);
  EXPECT_EQ(r.count_g("778.56"), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 13), "ayh         778.56    ");
  EXPECT_EQ(r.line("tyxdef.sav", 14), "ayl         678.56    ");
  EXPECT_EQ(r.line("tyxdef.sav", 27), "dbref      0.11800E-37");
  Result next = start_with_saved(r);
  EXPECT_EQ(next.count_g("778.56"), 1) << next.dump();
  EXPECT_EQ(next.count_g("678.56"), 1);
  EXPECT_EQ(next.count_g("dB re 11.80E-39"), 1);
  e2e::cleanup(next);
  e2e::cleanup(r);
}

// Limits 1.0E13 and 1.001E13 V stay apart in volts, but over the smallest
// reference both are 1018.6 dB in the file: that reference is refused and
// asked again; Escape then leaves the axis in volts.
TEST(DbLin, ReferenceThatMakesTheDbLimitsAlikeIsAskedAgain) {
  const std::string volts = " sl<Enter><Enter>1e13<Enter>1.001e13<Enter>yy";
  Result r = e2e::run(volts + "d1e-39<Enter>  1<Enter>" + kSaveQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(kTooClose), 1) << r.dump();
  EXPECT_EQ(r.count_g_containing(" reference voltage"), 2);
  EXPECT_EQ(r.line("tyxdef.sav", 26), "idb            1");
  EXPECT_EQ(r.line("tyxdef.sav", 27), "dbref       1.0000    ");
  Result next = start_with_saved(r);
  EXPECT_EQ(r.line("tyxdef.sav", 13), "ayh         260.01    ");
  EXPECT_EQ(next.count_g("260.00"), 1) << next.dump();
  e2e::cleanup(next);
  e2e::cleanup(r);

  r = e2e::run(volts + "d1e-39<Enter>  <Esc>" + kSaveQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(kTooClose), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 26), "idb           -1");
  EXPECT_EQ(r.line("tyxdef.sav", 27), "dbref       1.0000    ");
  e2e::cleanup(r);
}

}  // namespace
