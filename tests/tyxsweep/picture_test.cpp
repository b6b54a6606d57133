// The sweep's picture as data: the harmonics and their THD relative to H1,
// in dB or in percent, against values worked by hand; THD only where every
// harmonic lies within the sweep.
#include <gtest/gtest.h>

#include <cmath>

#include "tyxsweep/picture.h"

namespace {

// H1 = 2 V/V at 100 Hz and 8 kHz; H2 = 0.02 at both, H3 = 0.002 at 100 Hz only
// (3 f above f2 at 8 kHz); a row without H1.
SweepResult rows() {
  SweepResult r;
  r.rows.push_back({100, {2, 0}, {std::complex<double>(0, 0.02), std::complex<double>(-0.002, 0)}});
  r.rows.push_back({8000, {0, 2}, {std::complex<double>(0.02, 0), std::nullopt}});
  r.rows.push_back({9000, {0, 0}, {std::complex<double>(0.02, 0), std::nullopt}});
  return r;
}

TEST(SweepPicture, HarmonicsRelativeToTheFundamental) {
  SweepPlan p;
  p.harmonics = 3;
  const SweepResult r = rows();
  const double thd = std::sqrt(0.02 * 0.02 + 0.002 * 0.002) / 2;  // 1.005 %
  const struct {
    bool percent;
    double h2, h3, thd;
  } cases[] = {{false, -40, -60, 20 * std::log10(thd)}, {true, 1, 0.1, 100 * thd}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.percent);
    chart::Chart c = sweep_chart(p, r, "t", k.percent);
    ASSERT_EQ(c.boxes.size(), 3u);
    const chart::Box& h1 = c.boxes[0];
    const chart::Box& hk = c.boxes[1];
    EXPECT_TRUE(h1.level);
    EXPECT_NEAR(h1.curves[0].y[0], 20 * std::log10(2.0), 1e-12);
    EXPECT_TRUE(std::isnan(h1.curves[0].y[2]));  // no H1, no point
    EXPECT_EQ(hk.level, !k.percent);
    ASSERT_EQ(hk.curves.size(), 3u);  // H2, H3, THD
    EXPECT_EQ(hk.curves[0].label, "H2");
    EXPECT_EQ(hk.curves[2].label, "THD");
    EXPECT_NEAR(hk.curves[0].y[0], k.h2, 1e-9);
    EXPECT_NEAR(hk.curves[0].y[1], k.h2, 1e-9);
    EXPECT_NEAR(hk.curves[1].y[0], k.h3, 1e-9);
    EXPECT_TRUE(std::isnan(hk.curves[1].y[1]));
    EXPECT_NEAR(hk.curves[2].y[0], k.thd, 1e-9);
    EXPECT_TRUE(std::isnan(hk.curves[2].y[1]));  // H3 missing: no THD
    EXPECT_TRUE(std::isnan(hk.curves[0].y[2]));  // relative to no H1: none
    // The window: dB whole tens above the largest (-39.96 dB) and 100 below; percent from 0.
    if (k.percent) {
      EXPECT_EQ(hk.ylo, 0);
      EXPECT_NEAR(hk.yhi, 1.15 * 100 * thd, 1e-9);
    } else {
      EXPECT_EQ(hk.yhi, -30);
      EXPECT_EQ(hk.ylo, -130);
    }
    EXPECT_EQ(c.boxes[2].ylo, -180);
    EXPECT_NEAR(c.boxes[2].curves[0].y[1], 90, 1e-9);  // H1 = 2j at 8 kHz
  }
  p.harmonics = 1;  // no harmonics measured: no box for them
  EXPECT_EQ(sweep_chart(p, r, "t").boxes.size(), 2u);
}

}  // namespace
