// The engine against the formulas: the device model's transfer function
// through the delay finder, the coherence of a channel pair under known
// noise, delays found to the sample, the analyser's bands for pink and
// white noise, and the log mode's merged windows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "daq/backend.h"
#include "live_support.h"

namespace {

using namespace live_test;
using cd = std::complex<double>;

// A music-like signal of the test's own: noise through a slow low pass and
// two resonances (a spectrum tens of dB from flat), its loudness moving as
// phrases do; never periodic.
Source music(std::uint64_t seed) {
  struct State {
    std::mt19937_64 rng;
    std::normal_distribution<double> g{0.0, 1.0};
    double lp = 0, r1a = 0, r1b = 0, r2a = 0, r2b = 0;
    long long t = 0;
  };
  auto s = std::make_shared<State>();
  s->rng.seed(seed);
  // Two resonators (200 Hz, Q 5; 3 kHz, Q 3) at 48 kHz by their poles.
  auto coef = [](double f, double q, double& a1, double& a2) {
    const double r = std::exp(-std::numbers::pi * f / q / 48000.0);
    a1 = 2 * r * std::cos(2 * std::numbers::pi * f / 48000.0);
    a2 = -r * r;
  };
  double p1, p2, q1, q2;
  coef(200, 5, p1, p2);
  coef(3000, 3, q1, q2);
  return [s, p1, p2, q1, q2](float* out, int n) {
    for (int i = 0; i < n; ++i, ++s->t) {
      const double w = s->g(s->rng);
      s->lp += 0.05 * (w - s->lp);
      const double y1 = w * 0.05 + p1 * s->r1a + p2 * s->r1b;
      s->r1b = s->r1a, s->r1a = y1;
      const double y2 = w * 0.2 + q1 * s->r2a + q2 * s->r2b;
      s->r2b = s->r2a, s->r2a = y2;
      const double env = 0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.7 * s->t / 48000.0);
      out[i] = static_cast<float>(0.3 * env * (s->lp + y1 + 0.3 * y2 + 0.1 * w));
    }
  };
}

std::string ms_text(double samples) {
  char b[40];
  std::snprintf(b, sizeof b, "%.17g", samples * 1000.0 / 48000.0);
  return b;
}

TEST(LiveTransfer, LowPassThroughTheDelayFinderMatchesTheFormula) {
  struct Case {
    int fft;
    bool pink;  // else the music-like signal with the generator off
  } cases[] = {{1 << 14, true}, {1 << 16, true}, {1 << 14, false}, {1 << 16, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.fft) + (k.pink ? " pink" : " music"));
    DeviceModel m = model("lp=2000,0.707;delay=" + ms_text(480));
    LiveConfig c;
    c.fft = k.fft;
    c.avg = LiveAvg::kFifo;
    c.avg_n = 16;
    c.delay = LiveDelay::kAuto;
    GenConfig g;
    g.period = k.fft;
    g.level = 0.5;
    const Source src = k.pink ? generator(g) : music(7);
    LiveFrame f = stream(m, c, src, k.fft == (1 << 14) ? 3.0 : 6.0);
    ASSERT_FALSE(f.freq_hz.empty());
    // The finder applied: the frames are aligned by the delay it found;
    // what is left of the model's 480 samples stays in the phase.
    EXPECT_EQ(f.delay_applied, f.delay_samples);
    EXPECT_GE(f.delay_applied, 480);
    EXPECT_LE(f.delay_applied, 490);
    const double rest = 480 - f.delay_applied;
    double worst_db = 0, worst_deg = 0, worst_f = 0;
    for (std::size_t i = 0; i < f.freq_hz.size(); ++i) {
      const double fr = f.freq_hz[i];
      if (fr < 50 || fr > 15000) continue;
      const cd h = lowpass(fr, 2000, 0.707) * std::polar(1.0, -2 * std::numbers::pi * fr * rest / 48000.0);
      const double ddb = f.h_db[i] - 20 * std::log10(std::abs(h));
      double ddeg = f.h_deg[i] - std::arg(h) * 180 / std::numbers::pi;
      ddeg = std::remainder(ddeg, 360.0);
      if (std::fabs(ddb) > worst_db) worst_f = fr;
      worst_db = std::max(worst_db, std::fabs(ddb));
      worst_deg = std::max(worst_deg, std::fabs(ddeg));
    }
    EXPECT_LT(worst_db, 0.05) << worst_f << " Hz";
    EXPECT_LT(worst_deg, 0.5);
  }
}

// A load on the stream: B/A is the divider Z/(R + Z), with A as the
// reference. The divider moves fast near the resonance: the Hann window's
// neighbouring bins there, with phases that change from frame to frame,
// want more frames than the low pass does.
TEST(LiveTransfer, ALoadsDividerOnTheStream) {
  DeviceModel m = model("zload=6,0.5,40,3,0.5;rseries=10");
  LiveConfig c;
  c.fft = 1 << 16;
  c.ref = 'a';
  c.avg = LiveAvg::kFifo;
  c.avg_n = 96;
  GenConfig g;
  g.period = c.fft;
  LiveFrame f = stream(m, c, generator(g), 6.0);
  EXPECT_EQ(f.delay_samples, 0);
  for (std::size_t i = 0; i < f.freq_hz.size(); ++i) {
    const double fr = f.freq_hz[i];
    if (fr < 20 || fr > 15000) continue;
    const double w = 2 * std::numbers::pi * fr, res = 6.0 * 3 / 0.5;
    const cd z = cd(6.0, w * 0.5e-3) + res / cd(1.0, 3 * (fr / 40 - 40 / fr));
    const cd d = z / (10.0 + z);
    ASSERT_NEAR(f.h_db[i], 20 * std::log10(std::abs(d)), 0.05) << fr;
    ASSERT_NEAR(std::remainder(f.h_deg[i] - std::arg(d) * 180 / std::numbers::pi, 360), 0, 0.5) << fr;
  }
}

TEST(LiveCoherence, NoiseOnBothChannelsMatchesTheClosedForm) {
  // White noise of S = 1 V^2 per sample, N2 = 0.5^2 on the measured channel
  // (A) and N1 = 0.6^2 on the reference (B).
  const double s = 1.0, n1 = 0.36, n2 = 0.25;
  DeviceModel m = model("lp=2000,0.707;noiseab=0.5,0.6;seed=3");
  LiveConfig c;
  c.fft = 1 << 14;
  c.avg = LiveAvg::kFifo;
  c.avg_n = 512;
  GenConfig g;
  g.kind = GenConfig::kWhite;
  g.level = 1.0;
  g.period = c.fft;
  LiveFrame f = stream(m, c, generator(g), 24.0);
  ASSERT_GE(f.averages, 64);
  auto closed = [&](double fr) {
    const double h2 = std::norm(lowpass(fr, 2000, 0.707));
    return h2 * s * s / ((s + n1) * (h2 * s + n2));
  };
  double sum_m = 0, sum_c = 0;
  int bins = 0;
  // Third octaves over the band where the closed form lies in 0.2 .. 0.95.
  for (int band = -10; band <= 12; ++band) {
    const double fm = 1000.0 * std::pow(2.0, band / 3.0);
    double bm = 0, bc = 0;
    int nb = 0;
    for (std::size_t i = 0; i < f.freq_hz.size(); ++i) {
      const double fr = f.freq_hz[i];
      if (fr < fm * std::pow(2.0, -1.0 / 6) || fr >= fm * std::pow(2.0, 1.0 / 6)) continue;
      const double gc = closed(fr);
      if (gc < 0.2 || gc > 0.95) continue;
      bm += f.coherence[i], bc += gc, ++nb;
    }
    if (nb < 4) continue;
    EXPECT_NEAR(bm / nb, bc / nb, 0.03) << fm << " Hz";
    sum_m += bm, sum_c += bc, bins += nb;
  }
  ASSERT_GT(bins, 1000);
  EXPECT_NEAR(sum_m / bins, sum_c / bins, 0.02);
}

TEST(LiveDelay, FoundToTheSampleOnTheModelAndTheLoop) {
  const long delays[] = {0, 1, 137, 4800, 30000, -1, -137, -4800, -30000, -32000};
  int runs = 0;
  for (long d : delays)
    for (int seed = 1; seed <= 10; ++seed)
      for (bool noisy : {false, true}) {
        // noisy: noise on the measured channel as strong as the signal (0 dB).
        SCOPED_TRACE(std::to_string(d) + " samples, seed " + std::to_string(seed) + (noisy ? ", 0 dB SNR" : ""));
        const std::string noise = noisy ? ";noiseab=0.1,0" : ";noiseab=0.001,0.001";
        DeviceModel m = model("delay=" + ms_text(static_cast<double>(d)) + noise + ";seed=" + std::to_string(seed));
        LiveConfig c;
        c.fft = 1 << 16;
        c.avg = LiveAvg::kFifo;
        c.avg_n = 4;
        GenConfig g;
        g.kind = GenConfig::kWhite;
        g.level = 0.1;
        g.period = c.fft;
        g.seed = static_cast<std::uint64_t>(seed) + 100;
        LiveFrame f = stream(m, c, generator(g), 2.3);
        if (noisy) EXPECT_LE(std::labs(f.delay_samples - d), 1);
        else EXPECT_EQ(f.delay_samples, d);
        EXPECT_NEAR(f.delay_ms, f.delay_samples / 48.0, 1e-9);
        ++runs;
      }
  EXPECT_EQ(runs, 200);
  // The loop: the output on both inputs, and either as the reference.
  for (char ref : {'a', 'b'}) {
    LiveConfig c;
    c.fft = 1 << 12;
    c.ref = ref;
    GenConfig g;
    g.period = c.fft;
    LiveFrame f = stream(simulated_loop(), c, generator(g), 0.5);
    EXPECT_EQ(f.delay_samples, 0);
    EXPECT_NEAR(f.h_db[100], 0.0, 1e-4);
  }
}

TEST(LiveDelay, TheReferenceSwappedShowsTheDelayNegative) {
  DeviceModel m = model("delay=" + ms_text(4800));
  LiveConfig c;
  c.fft = 1 << 14;
  c.ref = 'a';
  GenConfig g;
  g.period = c.fft;
  LiveFrame f = stream(m, c, generator(g), 1.5);
  EXPECT_EQ(f.delay_samples, -4800);
  EXPECT_DOUBLE_EQ(f.delay_ms, -100.0);
}

TEST(LiveRta, PinkIsFlatAndWhiteRisesThreeDecibelsAnOctave) {
  for (bool pink : {true, false}) {
    SCOPED_TRACE(pink ? "pink" : "white");
    LiveConfig c;
    c.fft = 1 << 16;
    c.avg = LiveAvg::kFifo;
    c.avg_n = 64;
    GenConfig g;
    g.kind = pink ? GenConfig::kPink : GenConfig::kWhite;
    g.period = c.fft;
    LiveFrame f = stream(simulated_loop(), c, generator(g), 6.0);
    const std::vector<double>& hz = f.b.rta_hz;
    const std::vector<double>& db = f.b.rta_db;
    ASSERT_EQ(hz.size(), 31u);  // 20 Hz .. 20 kHz
    EXPECT_NEAR(hz.front(), 19.95, 0.01);
    EXPECT_NEAR(hz.back(), 19953, 1);
    // Each band's level against the 1 kHz band's: 0 for pink, 10 log10 of
    // the bandwidth ratio for white.
    std::size_t k = 0;
    while (std::fabs(hz[k] - 1000) > 1) ++k;
    for (std::size_t i = 0; i < hz.size(); ++i) {
      const double want = pink ? 0.0 : 10 * std::log10(hz[i] / hz[k]);
      EXPECT_NEAR(db[i] - db[k], want, 0.5) << hz[i] << " Hz";
    }
    // The level: the share of the generator's 0.1 V RMS between the bands'
    // outer edges (its bins' powers go as 1/k or 1), against 0 dBFS of 10 V peak.
    double ms = 0;
    for (double v : db) ms += std::pow(10.0, v / 10);
    const double lo = hz.front() * std::pow(10.0, -0.05), hi = hz.back() * std::pow(10.0, 0.05);
    const double df = 48000.0 / c.fft;
    double in = 0, all = 0;
    for (int k = 1; k <= c.fft / 2; ++k) {
      const double p = pink ? 1.0 / k : 1.0;
      all += p;
      if (k * df >= lo && k * df < hi) in += p;
    }
    EXPECT_NEAR(10 * std::log10(ms), 20 * std::log10(0.1 / (10 / std::sqrt(2.0))) + 10 * std::log10(in / all), 0.1);
  }
}

TEST(LiveLog, MergedWindowsGiveFortyEightPointsAnOctaveOnTheFormula) {
  DeviceModel m = model("lp=2000,0.707");
  LiveConfig c;
  c.fft = 1 << 12;
  c.log = true;
  c.avg = LiveAvg::kFifo;
  c.avg_n = 8;
  GenConfig g;
  g.period = 1 << 17;  // a period the longest window holds
  LiveFrame f = stream(m, c, generator(g), 6.0);
  ASSERT_GT(f.freq_hz.size(), 400u);
  EXPECT_NEAR(std::log2(f.freq_hz[1] / f.freq_hz[0]), 1.0 / 48, 1e-9);
  for (std::size_t i = 0; i < f.freq_hz.size(); ++i) {
    const double fr = f.freq_hz[i];
    if (fr < 30 || fr > 15000) continue;
    const cd h = lowpass(fr, 2000, 0.707);
    EXPECT_NEAR(f.h_db[i], 20 * std::log10(std::abs(h)), 0.05) << fr;
    EXPECT_GT(f.coherence[i], 0.99) << fr;
  }
}

}  // namespace

namespace {

// Each window keeps a tone's power: its third octave reads the tone's level
// (0.1 V RMS against a 10 V peak full scale), and the loop's H is 1.
TEST(LiveWindows, EachKeepsATonesPowerAndTheLoopFlat) {
  for (LiveWindow w : {LiveWindow::kHann, LiveWindow::kBlackmanHarris, LiveWindow::kFlatTop}) {
    SCOPED_TRACE(static_cast<int>(w));
    LiveConfig c;
    c.fft = 1 << 14;
    c.window = w;
    GenConfig g;
    g.kind = GenConfig::kSine;
    g.hz = 997;
    g.level = 0.1;
    LiveFrame f = live_test::stream(simulated_loop(), c, live_test::generator(g), 1.0);
    std::size_t k = 0;
    while (std::fabs(f.a.rta_hz[k] - 1000) > 1) ++k;
    EXPECT_NEAR(f.a.rta_db[k], 20 * std::log10(0.1 / (10 / std::sqrt(2.0))), 0.05);
    EXPECT_LT(f.a.rta_db[k - 2], f.a.rta_db[k] - 60);
    const std::size_t bin = static_cast<std::size_t>(std::lround(997 / (48000.0 / c.fft))) - 1;
    EXPECT_NEAR(f.h_db[bin], 0.0, 1e-4);
    EXPECT_NEAR(f.coherence[bin], 1.0, 1e-6);
    // The analyser on the FFT's bins: together they hold the tone's power.
    c.rta = 0;
    LiveFrame b = live_test::stream(simulated_loop(), c, live_test::generator(g), 1.0);
    ASSERT_EQ(b.b.rta_hz.size(), static_cast<std::size_t>(c.fft / 2));
    EXPECT_DOUBLE_EQ(b.b.rta_hz[0], 48000.0 / c.fft);
    double ms = 0;
    for (double v : b.b.rta_db) ms += std::pow(10.0, v / 10);
    EXPECT_NEAR(10 * std::log10(ms), 20 * std::log10(0.1 / (10 / std::sqrt(2.0))), 0.05);
  }
}

}  // namespace

namespace {

// The averaging depth each frame states: off 1; a FIFO its frames up to N;
// exponential the time constant in frames, 1/alpha with alpha = 1 - e^(-hop/(rate T)).
TEST(LiveAveraging, TheDepthEachFrameStates) {
  struct Case {
    LiveAvg avg;
    double t;
    int n;
    std::vector<int> want;  // frames 0, 1, ...
  } cases[] = {
      {LiveAvg::kOff, 0, 0, {1, 1, 1, 1}},
      {LiveAvg::kFifo, 0, 3, {1, 2, 3, 3, 3}},
      // 4096 at 48 kHz: a hop of 2000; T = 0.5 s: 1/alpha = 12.5, said 13.
      {LiveAvg::kExp, 0.5, 0, {1, 2, 3}},
  };
  for (const Case& k : cases) {
    LiveConfig c;
    c.fft = 4096;
    c.avg = k.avg;
    c.avg_s = k.t;
    c.avg_n = std::max(1, k.n);
    GenConfig g;
    g.period = c.fft;
    std::vector<LiveFrame> all;
    live_test::stream(simulated_loop(), c, live_test::generator(g), 2.0, &all);
    ASSERT_GT(all.size(), 30u);
    for (std::size_t i = 0; i < k.want.size(); ++i) EXPECT_EQ(all[i].averages, k.want[i]) << i;
    if (k.avg == LiveAvg::kExp) {
      EXPECT_NEAR(1.0 / (1.0 - std::exp(-2000.0 / (48000.0 * 0.5))), 12.5, 0.02);
      EXPECT_EQ(all.back().averages, 13);
    }
    EXPECT_NEAR(all.back().time_s - all[all.size() - 2].time_s, 2000.0 / 48000, 1e-12);
  }
}

}  // namespace
