// Which bins the curve routines draw, the unwrapped phase and group delay of
// pure delays, and the point symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "plot/curves.h"

namespace {

// Packed spectrum of a delay of m samples: Z(k) = exp(-2 pi i m (k-1) / n).
std::vector<float> delay_spectrum(int n, double m) {
  std::vector<float> z(static_cast<std::size_t>(n + 2));
  for (int k = 1; k <= n / 2 + 1; ++k) {
    double a = -2.0 * M_PI * m * (k - 1) / n;
    z[2 * (k - 1)] = static_cast<float>(std::cos(a));
    z[2 * (k - 1) + 1] = static_cast<float>(std::sin(a));
  }
  return z;
}

TEST(FastBins, VisibleRangePlusOneBeyond) {
  struct Case { int n; float dt, xmin, xmax; int i1, i2; };
  const Case cases[] = {
      {1024, 20e-6f, 0, 25000, 1, 513},       // the whole range: every bin
      {1024, 20e-6f, 1000, 2000, 20, 42},     // 927.7 .. 2001.95 Hz
      {1024, 20e-6f, 20, 20000, 1, 411},
      {1024, 20e-6f, -500, 1e9f, 1, 513},     // limits beyond both ends
      {64, 1e-3f, 100, 200, 6, 14},           // df = 15.625
  };
  for (const Case& c : cases) {
    int i1, i2;
    fastbins(c.n, c.dt, c.xmin, c.xmax, i1, i2);
    EXPECT_EQ(i1, c.i1) << c.xmin << " .. " << c.xmax;
    EXPECT_EQ(i2, c.i2) << c.xmin << " .. " << c.xmax;
  }
  int i1, i2;
  fastbins(1024, 20e-6f, 30000, 40000, i1, i2);  // wholly above the Nyquist frequency
  EXPECT_GT(i1, i2);
}

TEST(PhaseUnwrap, PureDelaysAreStraightLines) {
  const int n = 64;
  const float dt = 1e-3f, fnyq = 500;
  for (double m : {1.0, 10.0, 0.25}) {
    std::vector<float> z = delay_spectrum(n, m);
    std::vector<float> ph = pastph(z.data(), n, dt, fnyq);
    ASSERT_EQ(ph.size(), 33u);
    for (int k = 1; k <= 33; ++k) EXPECT_NEAR(ph[k - 1], -2.0 * m * (k - 1) / n, 2e-5 * (1 + m * k)) << "m " << m << " bin " << k;
  }
  std::vector<float> ph = pastph(delay_spectrum(n, 1).data(), n, dt, fnyq);
  EXPECT_NEAR(ph[16], -0.5, 1e-6);  // half the Nyquist frequency
  EXPECT_NEAR(ph[32], -1.0, 1e-6);  // the Nyquist frequency, not +1
}

TEST(PhaseUnwrap, BinCountAndZeroSpectrum) {
  const int n = 64;
  std::vector<float> zero(n + 2, 0.0f);
  std::vector<float> ph = pastph(zero.data(), n, 1e-3f, 100);  // df 15.625: bins 1..7
  ASSERT_EQ(ph.size(), 7u);
  for (float p : ph) EXPECT_EQ(p, 0.0f);
  // a window beyond the Nyquist frequency stops at the last bin
  EXPECT_EQ(pastph(zero.data(), n, 1e-3f, 5000).size(), 33u);
  EXPECT_TRUE(pastph(zero.data(), n, 1e-3f, -10).empty());
}

TEST(GroupDelay, PureDelayIsConstant) {
  const int n = 256;
  const float dt = 20e-6f;
  for (int m : {1, 3, 40}) {
    std::vector<float> z = delay_spectrum(n, m);
    std::vector<float> tau = gastdl(z.data(), n, dt, 25000);
    ASSERT_EQ(tau.size(), 128u);  // xmax/df truncated: up to the bin below Nyquist
    EXPECT_EQ(tau[0], 0.0f);
    for (std::size_t k = 1; k < tau.size(); ++k) EXPECT_NEAR(tau[k], m * dt * 1000, 1e-4 * m) << "m " << m << " bin " << k + 1;
  }
  std::vector<float> z = delay_spectrum(n, 1);
  EXPECT_EQ(gastdl(z.data(), n, dt, 1e6f).size(), 129u);
}

TEST(PhaseStep, SmallestStepModuloTwoPi) {
  const float pi = 3.14159265f;
  EXPECT_NEAR(phstep(1.9f * pi), -0.1f * pi, 1e-5);
  EXPECT_NEAR(phstep(-1.9f * pi), 0.1f * pi, 1e-5);
  EXPECT_NEAR(phstep(0.9f * pi), 0.9f * pi, 1e-6);
}

TEST(TimeBins, WindowEdges) {
  struct Case { int n; float dt, xmin, xmax; int i1, i2; };
  const Case cases[] = {
      {100, 1e-3f, 0, 0.05f, 1, 52},
      {100, 1e-3f, 0.0105f, 0.05f, 11, 52},  // sample 11 at 10 ms, left of the window
      {100, 1e-3f, -1, 1, 1, 100},
  };
  for (const Case& c : cases) {
    int i1, i2;
    timebins(c.n, c.dt, c.xmin, c.xmax, i1, i2);
    EXPECT_EQ(i1, c.i1);
    EXPECT_EQ(i2, c.i2);
  }
  int i1, i2;
  timebins(100, 1e-3f, 0.2f, 0.3f, i1, i2);
  EXPECT_GT(i1, i2);
}

using V = std::vector<Vtx>;
void expect_vertices(const V& got, const V& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].ix, want[i].ix) << "vertex " << i;
    EXPECT_EQ(got[i].iy, want[i].iy) << "vertex " << i;
  }
}

TEST(Symbols, Shapes) {
  // radius h = 100 around (1000, 1000)
  V triangle = {{1000, 1100}, {913, 950}, {1087, 950}, {1000, 1100}};
  expect_vertices(lablsym(1, 1000, 1000, 100), triangle);
  expect_vertices(lablsym(11, 1000, 1000, 100), triangle);
  expect_vertices(lablsym(6, 1000, 1000, 100), {{1000, 900}, {1087, 1050}, {913, 1050}, {1000, 900}});
  expect_vertices(lablsym(2, 1000, 1000, 100), {{1071, 1071}, {929, 1071}, {929, 929}, {1071, 929}, {1071, 1071}});
  expect_vertices(lablsym(7, 1000, 1000, 100), {{1100, 1000}, {1000, 1100}, {900, 1000}, {1000, 900}, {1100, 1000}});
  // upright cross: every second vertex is the centre
  expect_vertices(lablsym(4, 1000, 1000, 100),
                  {{1100, 1000}, {1000, 1000}, {1000, 1100}, {1000, 1000}, {900, 1000}, {1000, 1000}, {1000, 900}, {1000, 1000}});
  expect_vertices(lablsym(3, 0, 0, 100), {{0, 100}, {0, 0}, {-87, -50}, {0, 0}, {87, -50}, {0, 0}});

  V oct = lablsym(5, 0, 0, 100);  // closed octagon
  ASSERT_EQ(oct.size(), 9u);
  EXPECT_EQ(oct.front().ix, oct.back().ix);
  for (const Vtx& v : oct) EXPECT_NEAR(std::hypot(v.ix, v.iy), 100, 1);

  V star = lablsym(10, 0, 0, 100);  // eight spokes
  ASSERT_EQ(star.size(), 16u);
  for (std::size_t i = 0; i < star.size(); ++i)
    EXPECT_NEAR(std::hypot(star[i].ix, star[i].iy), i % 2 ? 0 : 100, 1) << i;
}

}  // namespace

// The magnitude PLTFAST draws against the C library's hypot: the same float
// for parts of every size (random bit patterns: subnormal to huge, either
// sign), zeros, equal parts, one part many decades below the other, and the
// infinite and NaN parts it leaves to hypot.
TEST(FastMag, AsHypotGivesIt) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<std::uint32_t> bits;
  auto from_bits = [](std::uint32_t u) {
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
  };
  long n = 0;
  for (int i = 0; i < 3000000; ++i) {
    float re = from_bits(bits(gen)), im = from_bits(bits(gen));
    if (i % 3 == 1) im = re * std::ldexp(1.0f, static_cast<int>(bits(gen) % 60) - 30);  // near in size
    if (i % 3 == 2) re = std::ldexp(1.0f + static_cast<float>(bits(gen) % 1000) / 1000.0f, static_cast<int>(bits(gen) % 20) - 10);
    float got = fastmag(re, im), want = std::hypot(re, im);
    if (std::isnan(want)) ASSERT_TRUE(std::isnan(got)) << re << " " << im;
    else ASSERT_EQ(got, want) << std::hexfloat << re << " " << im;
    ++n;
  }
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float special[][2] = {{0, 0}, {-0.0f, 0}, {3, 4}, {1e-45f, 1e-45f}, {3.4e38f, 3.4e38f}, {inf, nan}, {nan, 1}, {-inf, 2}};
  for (const auto& s : special) {
    float got = fastmag(s[0], s[1]), want = std::hypot(s[0], s[1]);
    if (std::isnan(want)) EXPECT_TRUE(std::isnan(got));
    else EXPECT_EQ(got, want) << s[0] << " " << s[1];
  }
  EXPECT_EQ(n, 3000000);
}
