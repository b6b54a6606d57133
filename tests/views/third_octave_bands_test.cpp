// Third-octave band edges, the resolvable bands and the band levels, against
// the standard series and a direct double-precision grouping of the bins.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

TEST(ThirdOctave, BandEdges) {
  Bands f = octedges();
  EXPECT_EQ(f[0], 0.0f);
  EXPECT_EQ(f[1], 14.25f);
  // The digits as printed, to half a unit of the last one.
  struct Edge {
    int i;
    double v, tol;
  } edges[] = {{5, 28.49999, 5e-6},  {8, 56.99997, 5e-6},  {11, 113.9999, 5e-5}, {20, 911.9987, 5e-5},
               {26, 3647.993, 5e-4}, {32, 14591.97, 5e-3}, {17, 456.0, 0.05},    {34, 23163.3, 0.05},
               {35, 29183.9, 0.05},  {42, 147077.7, 0.05}};
  for (const Edge& e : edges) EXPECT_NEAR(f[e.i - 1], e.v, e.tol) << "F(" << e.i << ")";
  // Each edge is the single-precision product of the one before.
  for (int i = 3; i <= 42; ++i) EXPECT_EQ(f[i - 1], f[i - 2] * 1.259921f) << i;
  // Geometric centres: 16 Hz for band 2, an octave every third band.
  for (int k = 2, c = 16; k <= 32; k += 3, c *= 2)
    EXPECT_NEAR(std::sqrt(double(f[k - 1]) * f[k]), c * 1.0007, c * 0.003) << "band " << k;
}

TEST(ThirdOctave, ResolvableBands) {
  Bands f = octedges();
  struct Case {
    int iclk, nfft, klo, khi;
  } cases[] = {{20, 512, 17, 34}, {20, 16384, 2, 34}, {20, 64, 26, 34}, {40, 1024, 11, 31}, {3, 512, 25, 41}};
  for (const Case& c : cases) {
    float dt = c.iclk * 1.0e-6f, fmax = 0.5f / dt, df = fmax / (c.nfft / 2);
    int klo, khi;
    octrange(f, df, fmax, klo, khi);
    EXPECT_EQ(klo, c.klo) << c.iclk << " " << c.nfft;
    EXPECT_EQ(khi, c.khi) << c.iclk << " " << c.nfft;
  }
}

// Levels of a spectrum whose bins all differ, against a grouping written the
// other way round: for each band, the bins that fall in it.
TEST(ThirdOctave, LevelsAreTheRmsOfTheBinsOfEachBand) {
  Bands f = octedges();
  const int n = 2048;
  const float dt = 20e-6f, fmax = 0.5f / dt, df = fmax / (n / 2);
  std::vector<float> x(n + 2);
  for (int b = 0; b <= n / 2; ++b) {
    x[2 * b] = 1.0f + 0.001f * b;
    x[2 * b + 1] = std::sin(0.1f * b);
  }
  int klo, khi;
  octrange(f, df, fmax, klo, khi);
  Bands g;
  std::array<int, 42> cnt;
  octlevels(x.data(), n, df, f, klo, khi, g, cnt);
  for (int k = 1; k <= 42; ++k) {
    double sum = 0;
    int m = 0;
    for (int b = 1; b <= n / 2; ++b) {
      float fb = b * df;
      bool lower_band_has_it = k > klo && fb == f[k - 1];
      if (fb >= f[k - 1] && fb <= f[k] && !lower_band_has_it && fb >= f[klo - 1]) {
        sum += double(x[2 * b]) * x[2 * b] + double(x[2 * b + 1]) * x[2 * b + 1];
        ++m;
      }
    }
    double want = (k >= klo && k <= khi && m > 0) ? std::sqrt(sum / m) : 0.0;
    EXPECT_NEAR(g[k - 1], want, 1e-5 * (1 + want)) << "band " << k;
  }
}

// A bin exactly on the edge F(20) between bands 19 and 20 counts in 19.
TEST(ThirdOctave, BinOnAnEdgeCountsInTheLowerBand) {
  Bands f = octedges();
  const int n = 256;
  const float df = f[19] / 8.0f;  // bin 8 lies on F(20), exactly
  ASSERT_EQ(8.0f * df, f[19]);
  std::vector<float> x(n + 2, 0.0f);
  x[16] = 3.0f;  // bin 8
  int klo, khi;
  octrange(f, df, df * (n / 2), klo, khi);
  ASSERT_LE(klo, 19);
  Bands g;
  std::array<int, 42> cnt;
  octlevels(x.data(), n, df, f, klo, khi, g, cnt);
  EXPECT_GT(g[18], 0.0f);
  EXPECT_FLOAT_EQ(g[18] * g[18] * cnt[18], 9.0f);
  EXPECT_EQ(g[19], 0.0f);
}

}  // namespace
