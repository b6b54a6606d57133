// The help pages of the six top-level menus.
#include "app/menus.h"
#include "state/state.h"

namespace {

// Builds a help page as a list of text lines: help_page picks the lines by menu number, cuts each
// to 79 characters and passes it through rtrim. The text is fixed except for the FFT lengths on
// the parameter page, which depend on nfftmax. No state is read or changed, so equal arguments
// give equal pages.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s.empty() ? std::string(" ") : s;  // an empty line is written as one blank
}

}  // namespace

// Each case assigns the whole page, with its heading as the first line. A menu number without a
// case gives an empty list and no error.
std::vector<std::string> help_page(int imenu, int nfftmax) {
  std::vector<std::string> p;
  switch (imenu) {
    case kMain:
      p = {"Help menus; Hit any key to return",
           "",
           "HELP COMMAND:",
           " Measure    - collect data with the A/D",
           " Process    - further process data that has been collected",
           " Screen     - change the screen parameters",
           " pArameters - change data and/or collection parameters",
           " disK_i/o   - store and retrieve data or parameters"};
      break;
    case kMeasure:
      p = {"Measurement collection",
           " Freq_rsp     - measure frequency response using the active noise type",
           " Tone         - stimulate and record with a pure tone",
           " Distortion   - measure the system distortion",
           " I_modulation - stimulate with two tones for intermodulation distortion",
           " dElay        - freq_rsp with a phase delay correction factor",
           " Noise_flr    - measure the background noise floor"};
      break;
    case kProcess:
      p = {"Data Processing",
           " Time_resp  - plot the measured time response",
           " phasE      - calculate the phase of a response",
           " Group_dly  - calculate the group delay",
           " Impedance  - compute the impedance from 2 ch data",
           " 3rd_Octave - plot the magnitude response in third octave bands",
           " stimUlus   - plot the stimulus time response",
           " Normalize  - normalize one Tyrax datafile by another"};
      break;
    case kScreen:
      p = {"Screen control commands",
           " Clear     - refresh the screen and header info",
           " Replot    - replot the last measurement curve",
           " Limits    - change plotting limits",
           " Db/lin    - toggle the plot between voltage and dB",
           " Grid      - grid type",
           " sEt_color - set colors for backgnd, forgnd & curves",
           " Bell      - toggle bell on/off"};
      break;
    // The braces give ffts a scope of its own; without them the jump to the later cases would
    // cross its initialization, which C++ does not allow.
    case kParameters: {
      std::string ffts = "(64,128,256,512,1024,2048,4096,8192)";
      // Replaces the closing bracket, the last character, so that the list ends in 8192,16384) and
      // stays closed. Only the exact value 16384 adds the entry; for any other nfftmax the list
      // ends at 8192.
      if (nfftmax == 16384) ffts.replace(ffts.size() - 1, 1, ",16384)");
      p = {"Control parameters",
           " a/D        - switch AD channels for frequency response",
           " max_frQ    - change the maximum frequency",
           " Num_avgs   - change the number of averages taken",
           " Fft_length - change the FFT length",
           std::string(14, ' ') + ffts,
           " Voltage    - change the output voltage (<10 volts)",
           " noise_Type - change the stimulus used for frequency",
           "               response measurements",
           " Measure    - return to MEASURE commands",
           " pArameters - go to PARAMETER commands",
           " Cont_mode  - continous mode for commands:",
           "              freq_rsp, tone, and intermodulation distortion",
           " eXit       - return to main menu"};
      break;
    }
    case kDiskIo:
      p = {"Disk Input/output",
           " Rd_data  - read in an old Tyrax data file",
           " Sv_data  - save the last response in ascii, binary, or matlab format",
           " rD_setup - read in default conditions",
           " sV_setup - write present defaults to disk",
           " Label    - type in a plot for screen label",
           " dOs      - escape to dos; \"exit\" to return to Tyrax"};
      break;
    default:
      break;
  }
  // A page line is 79 characters.
  for (std::string& s : p) s = rtrim(s.substr(0, 79));
  // The cut came before the trim, so blanks left at the end by the cut are gone too. The empty
  // second line of the main page is now one blank, and each line holds 1 to 79 characters.
  return p;
}
