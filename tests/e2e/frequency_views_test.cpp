// The frequency-domain views in the real program, on the device model where
// the loop's flat answer would hide a fault: phase and minimum phase, group
// delay, impedance and third-octave staircases, each checked against the
// device's own formulas through the pixels of the curves.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "daq/model.h"
#include "e2e/plot_pixels.h"
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

using e2e::Box;
using e2e::Result;

const pc::Rgb kRed = pc::kStdColors[4];      // icolmap(20): the views' curves
const pc::Rgb kYellow = pc::kStdColors[14];  // icolmap(19): the minimum phase
const std::string kStereo = "ads<Esc>";      // PARAMETERS, A/D MODE, Stereo, back to MAIN
const double kFlo = 97.65625, kFhi = 25000;  // the default axis: df .. fmax at nfft 512, iclk 20

e2e::Options model(const std::string& dut) {
  e2e::Options o;
  o.env["TYRAX_ADC"] = "model";
  o.env["TYRAX_DUT"] = dut;
  return o;
}

// The frames of the two panels, upper first: the rows the foreground colour
// crosses for most of the width, in two pairs.
std::vector<Box> panels(const pc::Image& img) {
  std::vector<int> rows;
  for (int y = 0; y < img.height; ++y) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) n += img.at(x, y) == e2e::kWhite;
    if (n > img.width / 2 && (rows.empty() || rows.back() != y - 1)) rows.push_back(y);
  }
  std::vector<Box> boxes;
  for (std::size_t i = 0; i + 1 < rows.size(); i += 2) {
    Box b;
    b.y0 = rows[i];
    b.y1 = rows[i + 1];
    for (int x = 0; x < img.width; ++x) {
      int n = 0;
      for (int y = b.y0; y <= b.y1; ++y) n += img.at(x, y) == e2e::kWhite;
      if (n > (b.y1 - b.y0) * 8 / 10) {
        if (b.x1 < 0) b.x0 = x;
        b.x1 = x;
      }
    }
    boxes.push_back(b);
  }
  return boxes;
}

// Pixel row of value v on a panel's y axis from lo (bottom) to hi (top).
double row_lin(const Box& b, double v, double lo, double hi) { return b.y1 - (b.y1 - b.y0) * (v - lo) / (hi - lo); }
double row_log(const Box& b, double v, double lo, double hi) {
  return b.y1 - (b.y1 - b.y0) * std::log(v / lo) / std::log(hi / lo);
}
// Pixel column of frequency f on the log frequency axis from flo (the
// default axis unless told).
int col_log(const Box& b, double f, double flo = kFlo) {
  return static_cast<int>(std::lround(b.x0 + (b.x1 - b.x0) * std::log(f / flo) / std::log(kFhi / flo)));
}
// The rows of colour c inside the box, sorted.
std::vector<int> rows_in(const pc::Image& img, pc::Rgb c, const Box& b) {
  std::vector<int> ys;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x)
      if (img.at(x, y) == c) ys.push_back(y);
  return ys;
}
double freq_at(const Box& b, int x, double flo = kFlo) {
  return flo * std::pow(kFhi / flo, double(x - b.x0) / (b.x1 - b.x0));
}

// phasE in stereo asks for the channel until the answer is a or b (one key
// answers; "c" is asked again, Enter takes the offered A). On a
// delay the phase falls; Min_phase draws the minimum phase, flat at zero, in
// its own colour, and leaves it in the buffer: the next phasE draws it too.
TEST(FrequencyViews, PhaseAsksForTheChannelAndMinimumPhaseOfADelayIsFlat) {
  Result r = e2e::run(" " + kStereo + "mfpec<Enter><Shot phase>m<Shot minph>xea<Shot again>x" + kQuit,
                      model("delay=0.1"));
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" which channel (A/B):"), 3);  // "c" is asked again
  EXPECT_EQ(r.count_g("phase/pi"), 2);
  EXPECT_EQ(r.count_g("Mag"), 2);

  pc::Image ph = r.shot("phase"), mp = r.shot("minph"), again = r.shot("again");
  std::vector<Box> p = panels(ph);
  ASSERT_EQ(p.size(), 2u) << "two panels";
  const Box& lo = p[1];
  // -2 pi f tau / pi = -2 f tau: -0.2 at 1 kHz, -2 at 10 kHz.
  for (double f : {1000.0, 10000.0}) {
    int x = col_log(lo, f);
    EXPECT_NEAR(e2e::mean_row(ph, kRed, lo, x - 1, x + 1), row_lin(lo, -2 * f * 1e-4, -10, 1), 2.0) << f;
  }
  std::vector<int> flat = rows_in(mp, kYellow, lo);
  ASSERT_GT(flat.size(), std::size_t(lo.x1 - lo.x0) / 2);
  double zero = row_lin(lo, 0, -10, 1);
  EXPECT_NEAR(flat.front(), zero, 1.5);
  EXPECT_NEAR(flat.back(), zero, 1.5);
  std::vector<int> kept = rows_in(again, kRed, lo);
  ASSERT_FALSE(kept.empty());
  EXPECT_NEAR(kept.front(), zero, 1.5);
  EXPECT_NEAR(kept.back(), zero, 1.5);
  e2e::cleanup(r);
}

// The phase of a lowpass, with and without a delay, is its formula's; its
// minimum phase (the lowpass is minimum phase already) follows its own
// phase, phase/pi of 1/(1 - x^2 + i x/Q), where the record resolves it (well
// below the Nyquist frequency, where the sampled magnitude ends); with a
// delay in front it is the same curve to the pixel.
TEST(FrequencyViews, MinimumPhaseOfALowpassWithOrWithoutDelay) {
  std::vector<std::vector<int>> curves;
  for (double tau : {0.0, 0.3e-3}) {
    std::string dut = tau > 0 ? "lp=2000,0.707;delay=0.3" : "lp=2000,0.707";
    SCOPED_TRACE(dut);
    Result r = e2e::run(" mfpe<Shot ph>m<Shot minph>x" + kQuit, model(dut));
    ASSERT_EQ(r.status, 0) << r.dump();
    pc::Image ph = r.shot("ph"), img = r.shot("minph");
    std::vector<Box> p = panels(img);
    ASSERT_EQ(p.size(), 2u);
    for (double f : {300.0, 1000.0, 2000.0, 3000.0}) {
      double x = f / 2000;
      double want = std::arg(1.0 / std::complex<double>(1 - x * x, x / 0.707)) / M_PI;
      int c = col_log(p[1], f);
      EXPECT_NEAR(e2e::mean_row(ph, kRed, p[1], c - 1, c + 1), row_lin(p[1], want - 2 * f * tau, -10, 1), 2.0) << f;
      EXPECT_NEAR(e2e::mean_row(img, kYellow, p[1], c - 1, c + 1), row_lin(p[1], want, -10, 1), 2.0) << f;
    }
    curves.push_back(rows_in(img, kYellow, p[1]));
    e2e::cleanup(r);
  }
  EXPECT_EQ(curves[0], curves[1]);
}

// Group delay of a pure delay is flat at the delay, in ms, on 0 .. 5 ms;
// after the dElay correction of that delay it is flat at 0 (shown on -1 .. 5
// ms through plot_Lim, off the frame's bottom line).
TEST(FrequencyViews, GroupDelayOfADelayIsFlat) {
  struct Case {
    const char* dut;
    const char* measure;  // from MAIN
    const char* lim;      // in the view
    double lo, ms;
  } cases[] = {{"delay=1", "mf", "", 0, 1.0},
               {"delay=3.5", "mf", "", 0, 3.5},
               {"delay=1", "me1<Enter>", "l-1<Enter><Enter>", -1, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dut) + " " + c.measure);
    const double ms = c.ms;
    Result r = e2e::run(std::string(" ") + c.measure + "pg" + c.lim + "<Shot gd>x" + kQuit, model(c.dut));
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g("delay in ms"), *c.lim ? 2 : 1);  // plot_Lim draws again
    EXPECT_EQ(r.count_g("group delay"), *c.lim ? 2 : 1);
    pc::Image img = r.shot("gd");
    std::vector<Box> p = panels(img);
    ASSERT_EQ(p.size(), 2u);
    std::vector<int> d = rows_in(img, kRed, p[1]);
    ASSERT_GT(d.size(), std::size_t(p[1].x1 - p[1].x0) / 2);
    double want = row_lin(p[1], ms, c.lo, 5);
    EXPECT_NEAR(d[d.size() / 50], want, 1.5) << ms;
    EXPECT_NEAR(d[d.size() * 49 / 50], want, 1.5) << ms;
    e2e::cleanup(r);
  }
}

// Group_dly in stereo asks its own question (small letters) until a or b;
// the channel chosen is the one drawn: on a delay device A is delayed, B is
// the stimulus itself, with no delay (shown on -1 .. 5 ms, off the frame).
TEST(FrequencyViews, GroupDelayAsksForTheChannel) {
  struct Case {
    const char* answer;
    double ms;
  } cases[] = {{"ca", 1.0}, {"cb", 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Result r = e2e::run(" " + kStereo + "mfpg" + c.answer + "l-1<Enter><Enter><Shot gd>x" + kQuit, model("delay=1"));
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g(" which channel (a/b):"), 2);  // "c" is asked again
    EXPECT_EQ(r.count_g(" which channel (A/B):"), 0);
    pc::Image img = r.shot("gd");
    std::vector<Box> p = panels(img);
    ASSERT_EQ(p.size(), 2u);
    std::vector<int> d = rows_in(img, kRed, p[1]);
    ASSERT_GT(d.size(), std::size_t(p[1].x1 - p[1].x0) / 2);
    double want = row_lin(p[1], c.ms, -1, 5);
    EXPECT_NEAR(d[d.size() / 50], want, 1.5);
    EXPECT_NEAR(d[d.size() * 49 / 50], want, 1.5);
    e2e::cleanup(r);
  }
}

// liNear in the phase and group-delay views draws their frequency axes
// linear and leaves the frequency-response plot's axis type (log/log) as it
// is: the setup saved afterwards still has it.
TEST(FrequencyViews, LinearAxisChangesOnlyTheView) {
  for (const char* view : {"e", "g"}) {
    SCOPED_TRACE(view);
    Result r = e2e::run(std::string(" mfp") + view + "n<Shot lin>x" + kSave + kQuit, model("delay=0.05"));
    ASSERT_EQ(r.status, 0) << r.dump();
    pc::Image img = r.shot("lin");
    std::vector<Box> p = panels(img);
    ASSERT_EQ(p.size(), 2u);
    if (*view == 'e') {
      // The phase of the delay, -2 f tau in units of pi, is a straight line
      // on a linear axis: -1.25 at 12.5 kHz, half way.
      for (double t : {0.25, 0.5, 0.75}) {
        int x = p[1].x0 + static_cast<int>(std::lround(t * (p[1].x1 - p[1].x0)));
        double f = kFlo + t * (kFhi - kFlo);
        EXPECT_NEAR(e2e::mean_row(img, kRed, p[1], x, x), row_lin(p[1], -2 * f * 5e-5, -10, 1), 2.0) << t;
      }
    }
    EXPECT_NE(r.file("tyxdef.sav").find(int_field("lgt", 3)), std::string::npos);
    e2e::cleanup(r);
  }
}

// Outside stereo Impedance is refused; Escape at the resistor ends it too.
// Either way nothing is drawn and the bar is the PROCESS menu again: its "e"
// is phasE.
TEST(FrequencyViews, ImpedanceIsRefusedOutsideStereoOrWithoutAResistor) {
  struct Case {
    const char* keys;
    int refusals, prompts;
  } cases[] = {{" mfpi e<Shot ph>x", 1, 0}, {" ads<Esc>mfpi<Esc>ea<Shot ph>x", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Result r = e2e::run(c.keys + kQuit);
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g(" Illegal AD mode for electrical impedance."), c.refusals);
    EXPECT_EQ(r.count_g(" Ref. series resistor value:"), c.prompts);
    EXPECT_EQ(r.count_g("impedance"), 0);
    EXPECT_EQ(r.count_g("phase"), 1);
    e2e::cleanup(r);
  }
}

// Stereo on a loudspeaker-like load behind 10 ohms: the view, told the
// resistor, draws the model's |Z| and phase; the numbers on the right stay
// inside the screen and the magnitude label ends in the ohm sign.
TEST(FrequencyViews, ImpedanceOfTheModelLoad) {
  const std::string dut = "zload=6,0.5,40,3,0.5;rseries=10";
  Result r = e2e::run(" " + kStereo + "mfpi10<Enter><Shot ez>x" + kQuit, model(dut));
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g("mag Z \u03a9"), 1);
  EXPECT_EQ(r.count_g("Z phase/pi"), 1);
  // eXit draws the frequency-response frame again.
  auto g = r.gtexts();
  auto at = std::find(g.begin(), g.end(), "Z phase/pi");
  EXPECT_NE(std::find(at, g.end(), "frequency (kHz)"), g.end());
  for (const std::string& l : r.trace) {
    int x, y, n;
    if (l.size() < 2 || l[0] != 'G' || std::sscanf(l.c_str(), "G %d %d %n", &x, &y, &n) < 2) continue;
    if (l.find_first_not_of("0123456789.E+-", n) != std::string::npos) continue;  // axis numbers only
    EXPECT_LE(x + 208 * static_cast<int>(l.size() - n), 16384) << l;  // 8 pixels of 26 units
  }
  Dut d;
  std::string err;
  ASSERT_TRUE(parse_dut(dut, d, err)) << err;
  pc::Image img = r.shot("ez");
  std::vector<Box> p = panels(img);
  ASSERT_EQ(p.size(), 2u);
  // The window as the view derives it from the data (1 to 1000 ohms here:
  // the Nyquist bin of the record stands above the load's 78 ohms).
  double zlo = 1, zhi = 1000;
  EXPECT_EQ(r.count_g("1.0E+03"), 1);
  for (double f : {150.0, 1000.0, 5000.0, 20000.0}) {
    int c = col_log(p[0], freq_at(p[0], col_log(p[0], f)));
    std::complex<double> z = d.z(freq_at(p[0], c));
    EXPECT_NEAR(e2e::mean_row(img, kRed, p[0], c, c), row_log(p[0], std::abs(z), zlo, zhi), 2.0) << f;
    EXPECT_NEAR(e2e::mean_row(img, kRed, p[1], c, c), row_lin(p[1], std::arg(z) / M_PI, -10, 1), 2.0) << f;
  }
  e2e::cleanup(r);
}

// A new FFT length chosen while the impedance view is on (Escape takes its bar
// to MAIN) ends the view and takes effect whole: the next Freq_rsp plays the
// chirp of the new length, and the view drawn from it is the model's load on
// the axis of the new bin spacing (from 12.2 Hz, the 40 Hz resonance on it).
// The length once changed without its chirp, and the next chirp measurement
// ended the program on the scratch record of the old length.
TEST(FrequencyViews, FftLengthChosenFromTheImpedanceViewTakesEffect) {
  const std::string dut = "zload=6,0.5,40,3,0.5;rseries=10";
  const std::string keys = " ads<Esc>me<Enter>pi<Enter><Esc>afgmf";  // dElay, Impedance, FFT 4096, Freq_rsp
  Result r = e2e::run(keys + "pi10<Enter><Shot ez>x" + kQuit, model(dut));
  ASSERT_EQ(r.status, 0) << r.dump();
  // The frame the new length draws, the second view's header, the frame after eXit.
  EXPECT_EQ(r.count_g_containing("FFT length:  4096"), 3) << r.dump();
  Dut d;
  std::string err;
  ASSERT_TRUE(parse_dut(dut, d, err)) << err;
  pc::Image img = r.shot("ez");
  std::vector<Box> p = panels(img);
  ASSERT_EQ(p.size(), 2u);
  const double flo = 25000.0 / 2048;  // df at nfft 4096, iclk 20
  // The curve's last step, to the Nyquist bin, covers the upper frame's right
  // side; both panels have the same columns.
  p[0].x0 = p[1].x0;
  p[0].x1 = p[1].x1;
  EXPECT_EQ(r.count_g("12.207"), 2);  // the axis start under both panels
  EXPECT_EQ(r.count_g("1.0E+03"), 1) << r.dump();  // the top of the second window (the first: 1.0E+05)
  const double zlo = 1, zhi = 1000;
  // At bins (the curve is a line between them), about the resonance and above.
  for (int k : {2, 3, 4, 5, 12, 82, 410}) {
    const double f = k * flo;
    int c = col_log(p[0], f, flo);
    std::complex<double> z = d.z(f);
    EXPECT_NEAR(e2e::mean_row(img, kRed, p[0], c, c), row_log(p[0], std::abs(z), zlo, zhi), 2.0) << f;
    EXPECT_NEAR(e2e::mean_row(img, kRed, p[1], c, c), row_lin(p[1], std::arg(z) / M_PI, -10, 1), 2.0) << f;
  }
  e2e::cleanup(r);
}

// Equal limits would give a window of no height, which ends the program:
// each view refuses them, keeps its limits and draws on.
TEST(FrequencyViews, EqualLimitsAreRefused) {
  struct Case {
    const char* what;
    std::string keys, dut;
    const char* kept_lo;  // the label of the lower limit, drawn again
  } cases[] = {
      {"phase", " mfpel2<Enter>2<Enter> <Shot after>x", "gain=1", "-10.0"},
      {"group delay", " mfpgl2<Enter>2<Enter> <Shot after>x", "gain=1", "0.0"},
      {"impedance magnitude", " " + kStereo + "mfpi10<Enter>l5<Enter>5<Enter><Enter><Enter> <Shot after>x",
       "zload=6,0.5,40,3,0.5;rseries=10", "1.0"},
      {"impedance phase", " " + kStereo + "mfpi10<Enter>l<Enter><Enter>3<Enter>3<Enter> <Shot after>x",
       "zload=6,0.5,40,3,0.5;rseries=10", "-10.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = e2e::run(c.keys + kQuit, model(c.dut));
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_c("rescal_err2"), 0);
    EXPECT_EQ(r.count_g(kLimitsEqual), 1) << r.dump();
    EXPECT_GE(r.count_g(c.kept_lo), 2);  // before and after the refused entry
    e2e::cleanup(r);
  }
}

// The loop in stereo gives A = B: every |Z| is far above 1e10 ohms, so the
// top of the magnitude window keeps the frequency plot's limit; with that at
// 1 V the window would be 1 .. 1 ohm, of no height. It is widened to a
// decade, 1 .. 10, and the view draws.
TEST(FrequencyViews, ImpedanceWindowOfNoHeightIsWidened) {
  Result r = e2e::run(" " + kStereo + "sl<Enter><Enter>1e-4<Enter>1<Enter>n<Enter>n<Enter><Esc>mfpi<Enter><Shot ez>x" +
                      kQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_c("rescal_err2"), 0);
  EXPECT_EQ(r.count_g("mag Z \u03a9"), 1);
  // The magnitude graph's end values on the right: 1.0 at the bottom, 10.0 at the top.
  int right_1 = 0, right_10 = 0;
  for (const std::string& l : r.trace) {
    int x, y, n;
    if (std::sscanf(l.c_str(), "G %d %d %n", &x, &y, &n) < 2 || x < 14000 || y < 8192) continue;
    right_1 += l.substr(n) == "1.0";
    right_10 += l.substr(n) == "10.0";
  }
  EXPECT_EQ(right_1, 1) << r.dump();
  EXPECT_EQ(right_10, 1) << r.dump();
  e2e::cleanup(r);
}

// The staircases of both channels in stereo, B first, each in its own curve
// colour; on a gain device the level of every band is the gain times the
// flat loop's.
TEST(FrequencyViews, ThirdOctaveStaircases) {
  Result st = e2e::run(" " + kStereo + "mfp<Shot before>o<Shot oc>" + kQuit, model("lp=2000,0.707"));
  ASSERT_EQ(st.status, 0) << st.dump();
  pc::Image before = st.shot("before"), oc = st.shot("oc");
  Box b = e2e::frame(oc, e2e::kWhite);
  // After the two measured curves (colours 1 and 2) come 3 for B and 4 for A.
  e2e::Curve cb = e2e::pixels(oc, pc::kStdColors[3], b), ca = e2e::pixels(oc, pc::kStdColors[4], b);
  EXPECT_EQ(e2e::pixels(before, pc::kStdColors[3], b).n + e2e::pixels(before, pc::kStdColors[4], b).n, 0);
  ASSERT_GT(cb.n, 100);
  ASSERT_GT(ca.n, 100);
  EXPECT_EQ(cb.outside + ca.outside, 0);
  // B is the stimulus itself, flat; A the lowpass, far below it at the top.
  int x = b.x1 - (b.x1 - b.x0) / 20;
  double yb = e2e::mean_row(oc, pc::kStdColors[3], b, x, x), ya = e2e::mean_row(oc, pc::kStdColors[4], b, x, x);
  EXPECT_GT(ya - yb, (b.y1 - b.y0) / 5.0);

  auto level = [](const Result& r) {
    pc::Image img = r.shot("oc");
    Box f = e2e::frame(img, e2e::kWhite);
    int x = f.x1 - (f.x1 - f.x0) / 4;
    return std::pair{e2e::mean_row(img, e2e::kGreen, f, x, x), f};
  };
  Result loop = e2e::run(" mfpo<Shot oc>" + kQuit), half = e2e::run(" mfpo<Shot oc>" + kQuit, model("gain=0.5"));
  ASSERT_EQ(loop.status, 0) << loop.dump();
  ASSERT_EQ(half.status, 0) << half.dump();
  auto [y1, f] = level(loop);
  auto [y2, f2] = level(half);
  ASSERT_GT(y1, 0);
  EXPECT_NEAR(y2 - y1, (f.y1 - f.y0) * std::log10(2.0) / 5.0, 1.5);  // 1e-4 .. 10 V: five decades
  e2e::cleanup(st);
  e2e::cleanup(loop);
  e2e::cleanup(half);
}

// One staircase outside stereo: channel B alone in mode B, the ratio in A in
// the ratio modes. Freq_rsp drew one curve (colour 1), so the staircase takes
// colour 2 and nothing comes in colour 3.
TEST(FrequencyViews, ThirdOctaveOneStaircaseOutsideStereo) {
  for (const char* mode : {"b", "r", "t"}) {
    SCOPED_TRACE(mode);
    Result r = e2e::run(std::string(" ad") + mode + "<Esc>mfpo<Shot oc>" + kQuit, model("lp=2000,0.707"));
    ASSERT_EQ(r.status, 0) << r.dump();
    pc::Image oc = r.shot("oc");
    Box b = e2e::frame(oc, e2e::kWhite);
    e2e::Curve st = e2e::pixels(oc, pc::kStdColors[2], b);
    EXPECT_GT(st.n, 100);
    EXPECT_EQ(st.outside, 0);
    EXPECT_EQ(e2e::pixels(oc, pc::kStdColors[3], b).n, 0);
    e2e::cleanup(r);
  }
}

}  // namespace
