// The real tyxsweep on the device model and the loop, against the formulas:
// a polynomial's harmonics (alone and behind a lowpass), a lowpass's
// response, a delay's impulse, the noise's signal-to-noise ratio; the loop's
// one-sample response. Then the files as other readers see them, the summary,
// the progress line, and the runs that must leave nothing behind: bad
// options, a break, a back end that takes no record, a file that cannot be
// written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "daq/backend.h"
#include "pc/video.h"
#include "run_tyxsweep.h"
#include "support.h"
#include "tyxconv/picture_reader.h"
#include "tyxsweep/picture.h"
#include "tyxsweep/run.h"

namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;

using sweeptest::model;
using sweeptest::Ran;
using sweeptest::tyxsweep;

struct Row {
  double f, db, deg;
};
std::vector<Row> frd(const fs::path& p) {
  std::vector<Row> r;
  for (const std::string& l : support::read_lines(p)) {
    if (!l.empty() && l[0] == '*') continue;
    Row x;
    if (std::sscanf(l.c_str(), "%lf %lf %lf", &x.f, &x.db, &x.deg) == 3) r.push_back(x);
    else ADD_FAILURE() << p << ": not a row: " << l;
  }
  return r;
}

// The summary's line that starts with key, after the key.
std::string summary(const Ran& r, const std::string& key) {
  for (const std::string& l : support::lines_of(r.out))
    if (l.rfind(key + ": ", 0) == 0) return l.substr(key.size() + 2);
  ADD_FAILURE() << "no " << key << " in\n" << r.out;
  return "";
}

double db(double v) { return 20 * std::log10(v); }
double deg_diff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }
cd lowpass(double f, double f0, double q) {
  double x = f / f0;
  return 1.0 / cd(1 - x * x, x / q);
}

// The files a run with OUT = name makes.
std::vector<std::string> outputs(const std::string& name, int k = 5) {
  std::vector<std::string> v{name + ".ir.wav", name + ".frd", name + ".csv", name + ".png"};
  for (int i = 2; i <= k; ++i) v.push_back(name + ".h" + std::to_string(i) + ".frd");
  return v;
}

// y = x + a2 x^2 + a3 x^3 at A volts: H2 = a2 A/2, H3 = a3 A^2/4 relative to
// the fundamental (amplitude ratios) within 0.1 dB from 100 Hz to 5 kHz;
// behind a lowpass each carries |H(k f)/H(f)| and the phase of H(k f) on
// top of the identities' -90 and 180 degrees.
// The CSV's header and rows, without the run's marks ('#' lines, which
// numpy's readers skip as comments).
std::vector<std::string> csv_lines(const fs::path& p) {
  std::vector<std::string> out;
  for (const std::string& l : support::read_lines(p))
    if (l.rfind("#", 0) != 0) out.push_back(l);
  return out;
}

TEST(TyxsweepModel, PolynomialHarmonicsAloneAndBehindALowpass) {
  support::ScratchDir dir("tyxsweep");
  struct Case {
    std::string dut;
    double level, a2, a3;
    bool lp;
  } cases[] = {
      {"poly=0.01,0.001", 1, 0.01, 0.001, false},
      {"poly=0.02,0.002", 2, 0.02, 0.002, false},
      {"poly=0.01,0.001;lp=2000,0.707", 1, 0.01, 0.001, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dut + " at " + std::to_string(c.level) + " V");
    char lv[32];
    std::snprintf(lv, sizeof lv, "%g", c.level);
    Ran r = tyxsweep(dir.path(), model(c.dut), std::string("--level ") + lv + " m");
    ASSERT_EQ(r.status, 0) << r.err;
    const double want[2] = {c.a2 * c.level / 2, c.a3 * c.level * c.level / 4};
    const double phase[2] = {-90, 180};
    for (int k = 2; k <= 3; ++k) {
      int n = 0;
      for (const Row& row : frd(dir / ("m.h" + std::to_string(k) + ".frd"))) {
        EXPECT_LE(k * row.f, 20000 * (1 + 1e-9)) << "a row beyond the sweep";
        if (row.f < 100 || row.f > 5000) continue;
        ++n;
        cd h = c.lp ? lowpass(k * row.f, 2000, 0.707) / lowpass(row.f, 2000, 0.707) : cd(1);
        cd hk = c.lp ? lowpass(k * row.f, 2000, 0.707) : cd(1);
        ASSERT_NEAR(row.db, db(want[k - 2] * std::abs(h)), 0.1) << "H" << k << " at " << row.f << " Hz";
        ASSERT_LT(deg_diff(row.deg, phase[k - 2] + std::arg(hk) * 180 / M_PI), 2.0) << "H" << k << " at " << row.f;
      }
      EXPECT_GT(n, 200);
    }
  }
}

// Every harmonic within 0.5 dB of the formula from --from up, its last grid
// point (k f at f2) included: the fades no longer scale H2 .. HK at the
// band's ends. H1 carries the 3/4 a3 A^3 term, the harmonics the lowpass's
// |H(k f)/H(f)|. The model squares and cubes its samples, so that at 48 kHz
// H3 of 8 kHz and up folds back onto H2's curve near the top: the
// polynomial with both terms is checked up to 5 kHz there, and over the
// whole band at 96 kHz. The CSV's THD at the bottom is the formula's too.
TEST(TyxsweepModel, HarmonicsFromTheBottomOfTheSweepToItsTop) {
  support::ScratchDir dir("tyxsweep");
  struct Case {
    std::string dut, args;
    double level, a2, a3;
    bool lp;
    double top;  // the highest excitation frequency checked, Hz
  } cases[] = {
      {"poly=0.01,0.001;lp=2000,0.707", "--level 2 --seconds 4 --harmonics 3", 2, 0.01, 0.001, true, 5000},
      {"poly=0.01,0.001;lp=2000,0.707", "--harmonics 3", 1, 0.01, 0.001, true, 5000},
      // a short sweep, 2.9 cycles of L at 20 Hz: H2's response, 26 dB above
      // H3's, reaches into H3's window at the bottom
      {"poly=0.01,0.001", "--seconds 1 --harmonics 3", 1, 0.01, 0.001, false, 5000},
      {"poly=0.01,0.001", "--seconds 0.75", 1, 0.01, 0.001, false, 5000},
      {"poly=0.01,0", "", 1, 0.01, 0, false, 20000},
      {"poly=0,0.001", "--harmonics 3", 1, 0, 0.001, false, 20000},
      {"poly=0.02,0.002", "--level 2 --rate 96000 --to 20000 --harmonics 3", 2, 0.02, 0.002, false, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dut + " " + c.args);
    Ran r = tyxsweep(dir.path(), model(c.dut), c.args + " m");
    ASSERT_EQ(r.status, 0) << r.err;
    const double h1 = 1 + 0.75 * c.a3 * c.level * c.level;
    const double base[2] = {c.a2 * c.level / 2 / h1, c.a3 * c.level * c.level / 4 / h1};
    auto want = [&](int k, double f) {
      double h = c.lp ? std::abs(lowpass(k * f, 2000, 0.707) / lowpass(f, 2000, 0.707)) : 1.0;
      return base[k - 2] * h;
    };
    for (int k = 2; k <= 3; ++k) {
      if (base[k - 2] == 0) continue;
      std::vector<Row> rows = frd(dir / ("m.h" + std::to_string(k) + ".frd"));
      ASSERT_GT(rows.size(), 300u);
      EXPECT_EQ(rows.front().f, 20);
      int below100 = 0;
      for (const Row& row : rows) {
        if (row.f > c.top) continue;
        below100 += row.f < 100;
        ASSERT_NEAR(row.db, db(want(k, row.f)), 0.5) << "H" << k << " at " << row.f << " Hz";
      }
      EXPECT_EQ(below100, 112);  // log2(5) octaves of 48
      const Row& last = rows.back();
      EXPECT_GT(k * last.f, 20000 / std::exp2(1.0 / 48));
      EXPECT_NEAR(last.db, db(want(k, last.f)), 0.5) << "H" << k << "'s last grid point, " << last.f << " Hz";
    }
    // THD at the bottom rows, from the CSV's last column
    std::vector<std::string> csv = csv_lines(dir / "m.csv");
    ASSERT_GT(csv.size(), 10u);
    for (std::size_t i = 1; i <= 5; ++i) {
      double f = 0;
      ASSERT_EQ(std::sscanf(csv[i].c_str(), "%lf,", &f), 1);
      double thd = std::stod(csv[i].substr(csv[i].rfind(',') + 1));
      double w = 100 * std::hypot(want(2, f), want(3, f));
      EXPECT_NEAR(thd, w, 0.06 * w) << "THD at " << f << " Hz";
    }
  }
}

// H of a second-order lowpass in OUT.frd within 0.05 dB and 0.5 degrees
// from 50 Hz to 15 kHz; a delay of 1 ms puts the impulse response's peak at
// sample 48 of 48 kHz (and its phase at -360 f tau).
TEST(TyxsweepModel, LowpassResponseAndDelayedImpulse) {
  support::ScratchDir dir("tyxsweep");
  Ran r = tyxsweep(dir.path(), model("lp=2000,0.707"), "lp");
  ASSERT_EQ(r.status, 0) << r.err;
  int n = 0;
  for (const Row& row : frd(dir / "lp.frd")) {
    if (row.f < 50 || row.f > 15000) continue;
    ++n;
    cd h = lowpass(row.f, 2000, 0.707);
    ASSERT_NEAR(row.db, db(std::abs(h)), 0.05) << row.f << " Hz";
    ASSERT_LT(deg_diff(row.deg, std::arg(h) * 180 / M_PI), 0.5) << row.f << " Hz";
  }
  EXPECT_EQ(n, 395);  // 48 to the octave over log2(300) octaves

  Ran d = tyxsweep(dir.path(), model("delay=1"), "dl");
  ASSERT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(summary(d, "IR peak"), "1.000 ms (sample 48)");
  std::istringstream in(support::shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxsweep/read_outputs.py wav '" +
                                       (dir / "dl.ir.wav").string() + "'"));
  int rate = 0, ch = 0, frames = 0, at = -1, cue = -1;
  std::string dtype;
  double peak = 0, other = 1;
  in >> rate >> dtype >> ch >> frames >> at >> peak >> other >> cue;
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(dtype, "float32");
  EXPECT_EQ(ch, 1);
  // From halfway to H2's advance (L ln 2/2 = 4816 samples) before the
  // latency of 48 to 0.5 s after it.
  EXPECT_EQ(cue, 4816 - 48);
  EXPECT_EQ(frames, cue + 48 + 24000);
  EXPECT_NEAR(at - cue, 48, 1);
  for (const Row& row : frd(dir / "dl.frd"))
    if (row.f >= 50 && row.f <= 15000) {
      ASSERT_NEAR(row.db, 0, 0.01) << row.f;
      ASSERT_LT(deg_diff(row.deg, -360 * row.f * 0.001), 0.5) << row.f;
    }
}

// A device's latency is found first and the windows placed around it: H1
// flat to 0.05 dB with the phase of the delay, and the peak at the latency,
// for every latency the record holds (2 s with the default 0.5 s tail:
// 25439 samples after the sweep, less half the tail, 279.9 ms). Beyond
// that: status 1 naming the latency and the --tail that holds it, nothing
// written (0.6 s: a record of 2^18 samples, 156511 after the sweep, room for
// latencies up to 2.96 s); with that tail the measurement is right.
TEST(TyxsweepModel, LatencyFoundAndHeld) {
  support::ScratchDir dir("tyxsweep");
  auto check = [&](const Ran& r, double ms) {
    ASSERT_EQ(r.status, 0) << r.err;
    char peak[64];
    std::snprintf(peak, sizeof peak, "%.3f ms (sample %d)", ms, static_cast<int>(std::lround(ms * 48)));
    EXPECT_EQ(summary(r, "IR peak"), peak);
    int n = 0;
    for (const Row& row : frd(dir / "lat.frd")) {
      ++n;
      ASSERT_NEAR(row.db, 0, 0.05) << row.f << " Hz at " << ms << " ms";
      ASSERT_LT(deg_diff(row.deg, -360 * row.f * ms / 1000), 0.05) << row.f << " Hz at " << ms << " ms";
    }
    EXPECT_EQ(n, 479);
  };
  for (double ms : {1.0, 100.0, 250.0, 279.0}) {
    SCOPED_TRACE(ms);
    char dut[32];
    std::snprintf(dut, sizeof dut, "delay=%g", ms);
    check(tyxsweep(dir.path(), model(dut), "lat"), ms);
  }
  struct Beyond {
    double ms;
    const char* tail;
  } beyond[] = {{300, "0.6"}, {375, "0.6"}, {450, "0.6"}, {600, "0.6"}};
  for (const Beyond& b : beyond) {
    SCOPED_TRACE(b.ms);
    char dut[32];
    std::snprintf(dut, sizeof dut, "delay=%g", b.ms);
    Ran r = tyxsweep(dir.path(), model(dut), "far");
    EXPECT_EQ(r.status, 1);
    char line[200];
    std::snprintf(line, sizeof line,
                  "tyxsweep: the response's latency, %.1f ms, is more than the record holds (279.9 ms with --tail "
                  "0.5): measure with --tail %s or more\n",
                  b.ms, b.tail);
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    for (const std::string& f : outputs("far")) EXPECT_FALSE(fs::exists(dir / f)) << f;
    check(tyxsweep(dir.path(), model(dut), std::string("--tail ") + b.tail + " lat"), b.ms);
  }
}

// OUT.ir.wav is the response OUT.frd is made from: its spectrum, with time 0
// at its cue point (read by a RIFF reader of the test's own), is the FRD's
// within 0.01 dB and 0.05 degrees at every row; the summary gives the same
// sample. Before 0 it holds what the FRD's window holds there (an advance
// of 0.5 ms, by itself or against channel B), after a long latency the
// zeros from 0 to its window.
TEST(TyxsweepFiles, TheImpulseResponseIsTheFrdsOwn) {
  support::ScratchDir dir("tyxsweep");
  struct Case {
    std::string dut, args;
    int peak;  // the largest sample, from time 0
  } cases[] = {
      {"lp=2000,0.707", "", 4},
      {"delay=-0.5", "", -24},
      {"delay=-0.5", "--ref b", -24},
      {"poly=0.01,0.001;lp=2000,0.707", "--rate 44100 --level 2", 4},
      {"delay=300", "--tail 0.6", 14400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dut + " " + c.args);
    Ran r = tyxsweep(dir.path(), model(c.dut), c.args + " w");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string py = "/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxsweep/read_outputs.py ";
    std::istringstream in(support::shell(py + "wav '" + (dir / "w.ir.wav").string() + "'"));
    int rate = 0, ch = 0, frames = 0, at = -1, cue = -1;
    std::string dtype;
    double peak = 0, other = 1;
    in >> rate >> dtype >> ch >> frames >> at >> peak >> other >> cue;
    ASSERT_GE(cue, 0);
    EXPECT_EQ(at - cue, c.peak);
    char said[96];
    std::snprintf(said, sizeof said, "%d samples, time 0 at sample %d (its cue point)", frames, cue);
    EXPECT_EQ(summary(r, "w.ir.wav").rfind(said, 0), 0u) << summary(r, "w.ir.wav");
    std::istringstream sp(
        support::shell(py + "wavfrd '" + (dir / "w.ir.wav").string() + "' '" + (dir / "w.frd").string() + "'"));
    int rows = 0;
    double ddb = 1, ddeg = 1;
    sp >> rows >> ddb >> ddeg;
    EXPECT_GT(rows, 400);
    EXPECT_LT(ddb, 0.01);
    EXPECT_LT(ddeg, 0.05);
  }
}

// The matched filter's ratio: the response's energy over the noise's power
// per sample, 10 log10(A^2/2 T rate / v^2) for a wire; 3 dB more for each
// doubling of the sweep.
TEST(TyxsweepModel, SignalToNoiseFromTheTail) {
  support::ScratchDir dir("tyxsweep");
  std::vector<double> snr;
  for (const char* s : {"1", "2", "4"}) {
    SCOPED_TRACE(std::string(s) + " s");
    Ran r = tyxsweep(dir.path(), model("noise=0.001;seed=5"), std::string("--seconds ") + s + " n");
    ASSERT_EQ(r.status, 0) << r.err;
    // "sweep: 20 Hz to 20000 Hz in T s at ..."
    double t = 0;
    ASSERT_EQ(std::sscanf(summary(r, "sweep").c_str(), "20 Hz to 20000 Hz in %lf s", &t), 1);
    double got = 0, v = 0;
    ASSERT_EQ(std::sscanf(summary(r, "SNR").c_str(), "%lf dB (noise %lf V RMS", &got, &v), 2);
    EXPECT_NEAR(v, 0.001, 0.00003);
    EXPECT_NEAR(got, 10 * std::log10(0.5 * t * 48000 / (0.001 * 0.001)), 1.0);
    snr.push_back(got);
  }
  EXPECT_NEAR(snr[1] - snr[0], 3.0, 0.5);
  EXPECT_NEAR(snr[2] - snr[1], 3.0, 0.5);
}

// The loop: the impulse response is one sample at 0 (the WAV's cue point),
// no harmonic above -120 dB, THD nil; the same through channel B and over
// channel B.
TEST(TyxsweepLoop, OneSampleAtZeroAndNoHarmonics) {
  support::ScratchDir dir("tyxsweep");
  for (const char* args : {"lo", "--channel b lo", "--ref b lo", "--harmonics 9 --seconds 4 lo"}) {
    SCOPED_TRACE(args);
    Ran r = tyxsweep(dir.path(), {{"TYRAX_ADC", "loop"}}, args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream in(support::shell("/usr/bin/python3 " TYRAX_SOURCE_DIR
                                         "/tests/tyxsweep/read_outputs.py wav '" + (dir / "lo.ir.wav").string() + "'"));
    int rate = 0, ch = 0, frames = 0, at = -1, cue = -1;
    std::string dtype;
    double peak = 0, other = 1;
    in >> rate >> dtype >> ch >> frames >> at >> peak >> other >> cue;
    EXPECT_GT(cue, 0);
    EXPECT_EQ(at, cue);
    EXPECT_NEAR(peak, 1.0, 1e-6);
    EXPECT_LT(other, 1e-6);
    int k = std::string(args).find("--harmonics 9") != std::string::npos ? 9 : 5;
    for (int i = 2; i <= k; ++i)
      for (const Row& row : frd(dir / ("lo.h" + std::to_string(i) + ".frd"))) ASSERT_LT(row.db, -120) << row.f;
    for (const Row& row : frd(dir / "lo.frd")) {
      ASSERT_NEAR(row.db, 0, 1e-4) << row.f;
      ASSERT_LT(std::fabs(row.deg), 1e-3) << row.f;
    }
    EXPECT_EQ(summary(r, "IR peak"), "0.000 ms (sample 0)");
    EXPECT_EQ(summary(r, "SNR"), "no noise in the tail");
  }
}

// The files as other readers see them: the CSV through Python's csv module
// (its THD the root sum of its own harmonic columns, nan cells above f2/k)
// and numpy.loadtxt, the picture's size and curves, the FRD comment lines,
// the summary.
TEST(TyxsweepFiles, CsvPictureAndSummary) {
  support::ScratchDir dir("tyxsweep");
  Ran r = tyxsweep(dir.path(), model("poly=0.01,0.001"), "--harmonics 4 d");
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& f : outputs("d", 4)) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_FALSE(fs::exists(dir / "d.h5.frd"));
  std::istringstream in(support::shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxsweep/read_outputs.py csv '" +
                                       (dir / "d.csv").string() + "'"));
  int cols = 0, rows = 0;
  std::string header;
  in >> cols >> rows >> header;
  EXPECT_EQ(cols, 7);
  EXPECT_EQ(rows, 479);  // 48 to the octave from 20 Hz to 20 kHz
  EXPECT_EQ(header, "frequency_hz,h1_db,h1_deg,h2_db,h3_db,h4_db,thd_percent");
  std::vector<int> empty(cols);
  for (int& e : empty) in >> e;
  // k f above 20 kHz: 479 - 431 rows for H2 (the grid's 10 kHz and up), and so on
  EXPECT_EQ(empty[0] + empty[1] + empty[2], 0);
  EXPECT_EQ(empty[3], 479 - 431);
  EXPECT_GT(empty[4], empty[3]);
  EXPECT_GT(empty[5], empty[4]);
  EXPECT_EQ(empty[6], empty[3]);
  double worst = 1;
  in >> worst;
  EXPECT_LT(worst, 1e-3);
  int lrows = 0, lcols = 0, nans = 0;
  in >> lrows >> lcols >> nans;
  EXPECT_EQ(lrows, 479);
  EXPECT_EQ(lcols, 7);
  EXPECT_EQ(nans, empty[3] + empty[4] + empty[5] + empty[6]);

  pc::Image img;
  std::string err;
  ASSERT_TRUE(pc::read_png((dir / "d.png").string(), img, &err)) << err;
  EXPECT_EQ(img.width, 1200);
  EXPECT_EQ(img.height, 800);
  // H1 .. H4 in the light theme's first four colours (anti-aliased: near them).
  const pc::Rgb colours[] = {{0x1f, 0x77, 0xb4}, {0xd6, 0x27, 0x28}, {0x2c, 0xa0, 0x2c}, {0xff, 0x7f, 0x0e}};
  for (int k = 1; k <= 4; ++k) {
    const pc::Rgb c = colours[k - 1];
    int n = 0;
    for (const pc::Rgb& p : img.px) n += std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) < 40;
    EXPECT_GT(n, 300) << "the curve of H" << k;
  }

  std::vector<std::string> lines = support::read_lines(dir / "d.h2.frd");
  ASSERT_GT(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("* run: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines.back(), "* end of run: " + lines[0].substr(7));
  EXPECT_EQ(lines[1], "* tyxsweep: d");
  EXPECT_EQ(lines[2], "* back end: model; channel A over the stimulus");
  EXPECT_EQ(lines[5], "* harmonic H2 at 2 f; excitation frequency f (Hz), magnitude relative to H1 at f (dB), "
                      "phase of H2 (degrees)");
  // 0.5 % of 1 kHz: a2 A/2 and a3 A^2/4 root-summed
  double thd = 0;
  ASSERT_EQ(std::sscanf(summary(r, "THD at 1 kHz").c_str(), "%lf %%", &thd), 1);
  EXPECT_NEAR(thd, 100 * std::hypot(0.005, 0.00025) / 1.00075, 0.002);
  EXPECT_EQ(summary(r, "sweep"), "20 Hz to 20000 Hz in 2.000 s at 48000 Hz, 1 V peak, after 0.201 s fading in from 10 Hz");
  EXPECT_EQ(summary(r, "d.ir.wav"), "28816 samples, time 0 at sample 4816 (its cue point), 0.500 s kept after 0.000 ms");
  // 1.011 V against the model's 10 V: 20 log10(0.1011) = -19.90 dBFS
  EXPECT_EQ(summary(r, "level"), "channel A peaks at 1.011 V (0.10 dBV, -19.90 dBFS)");
}

// A band under an octave: the default K cut to what it holds (H2 and H3
// from 5 kHz, none from 15 kHz) and said so, the files of that K and no
// more; --seconds 0.5 plays 0.5 s from f1 to f2.
TEST(TyxsweepFiles, TheDefaultHarmonicsCutToANarrowBand) {
  support::ScratchDir dir("tyxsweep");
  Ran r = tyxsweep(dir.path(), model("poly=0.01,0.001"), "--from 5000 n");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(summary(r, "harmonics"), "H2 to H3, not the default H2 to H5: the band holds no more");
  for (const std::string& f : outputs("n", 3)) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_FALSE(fs::exists(dir / "n.h4.frd"));
  EXPECT_EQ(support::read_lines(dir / "n.csv")[0], "frequency_hz,h1_db,h1_deg,h2_db,h3_db,thd_percent");
  // (below 8 kHz, where the model's H3 folds back onto H2's curve)
  for (const Row& row : frd(dir / "n.h2.frd"))
    if (row.f < 8000) {
      ASSERT_NEAR(row.db, db(0.005 / 1.00075), 0.1) << row.f;
    }

  Ran none = tyxsweep(dir.path(), {}, "--from 15000 --seconds 0.5 o");
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(summary(none, "harmonics"), "none, not the default H2 to H5: the band holds no harmonic");
  EXPECT_EQ(summary(none, "THD at 1 kHz"), "none (no harmonic measured)");
  EXPECT_EQ(summary(none, "sweep").rfind("15000 Hz to 20000 Hz in 0.500 s at 48000 Hz", 0), 0u) << none.out;
  for (const std::string& f : outputs("o", 1)) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_FALSE(fs::exists(dir / "o.h2.frd"));
  std::vector<std::string> csv = csv_lines(dir / "o.csv");
  EXPECT_EQ(csv[0], "frequency_hz,h1_db,h1_deg,thd_percent");
  EXPECT_EQ(csv[1], "15000.0000,0.0000,0.0000,nan");

  Ran asked = tyxsweep(dir.path(), {}, "--harmonics 5 --from 5000 n");
  EXPECT_EQ(asked.status, 2);
  EXPECT_EQ(asked.err, "tyxsweep: --harmonics: harmonic 5 of 5000 Hz is not below --to (20000 Hz)\n");
}

// The picture in the other forms: an SVG (dark, in percent, with a title)
// in place of the PNG, its run marked after the declaration and after the
// root, the same bytes on a second run but for the marks, rendered by
// rsvg-convert without a word; a PDF that pdftoppm renders without a word
// (its cross-reference table still right after the mark put in), its text
// found by pdftotext, marked at both ends.
TEST(TyxsweepFiles, PictureAsSvgAndPdf) {
  support::ScratchDir dir("tyxsweep");
  const std::string args = "--seconds 0.5 --harmonics 3 --plot svg --percent --theme dark --title 'a sweep' ";
  ASSERT_EQ(tyxsweep(dir.path(), model("poly=0.01,0.001"), args + "d").status, 0);
  ASSERT_EQ(tyxsweep(dir.path(), model("poly=0.01,0.001"), args + "e").status, 0);
  EXPECT_FALSE(fs::exists(dir / "d.png"));
  std::vector<std::string> d = support::read_lines(dir / "d.svg"), e = support::read_lines(dir / "e.svg");
  ASSERT_GT(d.size(), 10u);
  ASSERT_EQ(d[1].rfind("<!-- run: ", 0), 0u) << d[1];
  EXPECT_EQ(d.back(), "<!-- end of run: " + d[1].substr(10));
  EXPECT_NE(d[1], e[1]);
  d.erase(d.begin() + 1), e.erase(e.begin() + 1), d.pop_back(), e.pop_back();
  // (--title gives both the same title, which would else name OUT.)
  EXPECT_TRUE(d == e) << "the same data drawn differently";
  pictures::Svg svg = pictures::read_svg(dir / "d.svg");
  EXPECT_EQ(svg.frames.size(), 3u);
  for (const char* t : {"a sweep", "fundamental H1 (dB)", "harmonics and THD (% of H1)", "phase of H1 (degrees)", "0 dB"})
    EXPECT_TRUE(svg.has_text(t, "#e8e8e8")) << t;
  EXPECT_EQ(support::shell("rsvg-convert '" + (dir / "d.svg").string() + "' -o '" + (dir / "r.png").string() + "' 2>&1"), "");

  ASSERT_EQ(tyxsweep(dir.path(), model("poly=0.01,0.001"), "--seconds 0.5 --plot pdf p").status, 0);
  EXPECT_FALSE(fs::exists(dir / "p.png"));
  const std::string pdf = support::slurp(dir / "p.pdf");
  const std::size_t mark = pdf.find("\n%run: ");
  ASSERT_NE(mark, std::string::npos);
  const std::string id = pdf.substr(mark + 7, pdf.find('\n', mark + 1) - mark - 7);
  EXPECT_EQ(pdf.substr(pdf.size() - id.size() - 14), "%end of run: " + id + "\n");
  EXPECT_EQ(support::shell("pdftoppm -png -r 36 -singlefile '" + (dir / "p.pdf").string() + "' '" + (dir / "q").string() +
                           "' 2>&1"),
            "");
  EXPECT_TRUE(fs::exists(dir / "q.png"));
  const std::string text = support::shell("pdftotext '" + (dir / "p.pdf").string() + "' - 2>&1");
  EXPECT_NE(text.find("harmonics and THD (dB re H1)"), std::string::npos) << text;
}

// A sweep over a second says how far it has got on standard error; a
// shorter one says nothing there; --help gives the usage.
TEST(TyxsweepFiles, ProgressLineForLongSweeps) {
  support::ScratchDir dir("tyxsweep");
  Ran longer = tyxsweep(dir.path(), {}, "p");
  ASSERT_EQ(longer.status, 0);
  EXPECT_EQ(longer.err, "tyxsweep: 2.00 s sweep, 0.53 s tail: measuring... processing... writing... done\n");
  Ran shorter = tyxsweep(dir.path(), {}, "--seconds 0.5 p");
  ASSERT_EQ(shorter.status, 0);
  EXPECT_EQ(shorter.err, "");
  // --help: the usage, nothing measured
  Ran help = tyxsweep(dir.path(), {}, "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: tyxsweep [--from HZ] [--to HZ]", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
}

// Every refusal: one line naming the option, status 2, no file written, an
// earlier set of outputs as it was.
TEST(TyxsweepRefusals, BadInputWritesNothing) {
  support::ScratchDir dir("tyxsweep");
  ASSERT_EQ(tyxsweep(dir.path(), {}, "old").status, 0);
  std::map<std::string, std::string> before;
  for (const std::string& f : outputs("old")) before[f] = support::slurp(dir / f);
  struct Case {
    std::map<std::string, std::string> env;
    std::string args, line;
  } cases[] = {
      {{}, "--from 30000 old", "tyxsweep: --from: 30000 Hz is not below --to (20000 Hz)"},
      {{}, "--to 30000 old", "tyxsweep: --to: 30000 Hz is above 0.45 of the rate (21600 Hz)"},
      {{}, "--rate 48000.5 old", "tyxsweep: --rate: wants a whole number of Hz from 1000 to 768000, not 48000.5"},
      {{}, "--level 12 old", "tyxsweep: --level: 12 V is above the back end's full scale (10 V)"},
      {{}, "--harmonics 12 old", "tyxsweep: --harmonics: wants a whole number from 2 to 9, not 12"},
      {{}, "--harmonics 9 --from 3000 old", "tyxsweep: --harmonics: harmonic 9 of 3000 Hz is not below --to (20000 Hz)"},
      {{}, "--seconds two old", "tyxsweep: --seconds: not a number: two"},
      {{}, "--from 0x10 old", "tyxsweep: --from: not a number: 0x10"},
      {{}, "--tail 21 old",
       "tyxsweep: --tail: a sweep of 2.20069 s and a tail of 21 s need 1113633 samples, more than 1048576"},
      {{}, "--tail old", "tyxsweep: --tail: not a number: old"},
      {{}, "--verbose old", "tyxsweep: --verbose: unknown option (see tyxsweep --help)"},
      {{}, "", "tyxsweep: OUT: missing (the name the output files start with)"},
      {{}, "old new", "tyxsweep: OUT: one name only, not old and new"},
      {{{"TYRAX_ADC", "card"}}, "old", "tyxsweep: TYRAX_ADC must be loop, model or jack, not card"},
      {model("lp=2000"), "old", "tyxsweep: TYRAX_DUT: lp=2000: wants lp=f0,Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Ran r = tyxsweep(dir.path(), c.env, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.line + "\n");
    EXPECT_EQ(r.out, "");
    for (const auto& [f, bytes] : before) EXPECT_EQ(support::slurp(dir / f), bytes) << f;
    EXPECT_FALSE(fs::exists(dir / "new.frd"));
  }
}

// Ctrl-C after the take and during the processing (the test seam raises
// SIGINT right there): status 130, one line, none of the files, an earlier
// set as it was.
TEST(TyxsweepRefusals, ABreakLeavesNoOutput) {
  support::ScratchDir dir("tyxsweep");
  ASSERT_EQ(tyxsweep(dir.path(), {}, "--seconds 0.5 b").status, 0);
  std::map<std::string, std::string> before;
  for (const std::string& f : outputs("b")) before[f] = support::slurp(dir / f);
  struct Case {
    const char *at, *progress;
  } cases[] = {{"take", "measuring..."}, {"analysis", "measuring... processing..."}};
  for (const auto& [at, progress] : cases) {
    SCOPED_TRACE(at);
    Ran r = tyxsweep(dir.path(), {{"TYRAX_ADC", "model"}, {"TYXSWEEP_TEST_BREAK", at}}, "b");
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(r.err, std::string("tyxsweep: 2.00 s sweep, 0.53 s tail: ") + progress +
                         "\ntyxsweep: interrupted; nothing written\n");
    EXPECT_EQ(r.out, "");
    for (const auto& [f, bytes] : before) EXPECT_EQ(support::slurp(dir / f), bytes) << f;
    Ran fresh = tyxsweep(dir.path(), {{"TYXSWEEP_TEST_BREAK", at}}, "--seconds 0.5 c");
    EXPECT_EQ(fresh.status, 130);
    for (const std::string& f : outputs("c")) EXPECT_FALSE(fs::exists(dir / f)) << f;
  }
}

// A back end that takes no record: status 1 with its reason; a file that
// cannot be written: status 1 naming it. Neither leaves a file.
class NoTake : public AcqBackend {
 public:
  void start(std::int16_t& ierr) override { ierr = 0; }
  void play_record(int, int, const std::int16_t*, float*, float*, int, std::int16_t& ierr, int) override {
    ierr = kAcqFailed;
  }
  void play_record_once(const float*, int, double, float*, float*, std::int16_t& ierr) override {
    ierr = kAcqFailed;
  }
  std::string once_error() override { return "the card has gone"; }
};

TEST(TyxsweepRefusals, ABackEndOrAFileThatFails) {
  support::ScratchDir dir("tyxsweep");
  dir.enter();
  NoTake none;
  const char* argv[] = {"tyxsweep", "--seconds", "0.5", "gone"};
  testing::internal::CaptureStderr();
  int st = tyxsweep_main(4, argv, &none);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(st, 1);
  EXPECT_EQ(err, "tyxsweep: the back end took no record: the card has gone\n");
  for (const std::string& f : outputs("gone")) EXPECT_FALSE(fs::exists(dir / f)) << f;

  Ran r = tyxsweep(dir.path(), {}, "--seconds 0.5 nowhere/x");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("tyxsweep: nowhere/x.ir.wav: not written (", 0), 0u) << r.err;
  EXPECT_FALSE(fs::exists(dir / "nowhere"));
}

// A full disk at the k-th file of the set (TYRAX_SAVE_FAULT_AT): status 1
// naming that file, and every OUT.* file the earlier set's bytes, those
// before it in the order of writing as well; no temporary left beside them.
TEST(TyxsweepRefusals, AFaultAtAnyFileLeavesTheEarlierSet) {
  support::ScratchDir dir("tyxsweep");
  ASSERT_EQ(tyxsweep(dir.path(), {}, "--seconds 0.5 set").status, 0);
  std::map<std::string, std::string> before;
  for (const std::string& f : outputs("set")) before[f] = support::slurp(dir / f);
  // The order the files are written in; the new set is the device model's,
  // so that every one of its files differs from the earlier one's.
  const char* order[] = {"set.ir.wav", "set.frd", "set.h2.frd", "set.h3.frd", "set.h4.frd",
                         "set.h5.frd", "set.csv",  "set.png"};
  for (int k : {1, 2, 5, 7, 8}) {
    SCOPED_TRACE("the fault at file " + std::to_string(k));
    std::map<std::string, std::string> env = model("poly=0.01,0.001");
    env["TYRAX_SAVE_FAULT"] = "28";
    env["TYRAX_SAVE_FAULT_AT"] = std::to_string(k);
    Ran r = tyxsweep(dir.path(), env, "--seconds 0.5 set");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("tyxsweep: ") + order[k - 1] + ": not written (No space left on device)\n");
    EXPECT_EQ(r.out, "");
    for (const auto& [f, bytes] : before) EXPECT_TRUE(support::slurp(dir / f) == bytes) << f << " changed";
    for (const auto& e : fs::directory_iterator(dir.path())) {
      std::string n = e.path().filename().string();
      EXPECT_TRUE(before.count(n) || n == "sweep.out" || n == "sweep.err") << "left behind: " << n;
    }
  }
  // A fault beyond the set's eight files: all of them written, all new.
  std::map<std::string, std::string> env = model("poly=0.01,0.001");
  env["TYRAX_SAVE_FAULT"] = "28";
  env["TYRAX_SAVE_FAULT_AT"] = "9";
  Ran whole = tyxsweep(dir.path(), env, "--seconds 0.5 set");
  ASSERT_EQ(whole.status, 0) << whole.err;
  for (const auto& [f, bytes] : before) EXPECT_TRUE(support::slurp(dir / f) != bytes) << f << " not written";
}

// The README's examples of tyxsweep, the loop's and the model's (plain and gated), run as
// printed from a checkout's top (build/ beside them) and leave every file
// their OUT names; the JACK example is there as TYRAX_ADC=jack tyxsweep.
TEST(TyxsweepReadme, ExamplesRunAsPrintedAndLeaveTheirFiles) {
  std::string text = support::slurp(fs::path(TYRAX_SOURCE_DIR) / "README.md");
  std::size_t at = text.find("\n## tyxsweep\n");
  ASSERT_NE(at, std::string::npos);
  std::string section = text.substr(at, text.find("\n## ", at + 1) - at);
  std::vector<std::string> blocks;
  std::istringstream in(section);
  std::string line, block, fence;
  bool inside = false;
  for (; std::getline(in, line);) {
    if (!inside && line.rfind("```", 0) == 0) {
      inside = true;
      fence = line;
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
      if (fence == "```sh") blocks.push_back(block);
      else if (block.rfind("TYRAX_ADC=jack", 0) == 0) {
        EXPECT_NE(block.find("build/tyxsweep"), std::string::npos);
      }
    } else if (inside) {
      block += line + "\n";
    }
  }
  ASSERT_EQ(blocks.size(), 3u) << "a loop, a model and a gated model example";
  EXPECT_NE(blocks[1].find("TYRAX_ADC=model"), std::string::npos);
  EXPECT_NE(blocks[2].find("--gate"), std::string::npos);
  for (const std::string& b : blocks) {
    SCOPED_TRACE(b);
    support::ScratchDir dir("tyxsweep_readme");
    fs::create_directory_symlink(fs::path(TYXSWEEP_BIN).parent_path(), dir / "build");
    support::write_file(dir / "example.sh", b);
    std::string cmd = "cd '" + dir.path().string() + "' && env -i PATH=/usr/bin:/bin sh -e example.sh >out.txt 2>&1";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << support::slurp(dir / "out.txt");
    // OUT is the command's last word.
    std::string words = b;
    while (!words.empty() && std::isspace(static_cast<unsigned char>(words.back()))) words.pop_back();
    std::string out = words.substr(words.find_last_of(" \n") + 1);
    int k = b.find("--harmonics 3") != std::string::npos ? 3 : 5;
    for (const std::string& f : outputs(out, k)) EXPECT_TRUE(fs::exists(dir / f)) << f;
  }
}

}  // namespace
