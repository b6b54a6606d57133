// Menus as a user walks them: what is refused before data, the commands of
// later builds, the help pages, the command interpreter.
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"

namespace {

using e2e::Result;

// Two separate runs check both sides of the rule: the first presses p with nothing measured, the
// second after a frequency response.
TEST(Menus, ProcessRefusedBeforeData) {
  // The first space answers the start-up notice, the second the refusal. The q then quits without
  // an Escape, so the refusal must leave the user in MAIN.
  Result r = e2e::run(" p q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Sorry.  No data has been collected. The Process menu is not enabled yet."), 1)
      << r.dump();
  // Clean up before r is assigned again, while it still refers to the first run.
  e2e::cleanup(r);

  // Here p is pressed from MEASURE, straight after Freq_rsp has supplied the data.
  r = e2e::run(" mfp" + kQuit);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing("No data has been collected"), 0);
  // A missing refusal alone would also pass if p did nothing, so a command of the Process menu
  // must be on screen too.
  EXPECT_GE(r.count_g_containing("ime_resp"), 1) << r.dump();
  e2e::cleanup(r);
}

// Every command of the menus reaches its routine: Tone asks for its
// frequency, Time_resp opens its view; none says it is not there.
TEST(Menus, EveryCommandReachesItsRoutine) {
  // Escape leaves the tone question unanswered; the later f collects the data that p needs. The
  // same letter t means Tone in MEASURE and Time_resp in Process.
  Result r = e2e::run(" mt<Esc> mfptx<Esc>q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Enter tone frequency in Hz"), 1) << r.dump();
  // This is the view's own title; the menu entry is spelled Time_resp and does not count.
  EXPECT_EQ(r.count_g("time resp"), 1) << r.dump();
  EXPECT_EQ(r.count_g_containing("is not available yet"), 0) << r.dump();
  e2e::cleanup(r);
}

TEST(Help, EveryPage) {
  struct Case {
    // Process needs data, so its entry "mfph" measures first.
    const char* keys;  // from MAIN to the menu, then h
    // Compared exactly, including order, leading spaces and the empty line of the first page.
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
  for (const Case& c : cases) {
    // The space after h is the key the help page waits for; without it the page would take the
    // first key of kQuit.
    Result r = e2e::run(std::string(" ") + c.keys + " " + kQuit);
    EXPECT_EQ(r.status, 0) << c.keys << r.dump();
    auto ct = r.ctexts();
    // the page is the run of console lines that starts with its first line
    auto at = std::find(ct.begin(), ct.end(), c.lines[0]);
    // Fatal, because the range below starts at this line; a failure also ends the loop, leaving
    // the later menus untried.
    ASSERT_NE(at, ct.end()) << c.keys << r.dump();
    // Capped at what was printed: with 8 lines expected and only 3 left, 3 are copied and the
    // comparison fails without reading past the end.
    std::vector<std::string> page(at, at + std::min<long>(ct.end() - at, static_cast<long>(c.lines.size())));
    EXPECT_EQ(page, c.lines) << c.keys;
    e2e::cleanup(r);
  }
}

TEST(Dos, ShellAndBack) {
  // /bin/true exits at once, so no "exit" has to be typed, and kQuit reaches the program after the
  // shell returns.
  Result r = e2e::run(" ko" + kQuit, e2e::with_env("SHELL", "/bin/true"));
  EXPECT_EQ(r.status, 0) << r.dump();
  e2e::cleanup(r);
}

}  // namespace
