// The sweep's plan against hand-worked numbers, its windows, and the
// processing of records made here from the sweep itself: a memoryless
// polynomial gives the harmonics the trigonometric identities give, with
// their phases (sin^2 = (1 - cos 2phi)/2, sin^3 = (3 sin phi - sin 3phi)/4),
// a delay its sample and its phase, the sweep itself one sample at 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "tyxsweep/analysis.h"
#include "tyxsweep/sweep.h"

namespace {

SweepPlan plan_of(double f1, double f2, double seconds, double tail, double rate, double level = 1, int k = 5) {
  SweepPlan p;
  std::string why;
  EXPECT_TRUE(sweep_plan(f1, f2, seconds, tail, rate, level, k, p, why)) << why;
  return p;
}

double db(double v) { return 20 * std::log10(v); }
double deg(std::complex<double> h) { return std::arg(h) * 180 / M_PI; }
double deg_diff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

TEST(SweepPlan, HandWorkedNumbers) {
  // L = T/ln(f2/f1); the lead-in from f0 = f1/2, or from f1 less an eighth
  // of the band's octaves when that is less (P = T/8); the sweep
  // ceil((P + T) rate) samples.
  struct Case {
    double f1, f2, seconds, tail, rate;
    double l, f0, lead;  // s, Hz, s
    int nsweep, ntail, nrec;
  } cases[] = {
      // L = 2/ln 1000 = 0.2895297, P = L ln 2 = 0.2006866 (9.97 octaves: the octave);
      // (0.2006866 + 2) 48000 = 105632.96
      {20, 20000, 2, 0.5, 48000, 0.28952965460, 10, 0.20068666377, 105633, 24000, 131072},
      // L = 1/ln 100 = 0.2171472; 6.64 octaves: P = 1/8, f0 = 100/100^(1/8) = 56.234;
      // 1.125 44100 = 49612.5
      {100, 10000, 1, 0.5, 44100, 0.21714724095, 56.234132519, 0.125, 49613, 22050, 131072},
      // L = 0.3/ln 100 = 0.0651442; P = 0.3/8 = 0.0375, f0 = 50/100^(1/8) = 28.117;
      // 0.3375 8000 = 2700
      {50, 5000, 0.3, 0.1, 8000, 0.06514417229, 28.117066259, 0.0375, 2700, 800, 4096},
      // --seconds 0.5 plays 0.5 s from f1 to f2, no rounding of L; P = L ln 2
      {20, 20000, 0.5, 0.5, 48000, 0.07238241365, 10, 0.05017166594, 26409, 24000, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.f1) + " to " + std::to_string(c.f2) + " in " + std::to_string(c.seconds));
    SweepPlan p = plan_of(c.f1, c.f2, c.seconds, c.tail, c.rate);
    EXPECT_NEAR(p.l, c.l, 1e-10);
    EXPECT_EQ(p.t, c.seconds);
    EXPECT_NEAR(p.f0, c.f0, 1e-8);
    EXPECT_NEAR(p.lead, c.lead, 1e-10);
    EXPECT_EQ(p.nsweep, c.nsweep);
    EXPECT_EQ(p.ntail, c.ntail);
    EXPECT_EQ(p.nrec, c.nrec);
    EXPECT_NEAR(p.advance(2), p.l * std::log(2.0) * c.rate, 1e-9);
  }
}

// The sweep's k-th harmonic is the sweep advanced by L ln k: with a rate at
// which L ln 2 is a whole number of samples, sin(2 phi(t)) is the sweep's
// sample L ln 2 later (both at full level there); the fade-in is 0 at the
// start, 1 from f1 on, and the sweep's own harmonic carries its k-th power.
TEST(SweepSignal, ItsHarmonicIsItselfAdvanced) {
  // L = 1/ln 10, L ln 2 = 0.30103 s: 30103 samples at 100 kHz
  SweepPlan p = plan_of(100, 1000, 1, 0.2, 100000, 1, 2);
  ASSERT_NEAR(p.advance(2), 30103.0, 0.001);
  std::vector<float> x = sweep_signal(p), x2 = sweep_harmonic_signal(p, 2);
  const int lead = static_cast<int>(std::ceil(p.lead * p.rate)), adv = 30103;
  double worst = 0;
  for (int j = lead; j + adv < p.nsweep - 2000; j += 7) worst = std::max(worst, static_cast<double>(std::fabs(x2[j] - x[j + adv])));
  EXPECT_LT(worst, 2e-3);  // the advance's rest of 0.0003 samples at up to 1 kHz, and float rounding
  EXPECT_EQ(sweep_fade(p, 0), 0.0);
  EXPECT_NEAR(sweep_fade(p, lead / 2), 0.5, 1e-3);  // half a Hann over the lead-in
  EXPECT_EQ(sweep_fade(p, lead + 1), 1.0);
  for (int j : {lead / 4, lead / 2}) {
    double f = sweep_fade(p, j);
    if (std::fabs(x[j]) > 1e-3) {
      EXPECT_NEAR(std::fabs(x2[j]) / (f * f), std::fabs(std::sin(2 * std::asin(x[j] / f))), 1e-3);
    }
  }
}

TEST(SweepPlan, RefusesWhatCannotBeMeasured) {
  struct Case {
    double f1, f2, seconds, tail;
    int k;
    const char* starts;  // the option the reason names
  } cases[] = {
      {20, 20000, 0.1, 0.5, 5, "--seconds: 0.1 s is too short a sweep from 20 Hz"},
      {20, 20000, 30, 0.5, 5, "--seconds: a sweep of 33.0103 s and a tail of 0.5 s need 1608495 samples, more than 1048576"},
      // the tail the longer: it is the one named
      {20, 20000, 2, 21, 5, "--tail: a sweep of 2.20069 s and a tail of 21 s need 1113633 samples, more than 1048576"},
      {20, 20000, 2, 0.0001, 5, "--tail:"},
      {20, 20000, 1e300, 0.5, 5, "--seconds: a sweep of"},  // no int holds its samples
      {20, 20000, 2, 1e300, 5, "--tail: a sweep of"},
      {3000, 20000, 2, 0.5, 7, "--harmonics: harmonic 7 of 3000 Hz is not below --to (20000 Hz)"},
      // L = 4.34 ms: H9's window (L ln(10/8)/2) is 23 samples
      {2000, 20000, 0.01, 0.5, 9, "--harmonics: 9 do not fit"},
  };
  for (const Case& c : cases) {
    SweepPlan p;
    std::string why;
    EXPECT_FALSE(sweep_plan(c.f1, c.f2, c.seconds, c.tail, 48000, 1, c.k, p, why)) << c.starts;
    EXPECT_EQ(why.rfind(c.starts, 0), 0u) << why;
  }
}

// The windows share their boundaries, never overlap, each holds its
// response's time at weight 1 and falls to almost nothing at its ends.
TEST(SweepWindows, PartTheRecordWithoutOverlap) {
  for (int k = 2; k <= 9; ++k) {
    SCOPED_TRACE("K = " + std::to_string(k));
    SweepPlan p = plan_of(20, 20000, 2, 0.5, 48000, 1, k);
    std::vector<SweepWindow> w = sweep_windows(p);
    ASSERT_EQ(w.size(), static_cast<std::size_t>(k));
    EXPECT_EQ(w[0].c, 0);
    EXPECT_EQ(w[0].hi, p.ntail - 1);
    for (int i = 0; i < k; ++i) {
      EXPECT_NEAR(w[i].c, i == 0 ? 0.0 : -p.advance(i + 1), 1e-9);
      EXPECT_LT(w[i].lo, w[i].c);
      EXPECT_GT(w[i].hi, w[i].c);
      EXPECT_EQ(w[i].at(static_cast<int>(std::round(w[i].c))), 1.0);
      EXPECT_LT(w[i].at(w[i].lo), 1e-3);
      EXPECT_LT(w[i].at(w[i].hi), 1e-3);
      EXPECT_EQ(w[i].at(w[i].lo - 1), 0.0);
      EXPECT_EQ(w[i].at(w[i].hi + 1), 0.0);
      if (i > 0) {
        EXPECT_EQ(w[i].hi + 1, w[i - 1].lo) << "H" << i + 1 << " meets H" << i;
      }
    }
    // HK's window stays clear of H1's end on the circle.
    EXPECT_GT(w.back().lo + p.nrec, w[0].hi);
    // Moved by a latency, with less kept after it: the same shapes around
    // their new centres, each response's time origin where it was.
    std::vector<SweepWindow> m = sweep_windows(p, 1000, 5000);
    ASSERT_EQ(m.size(), w.size());
    EXPECT_EQ(m[0].lo, w[0].lo + 1000);
    EXPECT_EQ(m[0].hi, 1000 + 5000 - 1);
    for (int i = 0; i < k; ++i) {
      EXPECT_EQ(m[i].origin, w[i].origin);
      EXPECT_EQ(m[i].c, w[i].c + 1000);
      if (i > 0) {
        EXPECT_EQ(m[i].lo, w[i].lo + 1000);
        EXPECT_EQ(m[i].hi, w[i].hi + 1000);
        for (int j = w[i].lo; j <= w[i].hi; j += 13) ASSERT_EQ(m[i].at(j + 1000), w[i].at(j));
      }
    }
  }
}

// A window's responses at many frequencies at once against the sum written
// out here: each sample's phasor from its own angle, in long double, no
// recurrence. Lengths on either side of the phasors' 1024-sample restart,
// frequency counts that do and do not fill the vectors, a window whose time
// origin is not a whole sample; to 1e-12 of the sum of |w(j) r[j]|.
TEST(SweepWindows, ResponsesAtOnceAreTheDirectSum) {
  struct Case {
    int lo, len;
    double origin;
    int nf;
  } cases[] = {{-300, 1023, 0.0, 1}, {5, 1024, 0.0, 32}, {-4000, 5000, -2345.678, 33}, {17, 2049, 12.25, 97}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.len);
    SweepWindow w;
    w.lo = c.lo;
    w.hi = c.lo + c.len - 1;
    w.origin = c.origin;
    std::vector<double> v(static_cast<std::size_t>(c.len));
    std::uint32_t seed = 7;
    double scale = 0;
    for (double& x : v) {
      seed = seed * 1664525u + 1013904223u;
      x = static_cast<double>(seed >> 8) / (1 << 24) - 0.5;
      scale += std::fabs(x);
    }
    std::vector<double> fs;
    for (int q = 0; q < c.nf; ++q) fs.push_back(20.0 * std::exp2(q / 9.7) + 0.37 * q);
    const std::vector<std::complex<double>> got = window_responses(v, w, 48000, fs);
    ASSERT_EQ(got.size(), fs.size());
    for (std::size_t q = 0; q < fs.size(); ++q) {
      std::complex<long double> sum = 0;
      for (int i = 0; i < c.len; ++i) {
        const long double a = -2.0L * std::numbers::pi_v<long double> * fs[q] / 48000.0L *
                              (static_cast<long double>(c.lo + i) - c.origin);
        sum += static_cast<long double>(v[i]) * std::complex<long double>(std::cos(a), std::sin(a));
      }
      EXPECT_NEAR(got[q].real(), static_cast<double>(sum.real()), 1e-12 * scale) << fs[q];
      EXPECT_NEAR(got[q].imag(), static_cast<double>(sum.imag()), 1e-12 * scale) << fs[q];
      // and the one-frequency form, which the rows read where nothing was asked for in advance
      const std::complex<double> one = window_response(v, w, 48000, fs[q]);
      EXPECT_NEAR(std::abs(one - got[q]), 0.0, 1e-12 * scale) << fs[q];
    }
  }
}

// y = x + a2 x^2 + a3 x^3 of the sweep at A volts: H1 = 1 + 3 a3 A^2/4,
// H2 = a2 A/2 at -90 degrees, H3 = a3 A^2/4 at 180 degrees, from 100 Hz to
// 5 kHz, however strong the sweep.
TEST(SweepAnalyse, APolynomialGivesTheIdentitiesHarmonics) {
  struct Case {
    double level, a2, a3;
  } cases[] = {{1, 0.01, 0.001}, {2, 0.01, 0.001}, {0.5, 0.05, 0.01}, {1, -0.02, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("A " + std::to_string(c.level) + " a2 " + std::to_string(c.a2) + " a3 " + std::to_string(c.a3));
    SweepPlan p = plan_of(20, 20000, 2, 0.5, 48000, c.level, 5);
    std::vector<float> x = sweep_signal(p), y(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) {
      double v = x[j];
      y[j] = static_cast<float>(v + c.a2 * v * v + c.a3 * v * v * v);
    }
    SweepResult r = sweep_analyse(p, y, x);
    const double h1 = 1 + 0.75 * c.a3 * c.level * c.level;
    const double h2 = std::fabs(c.a2) * c.level / 2, h3 = c.a3 * c.level * c.level / 4;
    int rows = 0;
    for (const SweepRow& row : r.rows) {
      if (row.f < 100 || row.f > 5000) continue;
      ++rows;
      // H1 to 0.02 dB: the third harmonic of the top of the sweep folds back
      // below the rate's half and lands on it, at a3 A^2/4.
      ASSERT_NEAR(db(std::abs(row.h1)), db(h1), 0.02) << row.f << " Hz";
      ASSERT_NEAR(db(std::abs(*row.hk[0]) / std::abs(row.h1)), db(h2 / h1), 0.05) << "H2 at " << row.f << " Hz";
      ASSERT_LT(deg_diff(deg(*row.hk[0]), c.a2 > 0 ? -90 : 90), 0.5) << "H2 at " << row.f << " Hz";
      if (h3 > 0) {
        ASSERT_NEAR(db(std::abs(*row.hk[1]) / std::abs(row.h1)), db(h3 / h1), 0.1) << "H3 at " << row.f << " Hz";
        ASSERT_LT(deg_diff(deg(*row.hk[1]), 180), 1.0) << "H3 at " << row.f << " Hz";
      }
      for (int k = 4; k <= 5; ++k)
        if (row.hk[k - 2]) {
          ASSERT_LT(db(std::abs(*row.hk[k - 2])), db(h2) - 60) << "H" << k << " at " << row.f;
        }
    }
    EXPECT_GT(rows, 200);
    ASSERT_TRUE(r.thd_1k);
    EXPECT_NEAR(*r.thd_1k, 100 * std::hypot(h2, h3) / h1, 0.01 * 100 * std::hypot(h2, h3) / h1);
  }
}

// The sweep through nothing: one sample at 0, no harmonic; delayed by D
// samples (on the circle): its peak at D and a phase of -360 f D/rate.
TEST(SweepAnalyse, TheSweepItselfAndADelay) {
  SweepPlan p = plan_of(20, 20000, 1, 0.25, 48000, 1, 9);
  std::vector<float> x = sweep_signal(p);
  SweepResult r = sweep_analyse(p, x, x);
  ASSERT_FALSE(r.ir.empty());
  // From halfway to H2's advance on: L ln 2/2 = 0.1003 s before 0.
  EXPECT_EQ(r.ir_zero, static_cast<int>(std::floor(p.advance(2) / 2)));
  EXPECT_EQ(r.ir.size(), static_cast<std::size_t>(r.ir_zero + p.ntail));
  EXPECT_NEAR(r.ir[r.ir_zero], 1.0, 1e-6);
  for (std::size_t j = 0; j < r.ir.size(); ++j)
    if (static_cast<int>(j) != r.ir_zero) {
      ASSERT_LT(std::fabs(r.ir[j]), 1e-6) << "sample " << j;
    }
  for (const SweepRow& row : r.rows)
    for (const auto& h : row.hk)
      if (h) {
        ASSERT_LT(db(std::abs(*h)), -120) << row.f << " Hz";
      }
  EXPECT_EQ(r.ir_peak, 0);
  EXPECT_FALSE(r.snr_db);  // no noise in the tail

  const int d = 37;
  std::vector<float> y(x.size());
  for (std::size_t j = 0; j < x.size(); ++j) y[(j + d) % x.size()] = x[j];
  SweepResult rd = sweep_analyse(p, y, x);
  EXPECT_EQ(rd.ir_peak, d);
  for (const SweepRow& row : rd.rows) {
    ASSERT_NEAR(std::abs(row.h1), 1.0, 1e-4) << row.f << " Hz";
    ASSERT_LT(deg_diff(deg(row.h1), -360.0 * row.f * d / p.rate), 0.01) << row.f << " Hz";
  }
}

TEST(SweepGrid, FortyEightToTheOctave) {
  std::vector<double> g = sweep_grid(20, 20000);
  ASSERT_FALSE(g.empty());
  EXPECT_EQ(g.front(), 20);
  // log2(1000) = 9.966 octaves: 478 steps, 479 points
  EXPECT_EQ(g.size(), 479u);
  EXPECT_NEAR(g[48], 40, 1e-9);
  EXPECT_LE(g.back(), 20000);
}

}  // namespace
