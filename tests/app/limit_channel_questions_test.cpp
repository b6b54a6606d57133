// The limit pairs and the channel questions as each command puts them, typed
// from key scripts: Limits' frequency, dB and volts ranges, the lower panel
// of the phase and group-delay views, the time view's and the editor's
// ranges, the impedance view's magnitude and phase; the channel of stereo
// data in the two-panel views, the time view's limits, the editor and the
// waterfall. Each case reads back what was shown, in words, and the limits
// or the channel that came of it: an accepted pair, Escape at either answer,
// a pair in the wrong order, out of range or too close for the setup file.
// And the value editors' answers as results.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/commands.h"
#include "app/screen_fixture.h"
#include "dsp/fft.h"
#include "pc/video.h"
#include "ui/ask.h"
#include "ui/limcheck.h"
#include "ui/ui.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

// What the questions, messages and pictures draw, and the word each stands
// for. A word ending in '=' is a question: the value it offers follows it.
const std::pair<const char*, const char*> kWords[] = {
    {" lowest frequency (Hz)", "flo="},
    {" highest frequency (Hz)", "fhi="},
    {" min dB value", "dblo="},
    {" max dB value", "dbhi="},
    {" min scale value", "vlo="},
    {" max scale value", "vhi="},
    {" x-axis linear:", "x="},
    {" y-axis linear:", "y="},
    {" min. phase/pi for Y-axis", "plo="},
    {" max. phase/pi for Y-axis", "phi="},
    {" tmin (ms)", "tmin="},
    {" tmax (ms)", "tmax="},
    {" ymin (mV)", "ymin="},
    {" ymax (mV)", "ymax="},
    {" Ref. series resistor value:", "r="},
    {" min. mag", "zlo="},
    {" max. mag", "zhi="},
    {" min. phase", "plo="},
    {" max. phase", "phi="},
    {" which channel (A/B):", "ch="},
    {" which channel (A or B):", "ch="},
    {" which channel (a/b):", "ch="},
    {" which channel:", "ch="},
    {" window size (16 to 1024, 0 - exit):", "w="},
    {" Lowest frequency should be less than the highest.", "!order"},
    {" Max value must be greater than min.", "!order"},
    {" ERROR: tmax is greater than or equal to tmin.", "!order"},
    {" ERROR: dB value out of range.", "!range"},
    {kLimitsTooClose, "!close"},
    {kLimitsEqual, "!equal"},
    {" Can't plot log y - y limit <= 0.0", "!logy"},
    {"frequency (kHz)", "freq"},    // the frequency-response page, the waterfall's axis
    {"time resp", "time"},          // the time view
    {"ti-edit", "edit"},            // the editor
    {"impedance", "ez"},            // the impedance view
    {"water-fall", "wf"},           // the waterfall
};

// The offered value as the question shows it, without brackets and blanks.
std::string offered(const std::string& text) {
  std::string v;
  for (char c : text)
    if (c != '[' && c != ']' && c != ' ') v += c;
  return v;
}

// The words of a trace. A question put elsewhere than on the menu bar's
// first line is marked "^".
std::vector<std::string> words_of(const std::vector<std::string>& trace) {
  std::vector<std::pair<int, std::string>> g;  // screen y, text
  for (const std::string& l : trace) {
    int x, y, n;
    if (std::sscanf(l.c_str(), "G %d %d%n", &x, &y, &n) == 2) g.emplace_back(y, l.substr(n + 1));
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < g.size(); ++i) {
    for (const auto& [text, word] : kWords) {
      if (g[i].second != text) continue;
      std::string w = word;
      if (w.back() == '=') {
        if (g[i].first != mbar.iymb1) w = "^" + w;
        if (i + 1 < g.size()) w += offered(g[++i].second);
      }
      out.push_back(w);
      break;
    }
  }
  return out;
}

// The words from the first that starts with `from` ("" for all) up to the
// first that starts with `upto` ("" for none), without the words in `drop`
// (the views' own pictures around a dialogue), joined by blanks.
std::string excerpt(const std::vector<std::string>& words, std::string_view from = "", std::string_view upto = "",
                    std::initializer_list<std::string_view> drop = {}) {
  auto starts = [](const std::string& w, std::string_view p) {
    std::string_view v(w);
    if (!v.empty() && v[0] == '^') v.remove_prefix(1);
    return v.substr(0, p.size()) == p;
  };
  std::string out;
  bool on = from.empty();
  for (const std::string& w : words) {
    if (!on && starts(w, from)) on = true;
    if (!on) continue;
    if (!upto.empty() && starts(w, upto)) break;
    if (std::find(drop.begin(), drop.end(), w) != drop.end()) continue;
    out += (out.empty() ? "" : " ") + w;
  }
  return out;
}

// The time of the last of 512 samples at the start-up clock of 20 us.
constexpr float kTend = 511.0f * (20.0f * 1.0e-6f);

class Questions : public UiScreen {
 protected:
  void SetUp() override {
    UiScreen::SetUp();
    setenv("SOURCE_DATE_EPOCH", "606486907", 1);  // pictures alike from run to run
  }
  void TearDown() override {
    unsetenv("SOURCE_DATE_EPOCH");
    UiScreen::TearDown();
  }

  // Runs a command's dialogue; a program end (a script that ran out: more
  // was asked than the case typed) is noted.
  template <class F>
  void run(F f) {
    ended_ = false;
    try {
      f();
    } catch (const ProgramEnd&) {
      ended_ = true;
    }
  }
  std::vector<std::string> seen() const { return words_of(trace()); }

  // A record of 512 samples, stereo or not, whose time signals the views
  // take back from the spectra: channel A 0.25 at the first sample and
  // -0.125 at the second, channel B half of it; buffer units are volts.
  static void records(int mode) {
    nsgnl.nfft = 512;
    nsgnl.iadflag = static_cast<std::int16_t>(mode);
    nsgnl.fscal = 1.0f;
    tyxdt();
    for (int ch = 0; ch < 2; ++ch) {
      float* x = ch == 0 ? sigbuf.xa.data() : sigbuf.xb.data();
      std::fill(x, x + 514, 0.0f);
      x[0] = ch == 0 ? 0.25f : 0.125f;
      x[1] = ch == 0 ? -0.125f : -0.0625f;
      FAST(x, 512);
    }
  }
  // The time view on those records, from its own command; keys after the
  // "q" the reader takes in MAIN.
  void time_view(const std::string& keys, int mode) {
    start("q" + keys);
    TYXCHR();
    records(mode);
    cmdst.cmd = Command::time_resp;
    cmdst.imenu = kTime;
    run([] { TYXTI(Command::time_resp); });
  }
  // The time view's limits alone, on a range 0 .. 10.22 ms and -500 .. 500 mV.
  void time_limits(const std::string& keys, int mode) {
    start(keys);
    nsgnl.nfft = 512;
    nsgnl.iadflag = static_cast<std::int16_t>(mode);
    nsgnl.fscal = 1.0f;
    nsgnl.dt = static_cast<float>(nsgnl.iclk) * 1.0e-6f;
    tview.ltime = true;
    tview.llog = false;
    tview.ldb = false;
    for (int c = 0; c < 2; ++c) {
      tview.tmin[c] = 0.0f;
      tview.tmax[c] = kTend;
      tview.ymin[c] = -0.5f;
      tview.ymax[c] = 0.5f;
    }
    run([] { TYXTIPL(); });
  }

  bool ended_ = false;
};

// ---- limit pairs ----

enum class Asker {
  frequencies,  // Limits: the frequency range (Hz), in volts mode
  decibels,     // Limits: the magnitude range in dB
  volts,        // Limits: the magnitude range in volts
  panel,        // the lower panel of the phase and group-delay views
  time_view,    // the time view's time range (ms)
  editor,       // the editor's time (ms) and value (mV) ranges
  impedance,    // the impedance view's magnitude and phase ranges
};

struct PairCase {
  Asker who;
  const char* what;
  const char* keys;
  const char* seen;
  std::vector<float> after;  // the pair (or pairs) afterwards
};

// Keys and words that only take the dialogue to its end.
const std::string kFreqOk = "<Enter><Enter>";
const std::string kFreqSeen = "flo=97.66 fhi=2.500E+04 ";

const PairCase kPairs[] = {
    // Limits, frequencies: each limit within df .. fmax; a pair out of order
    // or too close is refused and asked again from the limits as they were;
    // Escape at the first ends Limits, at the second keeps the first answer
    // and ends Limits after the checks.
    {Asker::frequencies, "accepted", "100<Enter>20000<Enter><Enter><Enter><Enter><Enter>",
     "flo=97.66 fhi=2.500E+04 vlo=1.000E-04 vhi=10.00 x=n y=n freq", {100.0f, 20000.0f}},
    {Asker::frequencies, "Escape at the first", "<Esc>", "flo=97.66 freq", {97.65625f, 25000.0f}},
    {Asker::frequencies, "Escape at the second", "100<Enter><Esc>", "flo=97.66 fhi=2.500E+04 freq",
     {100.0f, 25000.0f}},
    {Asker::frequencies, "Escape at the second, the first above the old second", "30000<Enter><Esc> <Esc>",
     "flo=97.66 fhi=2.500E+04 !order flo=97.66 freq", {97.65625f, 25000.0f}},
    {Asker::frequencies, "out of order", "20000<Enter>100<Enter> 200<Enter><Esc>",
     "flo=97.66 fhi=2.500E+04 !order flo=97.66 fhi=2.500E+04 freq", {200.0f, 25000.0f}},
    {Asker::frequencies, "equal", "1000<Enter>1000<Enter> <Esc>", "flo=97.66 fhi=2.500E+04 !order flo=97.66 freq",
     {97.65625f, 25000.0f}},
    {Asker::frequencies, "out of range: held to df .. fmax", "10<Enter>99999<Enter><Enter><Enter><Enter><Enter>",
     "flo=97.66 fhi=2.500E+04 vlo=1.000E-04 vhi=10.00 x=n y=n freq", {97.65625f, 25000.0f}},
    {Asker::frequencies, "both above fmax: held to it, then out of order", "30000<Enter>40000<Enter> <Esc>",
     "flo=97.66 fhi=2.500E+04 !order flo=97.66 freq", {97.65625f, 25000.0f}},
    {Asker::frequencies, "too close", "1000<Enter>1000.01<Enter> <Esc>",
     "flo=97.66 fhi=2.500E+04 !close flo=97.66 freq", {97.65625f, 25000.0f}},

    // Limits, dB: the pair in dB of yl and yh; a pair out of order, whose
    // volts a float cannot hold, or too close (in volts or in dB) is refused
    // and asked again.
    {Asker::decibels, "accepted", "<Enter><Enter>-60<Enter>0<Enter><Enter>",
     "flo=97.66 fhi=2.500E+04 dblo=-80.00 dbhi=20.00 x=n freq", {0.001f, 1.0f}},
    {Asker::decibels, "Escape at the first", "<Enter><Enter><Esc>", "flo=97.66 fhi=2.500E+04 dblo=-80.00 freq",
     {1.0e-4f, 10.0f}},
    {Asker::decibels, "Escape at the second", "<Enter><Enter>-60<Enter><Esc>",
     "flo=97.66 fhi=2.500E+04 dblo=-80.00 dbhi=20.00 freq", {0.001f, 10.0f}},
    {Asker::decibels, "out of order", "<Enter><Enter>0<Enter>-60<Enter> <Esc>",
     "flo=97.66 fhi=2.500E+04 dblo=-80.00 dbhi=20.00 !order dblo=-80.00 freq", {1.0e-4f, 10.0f}},
    {Asker::decibels, "Escape at the second, the first above the old second", "<Enter><Enter>30<Enter><Esc> <Esc>",
     "flo=97.66 fhi=2.500E+04 dblo=-80.00 dbhi=20.00 !order dblo=-80.00 freq", {1.0e-4f, 10.0f}},
    {Asker::decibels, "below what a float holds", "<Enter><Enter>-800<Enter>0<Enter> <Esc>",
     "flo=97.66 fhi=2.500E+04 dblo=-80.00 dbhi=20.00 !range dblo=-80.00 freq", {1.0e-4f, 10.0f}},
    {Asker::decibels, "above what a float holds", "<Enter><Enter>800<Enter>900<Enter> <Esc>",
     "flo=97.66 fhi=2.500E+04 dblo=-80.00 dbhi=20.00 !range dblo=-80.00 freq", {1.0e-4f, 10.0f}},
    {Asker::decibels, "too close", "<Enter><Enter>0<Enter>0.00001<Enter> <Esc>",
     "flo=97.66 fhi=2.500E+04 dblo=-80.00 dbhi=20.00 !close dblo=-80.00 freq", {1.0e-4f, 10.0f}},

    // Limits, volts: out of order or too close is refused and asked again; a
    // log axis with a limit at or below 0 asks for the pair again.
    {Asker::volts, "accepted", "<Enter><Enter>0.01<Enter>5<Enter><Enter><Enter>",
     "flo=97.66 fhi=2.500E+04 vlo=1.000E-04 vhi=10.00 x=n y=n freq", {0.01f, 5.0f}},
    {Asker::volts, "Escape at the first", "<Enter><Enter><Esc>", "flo=97.66 fhi=2.500E+04 vlo=1.000E-04 freq",
     {1.0e-4f, 10.0f}},
    {Asker::volts, "Escape at the second", "<Enter><Enter>0.01<Enter><Esc>",
     "flo=97.66 fhi=2.500E+04 vlo=1.000E-04 vhi=10.00 freq", {0.01f, 10.0f}},
    {Asker::volts, "out of order", "<Enter><Enter>5<Enter>1<Enter> <Esc>",
     "flo=97.66 fhi=2.500E+04 vlo=1.000E-04 vhi=10.00 !order vlo=1.000E-04 freq", {1.0e-4f, 10.0f}},
    {Asker::volts, "equal", "<Enter><Enter>2<Enter>2<Enter> <Esc>",
     "flo=97.66 fhi=2.500E+04 vlo=1.000E-04 vhi=10.00 !order vlo=1.000E-04 freq", {1.0e-4f, 10.0f}},
    {Asker::volts, "too close", "<Enter><Enter>1000<Enter>1000.01<Enter> <Esc>",
     "flo=97.66 fhi=2.500E+04 vlo=1.000E-04 vhi=10.00 !close vlo=1.000E-04 freq", {1.0e-4f, 10.0f}},
    {Asker::volts, "a log axis through 0", "<Enter><Enter>-1<Enter>5<Enter><Enter><Enter> <Esc>",
     "flo=97.66 fhi=2.500E+04 vlo=1.000E-04 vhi=10.00 x=n y=n !logy vlo=-1.00 freq", {-1.0f, 5.0f}},

    // The lower panel: either order; two equal limits or a pair the setup
    // file would write alike is refused with a message and not asked again;
    // Escape at the first keeps both, at the second the first answer.
    {Asker::panel, "accepted", "-5<Enter>2<Enter>", "plo=-10.00 phi=1.00", {-5.0f, 2.0f}},
    {Asker::panel, "Escape at the first", "<Esc>", "plo=-10.00", {-10.0f, 1.0f}},
    {Asker::panel, "Escape at the second", "-5<Enter><Esc>", "plo=-10.00 phi=1.00", {-5.0f, 1.0f}},
    {Asker::panel, "reversed", "2<Enter>-5<Enter>", "plo=-10.00 phi=1.00", {2.0f, -5.0f}},
    {Asker::panel, "equal", "2<Enter>2<Enter> ", "plo=-10.00 phi=1.00 !equal", {-10.0f, 1.0f}},
    {Asker::panel, "Escape at the second, the first equal to the old second", "1<Enter><Esc> ",
     "plo=-10.00 phi=1.00 !equal", {-10.0f, 1.0f}},
    {Asker::panel, "too close", "1000<Enter>1000.01<Enter> ", "plo=-10.00 phi=1.00 !close", {-10.0f, 1.0f}},

    // The time view: each time within the record, the end raised to the
    // start; a pair of no length is kept, refused and asked again from it.
    // Escape at the first takes the pair as it was through the same checks;
    // either Escape skips the value range.
    {Asker::time_view, "accepted", "1<Enter>5<Enter><Enter><Enter>",
     "tmin=0.00 tmax=10.22 ymin=-500.00 ymax=500.00", {0.001f, 0.005f}},
    {Asker::time_view, "Escape at the first", "<Esc>", "tmin=0.00", {0.0f, kTend}},
    {Asker::time_view, "Escape at the second", "1<Enter><Esc>", "tmin=0.00 tmax=10.22", {0.001f, kTend}},
    {Asker::time_view, "reversed: the end raised to the start", "5<Enter>1<Enter> 2<Enter><Enter><Enter><Enter>",
     "tmin=0.00 tmax=10.22 !order tmin=5.00 tmax=5.00 ymin=-500.00 ymax=500.00", {0.002f, 0.005f}},
    {Asker::time_view, "out of range: held to the record", "-3<Enter>99<Enter><Enter><Enter>",
     "tmin=0.00 tmax=10.22 ymin=-500.00 ymax=500.00", {0.0f, kTend}},
    {Asker::time_view, "both beyond the end, then Escape at the first",
     "20<Enter>30<Enter> <Esc> 0<Enter><Enter><Enter><Enter>",
     "tmin=0.00 tmax=10.22 !order tmin=10.22 !order tmin=10.22 tmax=10.22 ymin=-500.00 ymax=500.00",
     {0.0f, kTend}},

    // The editor: each time within the record, either order; Escape keeps
    // the offered value; a pair of no extent is kept and asked again
    // without a word. The time range, then the value range. A second
    // plot_Lim shows the pairs that came of it (the values the time view
    // takes from the record again once the editor is left).
    {Asker::editor, "accepted", "1<Enter>5<Enter>-100<Enter>200<Enter>",
     "^tmin=0.00 ^tmax=10.22 ^ymin=-125.00 ^ymax=250.00 edit ^tmin=1.00 ^tmax=5.00 ^ymin=-100.00 ^ymax=200.00 edit",
     {0.001f, 0.005f}},
    {Asker::editor, "Escape everywhere", "<Esc><Esc><Esc><Esc>",
     "^tmin=0.00 ^tmax=10.22 ^ymin=-125.00 ^ymax=250.00 edit ^tmin=0.00 ^tmax=10.22 ^ymin=-125.00 ^ymax=250.00 edit",
     {0.0f, kTend}},
    {Asker::editor, "reversed", "5<Enter>1<Enter>200<Enter>-100<Enter>",
     "^tmin=0.00 ^tmax=10.22 ^ymin=-125.00 ^ymax=250.00 edit ^tmin=5.00 ^tmax=1.00 ^ymin=200.00 ^ymax=-100.00 edit",
     {0.005f, 0.001f}},
    {Asker::editor, "equal times", "2<Enter>2<Enter>1<Enter><Enter><Enter><Enter>",
     "^tmin=0.00 ^tmax=10.22 ^tmin=2.00 ^tmax=2.00 ^ymin=-125.00 ^ymax=250.00 edit "
     "^tmin=1.00 ^tmax=2.00 ^ymin=-125.00 ^ymax=250.00 edit",
     {0.001f, 0.002f}},
    {Asker::editor, "both beyond the end", "20<Enter>30<Enter>0<Enter><Enter><Enter><Enter>",
     "^tmin=0.00 ^tmax=10.22 ^tmin=10.22 ^tmax=10.22 ^ymin=-125.00 ^ymax=250.00 edit "
     "^tmin=0.00 ^tmax=10.22 ^ymin=-125.00 ^ymax=250.00 edit",
     {0.0f, kTend}},
    {Asker::editor, "out of range: held to the record", "-1<Enter>99<Enter><Enter><Enter>",
     "^tmin=0.00 ^tmax=10.22 ^ymin=-125.00 ^ymax=250.00 edit ^tmin=0.00 ^tmax=10.22 ^ymin=-125.00 ^ymax=250.00 edit",
     {0.0f, kTend}},
    {Asker::editor, "equal values", "<Enter><Enter>7<Enter>7<Enter><Enter>8<Enter>",
     "^tmin=0.00 ^tmax=10.22 ^ymin=-125.00 ^ymax=250.00 ^ymin=7.00 ^ymax=7.00 edit "
     "^tmin=0.00 ^tmax=10.22 ^ymin=7.00 ^ymax=8.00 edit",
     {0.0f, kTend}},

    // The impedance view: the magnitude pair, then (both answered) the phase
    // pair, then the checks of both: two equal limits are refused with a
    // message, the phase pair also when the setup file would write it alike;
    // a refused pair stays as it was. Escape at the first magnitude leaves
    // the picture as it is; any other Escape skips the rest of the questions.
    // A second plot_Lim shows the magnitude pair that came of it.
    {Asker::impedance, "accepted", "2<Enter>200<Enter>-5<Enter>0.5<Enter>l<Enter><Esc>",
     "zlo=1.00 zhi=10000.00 plo=-10.00 phi=1.00 ez zlo=2.00 zhi=200.00 ez", {-5.0f, 0.5f}},
    {Asker::impedance, "Escape at the first", "<Esc>l<Enter><Esc>", "zlo=1.00 zlo=1.00 zhi=10000.00 ez",
     {-10.0f, 1.0f}},
    {Asker::impedance, "Escape at the second", "2<Enter><Esc>l<Enter><Esc>",
     "zlo=1.00 zhi=10000.00 ez zlo=2.00 zhi=10000.00 ez", {-10.0f, 1.0f}},
    {Asker::impedance, "Escape at the first phase", "2<Enter>200<Enter><Esc>l<Enter><Esc>",
     "zlo=1.00 zhi=10000.00 plo=-10.00 ez zlo=2.00 zhi=200.00 ez", {-10.0f, 1.0f}},
    {Asker::impedance, "Escape at the second phase", "<Enter><Enter>-5<Enter><Esc>",
     "zlo=1.00 zhi=10000.00 plo=-10.00 phi=1.00 ez", {-5.0f, 1.0f}},
    {Asker::impedance, "reversed", "200<Enter>2<Enter>0.5<Enter>-5<Enter>l<Enter><Esc>",
     "zlo=1.00 zhi=10000.00 plo=-10.00 phi=1.00 ez zlo=200.00 zhi=2.00 ez", {0.5f, -5.0f}},
    {Asker::impedance, "equal magnitudes", "5<Enter>5<Enter><Enter><Enter> l<Enter><Esc>",
     "zlo=1.00 zhi=10000.00 plo=-10.00 phi=1.00 !equal ez zlo=1.00 zhi=10000.00 ez", {-10.0f, 1.0f}},
    {Asker::impedance, "equal phases", "<Enter><Enter>3<Enter>3<Enter> ",
     "zlo=1.00 zhi=10000.00 plo=-10.00 phi=1.00 !equal ez", {-10.0f, 1.0f}},
    {Asker::impedance, "both equal", "5<Enter>5<Enter>3<Enter>3<Enter>  ",
     "zlo=1.00 zhi=10000.00 plo=-10.00 phi=1.00 !equal !equal ez", {-10.0f, 1.0f}},
    {Asker::impedance, "Escape at the second magnitude, the first equal to it", "10000<Enter><Esc> ",
     "zlo=1.00 zhi=10000.00 !equal ez", {-10.0f, 1.0f}},
    {Asker::impedance, "phases too close", "<Enter><Enter>1000<Enter>1000.01<Enter> ",
     "zlo=1.00 zhi=10000.00 plo=-10.00 phi=1.00 !close ez", {-10.0f, 1.0f}},
};

TEST_F(Questions, LimitPairs) {
  for (const PairCase& c : kPairs) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.keys);
    std::vector<float> after;
    switch (c.who) {
      case Asker::frequencies:
      case Asker::decibels:
      case Asker::volts:
        start(c.keys);
        if (c.who == Asker::decibels) paxes.idb = 1;
        run([] { limits(); });
        after = c.who == Asker::frequencies ? std::vector<float>{paxes.flo, paxes.fhi}
                                            : std::vector<float>{paxes.yl, paxes.yh};
        break;
      case Asker::panel:
        start(c.keys);
        run([] { limpair(" min. phase/pi for Y-axis ", " max. phase/pi for Y-axis ", paxes.feemin, paxes.feemax); });
        after = {paxes.feemin, paxes.feemax};
        break;
      case Asker::time_view:
        time_limits(c.keys, 1);
        after = {tview.tmin[0], tview.tmax[0]};
        break;
      case Asker::editor:
        time_view(std::string("e  l") + c.keys + "l<Esc><Esc><Esc><Esc>xx", 1);
        after = {tview.tmin[0], tview.tmax[0]};
        break;
      case Asker::impedance:
        // |Z| is 1000 ohms in every bin: A is twice B behind the 1000 ohms
        // offered (Enter), so the magnitude window offered is 1 .. 10000.
        start(std::string("q<Enter>l") + c.keys + "x");
        TYXCHR();
        nsgnl.iadflag = 3;
        for (int k = 0; k < 514; ++k) {
          sigbuf.xa[k] = k % 2 == 0 ? 2.0f : 0.0f;
          sigbuf.xb[k] = k % 2 == 0 ? 1.0f : 0.0f;
        }
        run([] { TYXEZ(); });
        after = {paxes.feemin, paxes.feemax};
        break;
    }
    EXPECT_FALSE(ended_);
    // Without the views' pictures before and after the dialogue.
    std::string words = c.who == Asker::editor      ? excerpt(seen(), "tmin=", "", {"time"})
                        : c.who == Asker::impedance ? excerpt(seen(), "zlo=")
                                                    : excerpt(seen());
    EXPECT_EQ(words, c.seen);
    ASSERT_EQ(after.size(), c.after.size());
    for (std::size_t k = 0; k < after.size(); ++k) EXPECT_FLOAT_EQ(after[k], c.after[k]) << "limit " << k + 1;
  }
}

// ---- channel questions ----

enum class Chooser {
  panels,     // the phase and group-delay views: offers A, asks again after Escape
  time_view,  // the time view's limits: offers A, Escape leaves the limits
  editor,     // the editor: offers a, Escape leaves the editor
  waterfall,  // the waterfall: offers a, Escape leaves the picture undrawn
};

struct ChannelCase {
  Chooser who;
  const char* keys;
  const char* seen;
  int channel;  // 1 A, 2 B, 0 none (the question was left)
};

const ChannelCase kChannels[] = {
    // One key answers; any other letter asks again, the panels' question
    // offering A again, the others the letter typed. Escape takes the
    // panels' offer, and leaves the others.
    {Chooser::panels, "a", "ch=A", 1},
    {Chooser::panels, "B", "ch=A", 2},
    {Chooser::panels, "<Enter>", "ch=A", 1},
    {Chooser::panels, "cb", "ch=A ch=A", 2},
    {Chooser::panels, "c<Enter>", "ch=A ch=A", 1},
    {Chooser::panels, "<Esc>", "ch=A", 1},
    {Chooser::panels, "c<Esc>", "ch=A ch=A", 1},
    {Chooser::time_view, "A1<Enter><Esc>", "ch=A tmin=0.00", 1},
    {Chooser::time_view, "b1<Enter><Esc>", "ch=A tmin=0.00", 2},
    {Chooser::time_view, "<Enter>1<Enter><Esc>", "ch=A tmin=0.00", 1},
    {Chooser::time_view, "cB1<Enter><Esc>", "ch=A ch=c tmin=0.00", 2},
    {Chooser::time_view, "c<Enter><Esc>", "ch=A ch=c ch=c", 0},
    {Chooser::time_view, "<Esc>", "ch=A", 0},
    {Chooser::editor, "ea  l1<Enter><Enter><Enter><Enter>xx", "ch=a ^tmin=0.00", 1},
    {Chooser::editor, "eB  l1<Enter><Enter><Enter><Enter>xx", "ch=a ^tmin=0.00", 2},
    {Chooser::editor, "e<Enter>  l1<Enter><Enter><Enter><Enter>xx", "ch=a ^tmin=0.00", 1},
    {Chooser::editor, "ecb  l1<Enter><Enter><Enter><Enter>xx", "ch=a ch=c ^tmin=0.00", 2},
    {Chooser::editor, "ec<Enter><Esc>x", "ch=a ch=c ch=c", 0},
    {Chooser::editor, "e<Esc>x", "ch=a", 0},
    {Chooser::waterfall, "w<Enter>a<Idle 100><C-o>xx", "w=128 ch=a wf freq", 1},
    {Chooser::waterfall, "w<Enter>B<Idle 100><C-o>xx", "w=128 ch=a wf freq", 2},
    {Chooser::waterfall, "w<Enter><Enter><Idle 100><C-o>xx", "w=128 ch=a wf freq", 1},
    {Chooser::waterfall, "w<Enter>cb<Idle 100><C-o>xx", "w=128 ch=a ch=c wf freq", 2},
    {Chooser::waterfall, "w<Enter>c<Enter><Esc>x", "w=128 ch=a ch=c ch=c", 0},
    {Chooser::waterfall, "w<Enter><Esc>x", "w=128 ch=a", 0},
};

// The waterfall's picture, taken through Ctrl-O while its menu is read.
pc::Image g_picture;
void take_picture() { g_picture = pc::screen_image(); }

// Stereo records of different spectra, A and B as given.
void spectra(bool swapped) {
  nsgnl.nfft = 512;
  nsgnl.iadflag = 3;
  nsgnl.fscal = 1.0f;
  tyxdt();
  std::mt19937 g(11);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  float* a = swapped ? sigbuf.xb.data() : sigbuf.xa.data();
  float* b = swapped ? sigbuf.xa.data() : sigbuf.xb.data();
  for (int k = 0; k < 514; ++k) a[k] = u(g);
  for (int k = 0; k < 514; ++k) b[k] = k < 40 ? 10.0f * u(g) : 0.0f;
}

TEST_F(Questions, Channels) {
  // The waterfall of channel A, and of B (drawn from A's place).
  auto picture = [&](const std::string& keys, bool swapped) {
    g_picture = {};
    start("q" + keys);
    reader_hooks.macro_record = take_picture;
    TYXCHR();
    spectra(swapped);
    cmdst.cmd = Command::time_resp;
    cmdst.imenu = kTime;
    run([] { TYXTI(Command::time_resp); });
    return g_picture.px;
  };
  const std::vector<pc::Rgb> of_a = picture("w<Enter>a<Idle 100><C-o>xx", false);
  const std::vector<pc::Rgb> of_b = picture("w<Enter>a<Idle 100><C-o>xx", true);
  ASSERT_FALSE(of_a.empty());
  ASSERT_NE(of_a, of_b);

  for (const ChannelCase& c : kChannels) {
    SCOPED_TRACE(c.keys);
    int channel = -1;
    std::string words;
    switch (c.who) {
      case Chooser::panels:
        start(c.keys);
        nsgnl.iadflag = 3;
        run([&] { channel = askchan(" which channel (A/B):  ", nsgnl.admode()); });
        words = excerpt(seen());
        break;
      case Chooser::time_view:
      case Chooser::editor:
        if (c.who == Chooser::time_view) time_limits(c.keys, 3);
        else time_view(c.keys, 3);
        channel = tview.tmin[0] == 0.001f ? 1 : tview.tmin[1] == 0.001f ? 2 : 0;
        words = excerpt(seen(), "ch=", "tmax=", {"time", "edit"});
        break;
      case Chooser::waterfall: {
        std::vector<pc::Rgb> shown = picture(c.keys, false);
        channel = shown.empty() ? 0 : shown == of_a ? 1 : shown == of_b ? 2 : -1;
        words = excerpt(seen(), "w=", "", {"time"});
        break;
      }
    }
    EXPECT_FALSE(ended_);
    EXPECT_EQ(words, c.seen);
    EXPECT_EQ(channel, c.channel);
  }

  // Outside stereo the panels ask nothing: B mono is B, the ratio modes keep
  // the ratio in A.
  for (auto [mode, channel] : {std::pair{1, 1}, {2, 2}, {4, 1}, {5, 1}}) {
    start("");
    nsgnl.iadflag = static_cast<std::int16_t>(mode);
    EXPECT_EQ(askchan(" which channel (A/B):  ", nsgnl.admode()), channel) << mode;
    EXPECT_TRUE(seen().empty());
  }
}

// ---- recorded and played back ----

// A dialogue recorded writes one record per answer, Escape included; played
// back it gives the same limits without a key (a message still takes one).
TEST_F(Questions, RecordedAndPlayedBack) {
  struct Case {
    const char* what;
    const char* keys;
    const char* record;
    const char* play_keys;  // what the messages take when played back
    std::function<void()> ask;
    std::function<std::vector<float>()> after;
  } cases[] = {
      {"frequencies refused once, then Escape at the second", "20000<Enter>100<Enter> 200<Enter><Esc>",
       "#r  20000.    \r\n#r  100.00    \r\n#r  200.00    \r\n#e\r\n", " ", [] { limits(); },
       [] { return std::vector<float>{paxes.flo, paxes.fhi}; }},
      {"the panel's pair, Escape at the second", "-5<Enter><Esc>", "#r -5.0000    \r\n#e\r\n", "",
       [] { limpair(" min. phase/pi for Y-axis ", " max. phase/pi for Y-axis ", paxes.feemin, paxes.feemax); },
       [] { return std::vector<float>{paxes.feemin, paxes.feemax}; }},
      {"the panels' channel after a wrong letter and Escape", "c<Esc>", "#sc\r\n#e\r\n", "",
       [] {
         nsgnl.iadflag = 3;
         paxes.feemin = static_cast<float>(askchan(" which channel (A/B):  ", nsgnl.admode()));
       },
       [] { return std::vector<float>{paxes.feemin}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(c.keys);
    ASSERT_TRUE(mac_open_write("rec.mac"));
    macst.lmacrec = true;
    run(c.ask);
    macst.lmacrec = false;
    ASSERT_TRUE(mac_close());
    EXPECT_FALSE(ended_);
    const std::string rec = read_file("rec.mac");
    EXPECT_EQ(rec, c.record);
    const std::vector<float> want = c.after();

    start(c.play_keys);
    play(rec);
    run(c.ask);
    EXPECT_FALSE(ended_);
    EXPECT_EQ(c.after(), want);
  }
}

// The value editors' answers given back: the value typed or offered, none
// after Escape, typed or played back; the records are the editors' own.
TEST_F(Questions, AnswersGivenBack) {
  auto ask_all = [] {
    std::optional<float> x1 = ask_real("x", 1.0f), x2 = ask_real("x", 1.0f), x3 = ask_real("x", 1.0f);
    std::optional<std::int16_t> i1 = ask_int("i", 3), i2 = ask_int("i", 3);
    std::optional<Text<5>> t1 = ask_text("s", Text<5>("zz")), t2 = ask_text("s", Text<5>("zz"));
    EXPECT_EQ(x1, 7.5f);
    EXPECT_EQ(x2, 1.0f);
    EXPECT_EQ(x3, std::nullopt);
    EXPECT_EQ(i1, 12);
    EXPECT_EQ(i2, std::nullopt);
    ASSERT_TRUE(t1);
    EXPECT_EQ(t1->view(), "ab   ");
    EXPECT_FALSE(t2);
  };
  start("7.5<Enter><Enter><Esc>12<Enter><Esc>ab<Enter>x<Esc>");
  ASSERT_TRUE(mac_open_write("rec.mac"));
  macst.lmacrec = true;
  ask_all();
  ASSERT_TRUE(mac_close());
  const std::string rec = read_file("rec.mac");
  EXPECT_EQ(rec, "#r  7.5000    \r\n#r  1.0000    \r\n#e\r\n#i      12\r\n#e\r\n#sab   \r\n#e\r\n");

  start("");
  play(rec);
  ask_all();
  EXPECT_TRUE(macst.lmacrun);
}

}  // namespace
