// Impedance from the two channels behind a series resistor, the decade
// window of its magnitude and the grid count of the linear frequency axis.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

TEST(Impedance, OneBinByHand) {
  // A across resistor and device, B across the device: Z = R B/(A - B).
  struct Case {
    float ar, ai, br, bi, r, zmag, zphase;
  } cases[] = {
      {2, 0, 1, 0, 1000, 1000, 0},
      {2, 0, 0.5f, 0, 1000, 333.3333f, 0},
      {1, 0, 0, 0.5f, 10, 4.472136f, 2.0344439f},  // 10 (i/2)/(1 - i/2) = -2 + 4i
      {1, 1, 0.5f, 0.5f, 8, 8, 0},                 // the same phase in both channels
  };
  const int n = 4;
  for (const Case& c : cases) {
    std::vector<float> a = {0, 0, c.ar, c.ai, c.ar, 0}, b = {0, 0, c.br, c.bi, c.br, 0}, z(n + 2, -1);
    float zmin, zmax;
    ezbins(a.data(), b.data(), c.r, n, z.data(), zmin, zmax);
    EXPECT_NEAR(std::hypot(z[2], z[3]), c.zmag, 1e-4 * c.zmag);
    EXPECT_NEAR(std::atan2(z[3], z[2]), c.zphase, 1e-6);
    EXPECT_EQ(z[0], z[2]);  // DC: the real part of bin 1
    EXPECT_EQ(z[1], 0.0f);
    EXPECT_EQ(z[n + 1], 0.0f);
    EXPECT_FLOAT_EQ(zmin, std::min(std::hypot(z[2], z[3]), std::abs(z[4])));
    EXPECT_FLOAT_EQ(zmax, std::max(std::hypot(z[2], z[3]), std::abs(z[4])));
  }
}

// Equal channels leave only the guard in the denominator: very large, but
// finite, magnitude and phase alike.
TEST(Impedance, EqualChannelsGiveALargeFiniteImpedance) {
  std::vector<float> a = {0, 0, 0.8f, 0.6f, 1, 0}, z(6);
  float zmin, zmax;
  ezbins(a.data(), a.data(), 1000, 4, z.data(), zmin, zmax);
  EXPECT_NEAR(z[2], 0.8e33f, 1e28f);
  EXPECT_NEAR(z[3], 0.6e33f, 1e28f);
  EXPECT_TRUE(std::isfinite(zmax));
  EXPECT_NEAR(zmax, 1.0e33f, 1e28f);
}

TEST(Impedance, DecadeWindow) {
  struct Case {
    float zmin, zmax, lo, hi;
  } cases[] = {
      {3, 40, 1, 100},
      {0.02f, 5, 0.01f, 10},
      {1, 10, 0.1f, 100},           // strictly beyond: a decade value itself moves out
      {50, 60, 1, 100},             // always at least 1 to 10 ohms
      {1e-12f, 2e10f, -7, -8},      // no candidate: both keep what they came with
      {1e-9f, 1e10f, -7, -8},
      {1.1e-9f, 9e9f, 1e-9f, 1e10f},
  };
  for (const Case& c : cases) {
    float lo = -7, hi = -8;
    ezwindow(c.zmin, c.zmax, lo, hi);
    EXPECT_FLOAT_EQ(lo, c.lo) << c.zmin;
    EXPECT_FLOAT_EQ(hi, c.hi) << c.zmax;
  }
}

TEST(Impedance, LinearAxisGridCount) {
  struct Case {
    float flo, fhi;
    int nx;
  } cases[] = {{0, 25000, 25}, {0, 5000, 50}, {0, 5100, 5}, {100, 1099, 9}, {20, 80, 0}};
  for (const Case& c : cases) EXPECT_EQ(eznx(c.flo, c.fhi), c.nx) << c.flo << " .. " << c.fhi;
}

}  // namespace
