// The two text lines of the status header.
#include "common/fmt.h"
#include "state/state.h"
#include "ui/uitext.h"

namespace {

// Names padded to their fields; their trailing blanks belong to the header.
const char* const adname[5] = {"A mono", "B mono", "stereo", "A/B   ", "B/A   "};
const char* const noisename[5] = {"Chirp          ", "Impulse        ", "MLS            ",
                                  "Random Phase   ", "Speech Weighed "};

template <int N>
std::string pick(const char* const (&names)[N], int i, int width) {
  return i >= 1 && i <= N ? std::string(names[i - 1]) : std::string(width, ' ');
}

}  // namespace

std::string head_line1() {
  return " voltage:" + fmt_G(nsgnl.volt, 9, 3) + "; a/d mode: " + pick(adname, nsgnl.iadflag, 6) +
         "; FFT length: " + fmt_I(nsgnl.nfft, 5);
}

std::string head_line2() {
  return " averages: " + fmt_I(nsgnl.navg, 5) + "; delay: " + fmt_G(nsgnl.tcor, 9, 3) +
         " ms; noise type: " + pick(noisename, globals.inoise, 15);
}
