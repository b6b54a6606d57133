// Tone, I_modulation, Distortion and Noise_flr in the real program: the
// refusals and messages through the trace, the distortion screen's curves
// inside their plot boxes, and the device model's harmonics on screen.
#include <cmath>
#include <sstream>
#include <string>

#include "e2e/plot_pixels.h"
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"

namespace {

using e2e::Box;
using e2e::Result;

const std::string kFmax20 = " aq20<Enter>m";  // the notice's key, fmax 20 kHz (df 78.125 Hz), MEASURE

e2e::Options model(const std::string& dut) {
  e2e::Options o;
  o.env["TYRAX_ADC"] = "model";
  o.env["TYRAX_DUT"] = dut;
  return o;
}

// The frame of a plot inside the region x0..x1, y0..y1 of the screen: rows
// and columns the foreground crosses for most of the region.
Box frame_in(const pc::Image& img, int x0, int y0, int x1, int y1) {
  Box b;
  b.y0 = -1;
  for (int y = y0; y <= y1; ++y) {
    int n = 0;
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) == e2e::kWhite;
    if (n > (x1 - x0) / 2) {
      if (b.y0 < 0) b.y0 = y;
      b.y1 = y;
    }
  }
  if (b.y0 < 0) return Box{};
  b.x0 = -1;
  for (int x = x0; x <= x1; ++x) {
    int n = 0;
    for (int y = b.y0; y <= b.y1; ++y) n += img.at(x, y) == e2e::kWhite;
    if (n > (b.y1 - b.y0) * 8 / 10) {
      if (b.x0 < 0) b.x0 = x;
      b.x1 = x;
    }
  }
  return b;
}

int count_in(const pc::Image& img, pc::Rgb c, const Box& b) {
  int n = 0;
  for (int y = b.y0; y <= b.y1; ++y)
    for (int x = b.x0; x <= b.x1; ++x) n += img.at(x, y) == c;
  return n;
}

int count_all(const pc::Image& img, pc::Rgb c) { return count_in(img, c, Box{0, img.width - 1, 0, img.height - 1}); }

// Refused at 50 Hz with the line that names df, asked again, measured at
// 1000 Hz: one spectrum curve drawn, its peak near the top of the volts axis.
TEST(ToneRun, RefusedThenMeasured) {
  Result r = e2e::run(kFmax20 + "t50<Enter> 1000<Enter><Shot tone><Esc>q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" ERROR: Tone frequency must be greater than  78.1     Hz."), 1) << r.dump();
  EXPECT_EQ(r.count_g(" Enter tone frequency in Hz"), 2);
  pc::Image img = r.shot("tone");
  Box b = e2e::frame(img, e2e::kWhite);
  e2e::Curve k = e2e::pixels(img, e2e::kBlue, b);
  ASSERT_GT(k.n, 0);
  EXPECT_EQ(k.outside, 0);
  // 5 V on the log axis 1e-4 .. 10 V lies 0.3 of a decade below the top.
  EXPECT_LT(k.ys.front(), b.y0 + (b.y1 - b.y0) / 10) << k.ys.front();
  e2e::cleanup(r);
}

// I_modulation: an 11 V first tone is refused; with 10 V the second is
// offered 0 and a 1 V entry refused against 0.
TEST(IModulationRun, AmplitudeLimits) {
  Result r = e2e::run(kFmax20 + "i<Enter>11<Enter> 10<Enter><Enter>1<Enter> 0<Enter><Esc>q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" ERROR: amplitude must be less than  10.0     volts."), 1) << r.dump();
  EXPECT_EQ(r.count_g(" ERROR: amplitude must be less than  0.00     volts."), 1) << r.dump();
  EXPECT_EQ(r.count_g(" ...PLEASE WAIT"), 1);
  e2e::cleanup(r);
}

// Stereo and the ratio modes have no one channel to analyse.
TEST(DistortionRun, RefusedInStereo) {
  Result r = e2e::run(" adsmd <Esc>q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" ERROR: Illegal a/d mode for distortion"), 1) << r.dump();
  EXPECT_EQ(r.count_g("Describing function"), 0);
  e2e::cleanup(r);
}

// Both sweeps on the model's polynomial: the legend, the three plots, every
// curve pixel inside a plot box; at 8 kHz of 20 kHz the 3rd harmonic lies
// above Nyquist and the level plot gets no 3rd-harmonic point.
TEST(DistortionRun, SweepsDrawnInsideTheirBoxes) {
  struct Case {
    const char* freq;
    const char* shown;
    bool third;
  } cases[] = {{"1000", "Frequency: 1016 Hz", true}, {"8000", "Frequency: 7969 Hz", false}};
  for (const Case& c : cases) {
    Result r = e2e::run(kFmax20 + "d<Idle 40><Shot legend>" + c.freq + "<Enter><Idle 40>0<Enter><Shot dist>x<Esc>q",
                        model("poly=0.01,0.001"));
    EXPECT_EQ(r.status, 0) << r.dump();
    for (const char* t : {"primary", "THD+N", "2d harm", "3d harm", "distortion", "Describing function",
                          "frequency (Hz)", "Volts in", "% Dist", "level", "out/in", c.shown})
      EXPECT_GE(r.count_g(t), 1) << t << "\n" << r.dump();
    EXPECT_EQ(r.count_g(" freq (0 to stop)"), 2);

    pc::Image legend = r.shot("legend");
    for (int i = 1; i <= 4; ++i) EXPECT_GT(count_all(legend, pc::kStdColors[i]), 20) << "legend colour " << i;

    pc::Image img = r.shot("dist");
    Box lower = frame_in(img, 0, img.height / 2, img.width - 1, img.height - 20);
    Box left = frame_in(img, 0, 20, img.width / 2 - 1, img.height / 2);
    Box right = frame_in(img, img.width / 2, 20, img.width - 1, img.height / 2);
    for (const Box& b : {lower, left, right}) ASSERT_GT(b.x1 - b.x0, 100) << r.dump();
    EXPECT_LT(left.x1, right.x0);
    EXPECT_LT(left.y1, lower.y0);
    // Colours 1..4: primary, THD+N, 2nd, 3rd harmonic. All inside the boxes
    // (the legend has gone under the gain plot); a symbol on an edge, clamped
    // there, is centred on it and reaches out by its half size.
    auto grown = [](Box b) { return Box{b.x0 - 5, b.x1 + 5, b.y0 - 5, b.y1 + 5}; };
    for (int i = 1; i <= 4; ++i) {
      pc::Rgb col = pc::kStdColors[i];
      int in = count_in(img, col, grown(lower)) + count_in(img, col, grown(left)) + count_in(img, col, grown(right));
      EXPECT_EQ(count_all(img, col), in) << "colour " << i << " outside the plots";
      EXPECT_GT(count_in(img, col, lower), 0) << "colour " << i;
    }
    EXPECT_GT(count_in(img, pc::kStdColors[1], right), 20);  // the gain curve
    EXPECT_GT(count_in(img, pc::kStdColors[2], left), 20);   // THD+N against level
    EXPECT_GT(count_in(img, pc::kStdColors[3], left), 20);   // 2nd harmonic
    EXPECT_EQ(count_in(img, pc::kStdColors[4], left) > 0, c.third) << c.freq;
    // At the full 5 V (the right edge) the polynomial's harmonics relative to
    // the fundamental A + 3 a3 A^3/4: 2nd a2 A/2 = 2.28 %, 3rd a3 A^2/4 = 0.571 %,
    // on the log axis of 5 decades from 100 % down.
    auto row = [&](double pct) { return left.y0 + std::log10(100.0 / pct) / 5.0 * (left.y1 - left.y0); };
    const double A = 5.0 * 32767 / 32768, a1 = A + 0.75 * 0.001 * A * A * A;
    Box edge{left.x1 - 5, left.x1 + 5, left.y0 - 5, left.y1 + 5};
    EXPECT_NEAR(e2e::mean_row(img, pc::kStdColors[3], edge, edge.x0, edge.x1), row(100 * 0.01 * A * A / 2 / a1), 3.0);
    if (c.third) {
      EXPECT_NEAR(e2e::mean_row(img, pc::kStdColors[4], edge, edge.x0, edge.x1),
                  row(100 * 0.001 * A * A * A / 4 / a1), 3.0);
    }
    e2e::cleanup(r);
  }
}

// The numbers at the two ends of an axis: the two texts before its label
// (the frequency axis) or after it (the level axis), at its first drawing.
std::string axis_ends(const Result& r, const std::string& label, bool before) {
  std::vector<std::string> g = r.gtexts();
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (g[i] != label) continue;
    if (before && i >= 2) return g[i - 2] + " " + g[i - 1];
    if (!before && i + 2 < g.size()) return g[i + 1] + " " + g[i + 2];
  }
  return "<none>";
}

// The level axis runs from max(yl, 0.001) to |volt|, the frequency axis
// from the sweep's first bin to fhi; each is widened (twice, half again its
// start) only when its end is not above its start.
TEST(DistortionRun, AxesEndWhereTheSweepsEnd) {
  struct Case {
    const char* setup;
    const char* levels;
    const char* freqs;
  } cases[] = {
      {"", "0.001 5.0", "78.125 2.0E+04"},
      {"sl<Enter><Enter>4<Enter>8<Enter>nn<Esc>", "4.0 5.0", "78.125 2.0E+04"},
      {"sl<Enter><Enter>4<Enter>8<Enter>nn<Esc>av3<Enter><Esc>", "4.0 8.0", "78.125 2.0E+04"},
      {"sl<Enter><Enter>5<Enter>8<Enter>nn<Esc>", "5.0 10.0", "78.125 2.0E+04"},
      {"sl10000<Enter>12000<Enter><Enter><Enter>nn<Esc>", "0.001 5.0", "1.0E+04 1.2E+04"},
      {"sl10040<Enter>10060<Enter><Enter><Enter>nn<Esc>", "0.001 5.0", "1.0E+04 1.5E+04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    Result r = e2e::run(" aq20<Enter>" + std::string(c.setup) + "md<Idle 40>1000<Enter><Idle 40>0<Enter>x<Esc>q",
                        model("poly=0.01,0.001"));
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(axis_ends(r, "% Dist", false), c.levels) << r.dump();
    EXPECT_EQ(axis_ends(r, "frequency (Hz)", true), c.freqs);
    e2e::cleanup(r);
  }
}

// The "Frequency:" text stands on a row of its own above the level plot: clear
// of the status header's third line (continuous mode shown there) and of the
// plot label. Rows are the header's line pitch apart. The next frequency is
// asked in the text colour, not in that of the last curve.
TEST(DistortionRun, FrequencyTextOnARowOfItsOwn) {
  Result r = e2e::run(" aq20<Enter>cmlA label<Enter>d<Idle 40>1000<Enter><Idle 40><Shot ask>0<Enter>x<Esc>q",
                      model("poly=0.01,0.001"));
  EXPECT_EQ(r.status, 0) << r.dump();
  auto row = [&](const std::string& text) {
    int y = -1;
    for (const std::string& l : r.trace) {
      std::istringstream in(l);
      std::string g, rest;
      int x, yy;
      if (in >> g >> x >> yy && g == "G" && std::getline(in, rest) && rest == " " + text) y = yy;
    }
    return y;
  };
  int y1 = row(" voltage: 5.00    ; a/d mode: A mono; FFT length:   512");
  int y2 = row(" averages:    20; delay:  0.00     ms; noise type: Chirp");
  int cont = row(" CONTINUOUS MODE"), label = row("A label"), freq = row("Frequency: 1016 Hz");
  ASSERT_TRUE(y1 > 0 && y2 > 0 && cont > 0 && label > 0 && freq > 0) << r.dump();
  int pitch = y1 - y2;
  EXPECT_GE(cont - freq, pitch) << freq;
  // The view's name with the date and the time, where the frequency page has
  // its own name block (upper-right corner), one line apart.
  auto at = [&](const std::string& text) {
    for (std::size_t i = 0; i < r.trace.size(); ++i) {
      std::istringstream in(r.trace[i]);
      std::string g, rest;
      int x, y;
      if (in >> g >> x >> y && g == "G" && std::getline(in, rest) && rest == " " + text) return i;
    }
    return r.trace.size();
  };
  std::size_t tyrax = at("Tyrax"), name = at("distortion");
  ASSERT_LT(tyrax, r.trace.size());
  ASSERT_LT(name + 2, r.trace.size()) << r.dump();
  std::string xy = r.trace[tyrax].substr(0, r.trace[tyrax].size() - 5);  // "G x y "
  EXPECT_EQ(r.trace[name], xy + "distortion");
  EXPECT_EQ(r.trace[name + 1], r.trace[tyrax + 1]);  // the date
  EXPECT_EQ(r.trace[name + 2], r.trace[tyrax + 2]);  // the time
  EXPECT_GE(freq - label, pitch) << freq;

  pc::Image img = r.shot("ask");
  Box bar{0, img.width - 1, img.height - 32, img.height - 1};  // the two menu lines
  EXPECT_GT(count_in(img, e2e::kWhite, bar), 50);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(count_in(img, pc::kStdColors[i], bar), 0) << "colour " << i;
  e2e::cleanup(r);
}

// The gain plot takes the legend's place on every display, also where every
// colour draws in the one colour and the background cannot draw over it:
// after the level sweep the corner where the legend's symbols and names
// stood (two character widths in, its first rows) is empty.
TEST(DistortionRun, LegendGoneUnderTheGainPlot) {
  for (const char* esi : {"vga", "herc"}) {
    e2e::Options o = model("poly=0.01,0.001");
    o.esi = esi;
    Result r = e2e::run(kFmax20 + "d<Idle 40><Shot legend>1000<Enter><Idle 40>0<Enter><Shot dist>x<Esc>q", o);
    EXPECT_EQ(r.status, 0) << r.dump();
    pc::Image legend = r.shot("legend"), img = r.shot("dist");
    const pc::Rgb black{0, 0, 0};
    // The legend's corner: the upper-right quarter's top rows, from a few
    // pixels inside its left edge (the gain plot's frame) to the middle.
    int w = img.width, h = img.height;
    auto lit = [&](const pc::Image& im, int x0, int x1, int y0, int y1) {
      int n = 0;
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += !(im.at(x, y) == black);
      return n;
    };
    Box right = frame_in(img, w / 2, h / 20, w - 1, h / 2);
    ASSERT_GT(right.x1 - right.x0, 100) << esi;
    int x0 = right.x0 + 4, x1 = (right.x0 + right.x1) / 2, y0 = right.y0 + 3, y1 = right.y0 + (right.y1 - right.y0) / 4;
    EXPECT_GT(lit(legend, x0, x1, y0, y1), 50) << esi << ": the legend is there first";
    EXPECT_EQ(lit(img, x0, x1, y0, y1), 0) << esi;
    e2e::cleanup(r);
  }
}

// Esc during the frequency sweep ends the command at once with the frequency
// frame back; no level question is asked.
TEST(DistortionRun, EscEndsTheSweep) {
  Result r = e2e::run(" md<Idle 3><Esc><Shot back><Esc>q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" freq (0 to stop)"), 0);
  EXPECT_GE(r.count_g("frequency (kHz)"), 2);  // the start-up frame and the one drawn again
  e2e::cleanup(r);
}

// A level-sweep frequency is taken to the nearest bin that carries
// harmonics: above the last one below Nyquist, or at and below 0 Hz.
TEST(DistortionRun, EnteredFrequencyTakenToABin) {
  Result r = e2e::run(" md<Idle 40>1e30<Enter><Idle 40>-5<Enter><Idle 40>0<Enter>x<Esc>q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g("Frequency:24902 Hz"), 1) << r.dump();  // bin 255 of 97.66 Hz
  EXPECT_EQ(r.count_g("Frequency:   98 Hz"), 1) << r.dump();  // bin 1
  e2e::cleanup(r);
}

// The loop records silence: after some passes the DONE line; Esc ends with
// nothing; a key before the first pass gives the warning.
TEST(NoiseFloorRun, EndsOfThePasses) {
  struct Case {
    const char* keys;
    const char* line;  // the one message expected, or nullptr
  } cases[] = {
      {"<Idle 5>x ", " DONE - Noise floor is lower than plot boundary."},
      {"<Idle 5><Esc>", nullptr},
      {"x ", " WARNING: number of passes is zero. No data will be displayed."},
  };
  const char* all[] = {" DONE - Noise floor is lower than plot boundary.",
                       " WARNING: number of passes is zero. No data will be displayed."};
  for (const Case& c : cases) {
    Result r = e2e::run(std::string(" mn") + c.keys + "<Esc>q");
    EXPECT_EQ(r.status, 0) << r.dump();
    for (const char* m : all) EXPECT_EQ(r.count_g(m), c.line && std::string(m) == c.line ? 1 : 0) << c.keys << m;
    EXPECT_EQ(r.count_g_containing("Number of passes used"), 0);
    if (std::string(c.keys) != "x ") {
      EXPECT_EQ(r.count_g(" Average number:    5 Hit any key to stop or <ESC> to quit"), 1);
    }
    e2e::cleanup(r);
  }
}

// The model's noise is drawn over the measured response, below it, with the
// number of passes.
TEST(NoiseFloorRun, ModelNoiseDrawn) {
  Result r = e2e::run(" mf mn<Idle 12>x<Shot floor> <Esc>q", model("noise=0.01"));
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(" Number of passes used to calculate the noise floor = 12"), 1) << r.dump();
  pc::Image img = r.shot("floor");
  Box b = e2e::frame(img, e2e::kWhite);
  e2e::Curve resp = e2e::pixels(img, e2e::kBlue, b), floor = e2e::pixels(img, e2e::kGreen, b);
  ASSERT_GT(floor.n, 100);
  EXPECT_EQ(floor.outside, 0);
  EXPECT_GT(floor.ys.front(), resp.ys.back());  // the whole floor under the response
  e2e::cleanup(r);
}

}  // namespace
