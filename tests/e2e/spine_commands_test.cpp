// The program as a user drives it: start-up, the parameter commands with
// their messages, the setup file, the measurement, continuous mode, help,
// the break restart. Every script starts with the key that answers the
// acquisition notice of the start-up.
#include <algorithm>
#include <functional>

#include "app/state.h"
#include "e2e/run_tyrax.h"
#include "files/setup.h"

namespace {

using e2e::Result;

// A setup file: the defaults on a 16-colour display, changed by edit.
std::string setup_with(const std::function<void()>& edit) {
  // The program state is global, so it is reset first: what an earlier test changed would
  // otherwise end up in this text.
  reset_program_state();
  colors.ncolor = 15;
  rdfdef();
  // The edit comes after rdfdef, which would put the defaults back over it, and before wdflines,
  // which turns the state into the file's text.
  edit();
  return wdflines();
}

// An integer line of the setup file as a save writes it: the label filled with blanks to 10
// columns, then the number right-aligned in 6, so navg 33 gives "navg", ten blanks and "33". A
// longer label is cut. The number must fit its 6 columns: the blank count is unsigned and would
// wrap.
std::string int_field(const char* label, int v) {
  std::string s = label;
  s.resize(10, ' ');
  std::string n = std::to_string(v);
  return s + std::string(6 - n.size(), ' ') + n;
}

// What a save from the MAIN menu costs in keys: DISK_I/O, sV_setup, the key
// that answers the message, back to MAIN.
const std::string kSave = "<Esc>kv x";
// Quit is a command of MAIN, so Escape goes there first. At MAIN itself the Escape does no harm:
// the first help case below uses it there.
const std::string kQuit = "<Esc>q";

TEST(Startup, BannerNoticeFrameAndQuit) {
  Result r = e2e::run(" q");
  EXPECT_EQ(r.status, 0) << r.dump();
  auto c = r.ctexts();
  EXPECT_EQ(r.count_c("\t\t║     Tyrax - SYSTEM IDENTIFICATION ver 2.00   ║"), 1) << r.dump();
  EXPECT_EQ(r.count_c("\t\t╔══════════════════════════════════════════════╗"), 1);
  EXPECT_EQ(r.count_c("It simulates a DAC-ADC looped condition."), 1);
  // the frame is up: the last screen is graphics with something drawn on it
  pc::Image img = r.shot("final");
  // The size shows that the last picture is the graphics screen; the count below shows that it is
  // not blank.
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 480);
  int lit = 0;
  for (const auto& p : img.px) lit += !(p == pc::Rgb{0, 0, 0});
  EXPECT_GT(lit, 1000);
  // the stimulus scratch file went with the program
  for (auto& e : e2e::fs::directory_iterator(r.dir))
    EXPECT_EQ(e.path().filename().string().find("$$$"), std::string::npos) << e.path();
  e2e::cleanup(r);
}

// The one key answers the notice and then the script is empty. Status 3 sets this end apart from
// Quit's 0, and the continuous mode test below relies on that.
TEST(Startup, EndsWhenTheScriptRunsOut) {
  Result r = e2e::run(" ");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.count_c("key script exhausted"), 1) << r.dump();
  e2e::cleanup(r);
}

TEST(SetupFile, ShortFileEndsTheProgram) {
  std::string text = setup_with([] {});
  std::size_t at = 0;
  for (int i = 0; i < 20; ++i) at = text.find("\r\n", at) + 2;
  Result r = e2e::run(" q", e2e::with_file("tyxdef.sav", text.substr(0, at)));
  EXPECT_EQ(r.status, 1);
  auto c = r.ctexts();
  // The message is checked from the end of the console output; with fewer than three lines the
  // unsigned indexes below would wrap.
  ASSERT_GE(c.size(), 3u) << r.dump();
  EXPECT_EQ(c[c.size() - 3], "Error in reading TYXDEF.SAV file.");
  EXPECT_EQ(c[c.size() - 2], "Delete old TYXDEF.SAV and rewrite default file.");
  EXPECT_EQ(c.back(), "The file ends after line 20; a setup file has 34 lines.");
  e2e::cleanup(r);
}

TEST(SetupFile, SavedAndReadBack) {
  // rD_setup puts the file's values back over a changed setting
  std::string text = setup_with([] { nsgnl.navg = 33; });
  // The file says 33, the command sets 5, and kd reads the file again before the save. If the read
  // did nothing, the save would write 5.
  Result r = e2e::run(" an5<Enter>kd" + kSave + "q", e2e::with_file("tyxdef.sav", text));
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 20), int_field("navg", 33));
  e2e::cleanup(r);
}

// The clock is a whole number, 500 divided by the kHz asked for and rounded to nearest, and fhi is
// what that clock really gives. For 24 kHz: 500/24 = 20.83, so iclk is 21 and fhi is 500000/21 =
// 23810 Hz, not 24000. Only 1 and 25 divide evenly here.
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
    // The space after Enter answers the error message; without it the first key of kSave would be
    // used up there.
    Result r = e2e::run(std::string(" aq") + khz + "<Enter> " + kSave + "q");
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g(" ERROR: Maximum frequency must be between 1 and 25 kHz."), 1) << khz << r.dump();
    // A refused value leaves the default clock, 20, which stands for 25 kHz.
    EXPECT_EQ(r.line("tyxdef.sav", 21), int_field("iclk", 20));
    e2e::cleanup(r);
  }
}

TEST(Limits, HighestBelowLowestAsksAgain) {
  // The 500 is refused after the 1000 has been entered. The space answers the message, the
  // questions start over, and the first Escape gives them up; the one in kSave then leaves the
  // SCREEN menu.
  Result r = e2e::run(" sl1000<Enter>500<Enter> <Esc>" + kSave + "q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Lowest frequency should be less than the highest."), 1) << r.dump();
  // Twice: once at the start and once after the refusal.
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
  // Real values fill 12 columns behind the 10 of the label. 0.01 is written with an exponent,
  // while 8 above is plain with four blanks where the exponent would be.
  EXPECT_EQ(r.line("tyxdef.sav", 12), "yl         0.10000E-01");
  // 3 is the value with both axes logarithmic.
  EXPECT_EQ(r.line("tyxdef.sav", 15), int_field("lgt", 3));
  e2e::cleanup(r);
}

TEST(Voltage, ClampedOrRefused) {
  // The size of the number counts, not its sign: -12 is too high and becomes +10, the maximum.
  Result r = e2e::run(" av-12<Enter> " + kSave + "q");
  EXPECT_EQ(r.count_g(" ERROR: Voltage level too high, set to maximum voltage."), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 19), "volt        10.000    ");
  e2e::cleanup(r);

  // Zero is refused rather than clamped, so the default of 5 V stays.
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

  // A valid count brings no message, so no space follows Enter here.
  r = e2e::run(" an7<Enter>" + kSave + "q");
  EXPECT_EQ(r.line("tyxdef.sav", 20), int_field("navg", 7)) << r.dump();
  e2e::cleanup(r);
}

TEST(DbLin, ZeroLimitStaysInVolts) {
  std::string text = setup_with([] {
    // A lower limit of zero has no logarithm, hence no value in dB.
    paxes.yl = 0.0f;
    paxes.lgt = 1;
  });
  // The space answers the refusal; the script holds no reference voltage, unlike the second run.
  Result r = e2e::run(" sd " + kSave + "q", e2e::with_file("tyxdef.sav", text));
  EXPECT_EQ(r.count_g(" Can't convert to dB - y limit <= 0.0"), 1) << r.dump();
  // idb is -1 for volts and 1 for dB.
  EXPECT_EQ(r.line("tyxdef.sav", 26), int_field("idb", -1));
  e2e::cleanup(r);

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
  // The whole screen is compared, the menu bar included, so Replot must also leave the bar where
  // it was.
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

TEST(Menus, ProcessRefusedBeforeData) {
  // The q works right after the message is answered: the refusal leaves the user at MAIN.
  Result r = e2e::run(" p q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Sorry.  No data has been collected. The Process menu is not enabled yet."), 1)
      << r.dump();
  e2e::cleanup(r);

  r = e2e::run(" mfp" + kQuit);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing("No data has been collected"), 0);
  // The first letter is absent because the menu reader draws a command's key letter as a text of
  // its own.
  EXPECT_GE(r.count_g_containing("ime_resp"), 1) << r.dump();
  e2e::cleanup(r);
}

TEST(Help, EveryPage) {
  struct Case {
    const char* keys;  // from MAIN to the menu, then h
    std::vector<std::string> lines;
  } cases[] = {
      {"h",
       {"Help menus; Hit any key to return", "", "HELP COMMAND:", " Measure    - collect data with the A/D",
        " Process    - further process data that has been collected",
        " Screen     - change the screen parameters",
        " pArameters - change data and/or collection parameters",
        " disK_i/o   - store and retrieve data or parameters"}},
      {"mh",
       {"Measurement collection", " Freq_rsp     - measure frequency response using the active noise type",
        " Tone         - stimulate and record with a pure tone", " Distortion   - measure the system distortion",
        " I_modulation - stimulate with two tones for intermodulation distortion",
        " dElay        - freq_rsp with a phase delay correction factor",
        " Noise_flr    - measure the background noise floor"}},
      {"mfph",
       {"Data Processing", " Time_resp  - plot the measured time response",
        " phasE      - calculate the phase of a response", " Group_dly  - calculate the group delay",
        " Impedance  - compute the impedance from 2 ch data",
        " 3rd_Octave - plot the magnitude response in third octave bands",
        " stimUlus   - plot the stimulus time response",
        " Normalize  - normalize one Tyrax datafile by another"}},
      {"sh",
       {"Screen control commands", " Clear     - refresh the screen and header info",
        " Replot    - replot the last measurement curve", " Limits    - change plotting limits",
        " Db/lin    - toggle the plot between voltage and dB", " Grid      - grid type",
        " sEt_color - set colors for backgnd, forgnd & curves", " Bell      - toggle bell on/off"}},
      {"ah",
       {"Control parameters", " a/D        - switch AD channels for frequency response",
        " max_frQ    - change the maximum frequency", " Num_avgs   - change the number of averages taken",
        " Fft_length - change the FFT length", "              (64,128,256,512,1024,2048,4096,8192,16384)",
        " Voltage    - change the output voltage (<10 volts)",
        " noise_Type - change the stimulus used for frequency", "               response measurements",
        " Measure    - return to MEASURE commands", " pArameters - go to PARAMETER commands",
        " Cont_mode  - continous mode for commands:",
        "              freq_rsp, tone, and intermodulation distortion", " eXit       - return to main menu"}},
      {"kh",
       {"Disk Input/output", " Rd_data  - read in an old Tyrax data file",
        " Sv_data  - save the last response in ascii, binary, or matlab format",
        " rD_setup - read in default conditions", " sV_setup - write present defaults to disk",
        " Label    - type in a plot for screen label",
        " dOs      - escape to dos; \"exit\" to return to Tyrax"}},
  };
  // The space after the keys answers "Hit any key to return". The Process page needs the f in its
  // keys, since that menu opens only once data has been collected.
  for (const Case& c : cases) {
    Result r = e2e::run(std::string(" ") + c.keys + " " + kQuit);
    EXPECT_EQ(r.status, 0) << c.keys << r.dump();
    auto ct = r.ctexts();
    // the page is the run of console lines that starts with its first line
    auto at = std::find(ct.begin(), ct.end(), c.lines[0]);
    ASSERT_NE(at, ct.end()) << c.keys << r.dump();
    // The copy stops at the end of the output, so a page that breaks off early fails the
    // comparison instead of reading past the end.
    std::vector<std::string> page(at, at + std::min<long>(ct.end() - at, static_cast<long>(c.lines.size())));
    EXPECT_EQ(page, c.lines) << c.keys;
    e2e::cleanup(r);
  }
}

TEST(Label, KeptOverABreakRestart) {
  // The break restarts the program at MAIN, so the five characters of "<Esc>" are dropped from
  // kSave.
  Result r = e2e::run(" klHello scope<Enter><C-c>" + kSave.substr(5) + "q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_c("\t\t║     Tyrax - SYSTEM IDENTIFICATION ver 2.00   ║"), 2) << r.dump();
  // The banner comes again but the notice does not, which is why the script has no second key to
  // answer it.
  EXPECT_EQ(r.count_c("It simulates a DAC-ADC looped condition."), 1);
  std::string title = "Hello scope";
  title.resize(75, ' ');
  EXPECT_EQ(r.line("tyxdef.sav", 1), title);
  e2e::cleanup(r);
}

TEST(Delay, EscapeMeasuresNothing) {
  // The first Escape ends the question for the delay, the one in kSave leaves the MEASURE menu.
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

// The letters a to i stand for the lengths from 64 up, each twice the one before: d is 64·8 = 512,
// i is 64·256 = 16384.
TEST(FftLength, ChosenInItsMenu) {
  struct Case {
    const char* keys;
    int nfft;
  } cases[] = {{"afa", 64}, {"afi", 16384}, {"afd", 512}};
  for (const Case& c : cases) {
    Result r = e2e::run(std::string(" ") + c.keys + kSave + "q");
    EXPECT_EQ(r.status, 0) << r.dump();
    // This line is narrower than the other integers: its label takes 8 columns, not 10. An empty
    // label gives ten blanks, and substr(10) leaves just the 6 columns of the number.
    EXPECT_EQ(r.line("tyxdef.sav", 29), "nfft    " + int_field("", c.nfft).substr(10)) << c.keys;
    e2e::cleanup(r);
  }
}

// Continuous mode: the measurement runs again while no key is waiting; the
// key that stops it is not taken as a command (here an x that would leave
// MEASURE, so the q after it is not Quit and the script runs out).
TEST(ContMode, RepeatsUntilAKey) {
  // Two different counts show that the repeats follow the idle polls and are not a fixed number.
  for (int idle : {1, 3}) {
    Result r = e2e::run(" acmf<Idle " + std::to_string(idle) + ">xq");
    EXPECT_EQ(r.status, 3) << r.dump();
    // The first measurement runs before any poll, and each idle poll adds one: 2 for one idle, 4
    // for three.
    EXPECT_EQ(r.count_g(" ...PLEASE WAIT"), idle + 1) << r.dump();
    e2e::cleanup(r);
  }
}

// Commands of later builds say so and leave the bar on the menu they came from.
TEST(Menus, CommandsNotYetBuiltSaySo) {
  // A space answers each message. The f between them collects the data without which p would be
  // refused.
  Result r = e2e::run(" mt mfpt <Esc>q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Sorry.  Tone is not available yet."), 1) << r.dump();
  EXPECT_EQ(r.count_g(" Sorry.  Time_resp is not available yet."), 1) << r.dump();
  e2e::cleanup(r);
}

TEST(Dos, ShellAndBack) {
  // /bin/true ends at once, so the program gets control back with nobody typing "exit", and status
  // 0 shows that it went on to its Quit.
  Result r = e2e::run(" ko" + kQuit, e2e::with_env("SHELL", "/bin/true"));
  EXPECT_EQ(r.status, 0) << r.dump();
  e2e::cleanup(r);
}

}  // namespace
