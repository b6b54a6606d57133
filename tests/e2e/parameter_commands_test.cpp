// The parameter commands with their questions, refusals and messages, checked
// through the trace and the setup file they leave behind.
#include <functional>
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"

namespace {

using e2e::Result;

// A typed frequency in kHz becomes a whole clock divider, and the highest frequency is then worked
// out again from that divider as 500 / iclk kHz. Typing 24 gives 500 / 24 = 20.83, stored as 21,
// so fhi becomes 500 / 21 = 23.810 kHz rather than 24. The values 1 and 25 are the ends of the
// accepted range and divide evenly.
TEST(MaxFrq, ClockFromTheMaximumFrequency) {
  struct Case {
    const char* khz;
    int iclk;
    const char* fhi;
  } cases[] = {{"24", 21, "  23810.    "}, {"1", 500, "  1000.0    "}, {"25", 20, "  25000.    "},
               {"22", 23, "  21739.    "}};
  for (const Case& c : cases) {
    Result r = e2e::run(std::string(" aq") + c.khz + "<Enter>" + kSave + "q");
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.line("tyxdef.sav", 21), int_field("iclk", c.iclk)) << c.khz;
    EXPECT_EQ(r.line("tyxdef.sav", 6), std::string("fhi       ") + c.fhi) << c.khz;
    e2e::cleanup(r);
  }
}

TEST(MaxFrq, OutsideOneToTwentyFiveRefused) {
  for (const char* khz : {"0.5", "26"}) {
    // The space after Enter answers the error message, which the accepted entries of the test
    // above don't have to do. Without it the message would take the first key of the save.
    Result r = e2e::run(std::string(" aq") + khz + "<Enter> " + kSave + "q");
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g(" ERROR: Maximum frequency must be between 1 and 25 kHz."), 1) << khz << r.dump();
    EXPECT_EQ(r.line("tyxdef.sav", 21), int_field("iclk", 20));
    e2e::cleanup(r);
  }
}

// max_frQ with the offered value accepted as it stands changes nothing; any
// other maximum frequency drops the data.
TEST(MaxFrq, OfferedValueKeepsTheData) {
  // An empty entry is a bare Enter, which takes the offered value.
  struct Case {
    const char* entry;
    int refused;
  } cases[] = {{"", 0}, {"10", 1}};
  for (const Case& c : cases) {
    // The measurement comes first so that there is data to lose. The p afterwards is the probe: it
    // is refused with kNoData once if the data was dropped.
    Result r = e2e::run(std::string(" mfxaq") + c.entry + "<Enter>xp x<Esc>q");
    EXPECT_EQ(r.status, 0) << c.entry << r.dump();
    EXPECT_EQ(r.count_g(kNoData), c.refused) << c.entry << r.dump();
    e2e::cleanup(r);
  }
}

TEST(Limits, HighestBelowLowestAsksAgain) {
  // 500 is below the 1000 just entered, so the questions start over, which is why the
  // lowest-frequency prompt counts twice. Escape at the second round must also undo the 1000
  // already typed.
  Result r = e2e::run(" sl1000<Enter>500<Enter> <Esc>" + kSave + "q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Lowest frequency should be less than the highest."), 1) << r.dump();
  EXPECT_EQ(r.count_g_containing(" lowest frequency (Hz)"), 2);
  EXPECT_EQ(r.line("tyxdef.sav", 5), "flo         97.656    ");  // both restored
  EXPECT_EQ(r.line("tyxdef.sav", 6), "fhi         25000.    ");
  e2e::cleanup(r);
}

TEST(Limits, LogarithmicYNeedsPositiveLimits) {
  // volts 0..8, x logarithmic, y logarithmic refused, then 0.01..8 accepted
  // (a one-letter answer ends its entry by itself)
  Result r = e2e::run(" sl<Enter><Enter>0<Enter>8<Enter>nn 0.01<Enter><Enter>nn" + kSave + "q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Can't plot log y - y limit <= 0.0"), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 11), "yh          8.0000    ");
  EXPECT_EQ(r.line("tyxdef.sav", 12), "yl         0.10000E-01");
  EXPECT_EQ(r.line("tyxdef.sav", 15), int_field("lgt", 3));
  e2e::cleanup(r);
}

// Plot limits in dB far beyond what a float holds: the limits must stay
// finite, so that the plot keeps its curve and the saved setup can be read
// at the next start.
TEST(DbLimits, BeyondTheRealRangeKeepTheSetupReadable) {
  // At 20 dB per factor of ten, 800 dB is a ratio of 1e40, above the float maximum of about
  // 3.4e38, while 700 dB is 1e35 and still fits. The last pair therefore has only its upper limit
  // out of range. Each pair must give a single message, even when both limits are bad.
  for (const char* lim : {"-800<Enter>800", "-1e9<Enter>1e9", "700<Enter>800"}) {
    Result r = e2e::run(std::string(" mfsd<Enter>l<Enter><Enter>") + lim + "<Enter><Enter><Esc>kv x<Esc>q");
    ASSERT_EQ(r.status, 0) << lim << r.dump();
    EXPECT_EQ(r.count_g("Infinity"), 0) << lim;
    EXPECT_EQ(r.count_g(" ERROR: dB value out of range."), 1) << lim << r.dump();
    std::string saved = r.file("tyxdef.sav");
    EXPECT_EQ(saved.find("Inf"), std::string::npos) << lim << "\n" << saved;
    // A second start with the saved text shows that the setup can really be read back, which the
    // search for Inf alone would not prove.
    Result again = e2e::run(" q", e2e::with_file("tyxdef.sav", saved));
    EXPECT_EQ(again.status, 0) << lim << again.dump();
    e2e::cleanup(again);
    e2e::cleanup(r);
  }
}

TEST(Voltage, ClampedOrRefused) {
  // The sign is dropped before the range check: -12 counts as 12 and is cut to 10, instead of
  // being refused like the 0 below.
  Result r = e2e::run(" av-12<Enter> " + kSave + "q");
  EXPECT_EQ(r.count_g(" ERROR: Voltage level too high, set to maximum voltage."), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 19), "volt        10.000    ");
  e2e::cleanup(r);

  r = e2e::run(" av0<Enter> " + kSave + "q");
  EXPECT_EQ(r.count_g(" ERROR: Voltage level must be greater than 0. Voltage not changed."), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 19), "volt        5.0000    ");
  e2e::cleanup(r);
}

TEST(NumAvgs, ZeroRefused) {
  Result r = e2e::run(" an0<Enter> " + kSave + "q");
  EXPECT_EQ(r.count_g(" ERROR: number of averages must be greater than 0"), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 20), int_field("navg", 20));
  e2e::cleanup(r);

  r = e2e::run(" an7<Enter>" + kSave + "q");
  EXPECT_EQ(r.line("tyxdef.sav", 20), int_field("navg", 7)) << r.dump();
  e2e::cleanup(r);
}

TEST(DbLin, ZeroLimitStaysInVolts) {
  // Zero has no logarithm, so a lower limit of 0 has to block the switch to dB. It is put in place
  // through the setup file read at the start.
  std::string text = setup_with([] {
    paxes.yl = 0.0f;
    paxes.lgt = 1;
  });
  Result r = e2e::run(" sd " + kSave + "q", e2e::with_file("tyxdef.sav", text));
  EXPECT_EQ(r.count_g(" Can't convert to dB - y limit <= 0.0"), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 26), int_field("idb", -1));
  e2e::cleanup(r);

  // This run starts without that file, so the switch goes through and asks for the reference
  // voltage.
  r = e2e::run(" sd2<Enter>" + kSave + "q");
  EXPECT_EQ(r.count_g_containing(" reference voltage"), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 26), int_field("idb", 1));
  EXPECT_EQ(r.line("tyxdef.sav", 27), "dbref       2.0000    ");
  e2e::cleanup(r);
}

TEST(Replot, WithoutDataNothingChanges) {
  Result r = e2e::run(" s<Shot a>r<Shot b>" + kQuit);
  EXPECT_EQ(r.status, 0) << r.dump();
  pc::Image a = r.shot("a"), b = r.shot("b");
  ASSERT_EQ(a.px.size(), b.px.size());
  EXPECT_TRUE(a.px == b.px);
  e2e::cleanup(r);
}

TEST(Parameters, BellContModeAndMls) {
  Result r = e2e::run(" sb" + kSave + "atl " + kQuit);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 2), "T");
  EXPECT_EQ(r.count_g(" Sorry.  This option has not been implemented yet."), 1) << r.dump();
  e2e::cleanup(r);
}

TEST(FftLength, ChosenInItsMenu) {
  // The menu letters double the length from a = 64, so d is 64 * 8 = 512 and i is 64 * 256 =
  // 16384, the longest one tested.
  struct Case {
    const char* keys;
    int nfft;
  } cases[] = {{"afa", 64}, {"afi", 16384}, {"afd", 512}};
  for (const Case& c : cases) {
    Result r = e2e::run(std::string(" ") + c.keys + kSave + "q");
    EXPECT_EQ(r.status, 0) << r.dump();
    // The nfft label takes 8 columns in the setup file, not the 10 that int_field fills, so only
    // the number part of its result is used.
    EXPECT_EQ(r.line("tyxdef.sav", 29), "nfft    " + int_field("", c.nfft).substr(10)) << c.keys;
    e2e::cleanup(r);
  }
}

TEST(Delay, EscapeMeasuresNothing) {
  Result r = e2e::run(" me<Esc>" + kSave + "q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" ...PLEASE WAIT"), 0) << r.dump();
  e2e::cleanup(r);

  r = e2e::run(" me1<Enter>" + kSave + "q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_GE(r.count_g(" ...PLEASE WAIT"), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 23), "tcor        1.0000    ");
  e2e::cleanup(r);
}

}  // namespace
