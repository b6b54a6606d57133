// The sweep's plan against hand-worked numbers, its windows, and the
// processing of records made here from the sweep itself: a memoryless
// polynomial gives the harmonics the trigonometric identities give, with
// their phases (sin^2 = (1 - cos 2phi)/2, sin^3 = (3 sin phi - sin 3phi)/4),
// a delay its sample and its phase, the sweep itself one sample at 0.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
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
  // cycles = round(f1 T'/ln(f2/f1)); L = cycles/f1; T = L ln(f2/f1).
  struct Case {
    double f1, f2, seconds, tail, rate;
    double l;           // s
    int nsweep, ntail, nrec;
  } cases[] = {
      // 40/ln 1000 = 5.79 -> 6 cycles; T = 0.3 ln 1000 = 2.072327 s = 99471.7 samples
      {20, 20000, 2, 0.5, 48000, 0.3, 99472, 24000, 131072},
      // 100/ln 100 = 21.71 -> 22; T = 0.22 ln 100 = 1.013136 s = 44679.3 samples
      {100, 10000, 1, 0.5, 44100, 0.22, 44680, 22050, 131072},
      // 15/ln 100 = 3.26 -> 3; T = 0.06 ln 100 = 0.276310 s = 2210.5 samples
      {50, 5000, 0.3, 0.1, 8000, 0.06, 2211, 800, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.f1) + " to " + std::to_string(c.f2));
    SweepPlan p = plan_of(c.f1, c.f2, c.seconds, c.tail, c.rate);
    EXPECT_NEAR(p.l, c.l, 1e-12);
    EXPECT_NEAR(p.t, c.l * std::log(c.f2 / c.f1), 1e-12);
    EXPECT_EQ(p.nsweep, c.nsweep);
    EXPECT_EQ(p.ntail, c.ntail);
    EXPECT_EQ(p.nrec, c.nrec);
    EXPECT_NEAR(p.advance(2), c.l * std::log(2.0) * c.rate, 1e-9);
    // f1 L whole: the harmonics are the sweep advanced
    EXPECT_NEAR(c.f1 * p.l, std::round(c.f1 * p.l), 1e-9);
  }
}

TEST(SweepPlan, RefusesWhatCannotBeMeasured) {
  struct Case {
    double f1, f2, seconds, tail;
    int k;
    const char* starts;  // the option the reason names
  } cases[] = {
      {20, 20000, 0.1, 0.5, 5, "--seconds: 0.1 s is too short a sweep from 20 Hz"},
      {20, 20000, 30, 0.5, 5, "--seconds: a sweep of 30.0487 s and a tail of 0.5 s need 1466340 samples, more than 1048576"},
      {20, 20000, 2, 0.0001, 5, "--tail:"},
      {20, 20000, 1e300, 0.5, 5, "--seconds: a sweep of"},  // no int holds its samples
      {20, 20000, 2, 1e300, 5, "--tail: a sweep of"},
      {3000, 20000, 2, 0.5, 7, "--harmonics: harmonic 7 of 3000 Hz is not below --to (20000 Hz)"},
      // 9 cycles, L = 4.5 ms: H9's window (L ln(10/8)/2) is 24 samples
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
  EXPECT_NEAR(r.ir[0], 1.0, 1e-6);
  for (std::size_t j = 1; j < r.ir.size(); ++j) ASSERT_LT(std::fabs(r.ir[j]), 1e-6) << "sample " << j;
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
