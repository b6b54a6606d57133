/*
 * Checks the minimum and maximum SMINMX gives for the first n values, including counts of zero or
 * less, which yield 1.0e34 and -1.0e34.
 */
#include <gtest/gtest.h>

#include "dsp/sminmx.h"

TEST(Sminmx, Cases) {
  struct {
    std::vector<float> x;
    int n;
    float lo, hi;
  } cases[] = {
      {{3.0f, -2.0f, 5.0f}, 3, -2.0f, 5.0f},
      {{-7.5f}, 1, -7.5f, -7.5f},
      {{1.0f, 2.0f}, 0, 1.0e34f, -1.0e34f},
      {{1.0f, 2.0f}, -3, 1.0e34f, -1.0e34f},
      {{2.0e34f, 2.0e34f}, 2, 1.0e34f, 2.0e34f},     // never below the start value
      {{-4.0e34f}, 1, -4.0e34f, -1.0e34f},
      {{4.0f, 9.0f, -1.0f, 9.0f}, 2, 4.0f, 9.0f},     // only the first n count
  };
  for (const auto& c : cases) {
    // No case expects 0, so a result left unwritten fails the checks.
    float lo = 0.0f, hi = 0.0f;
    SMINMX(c.x.data(), c.n, lo, hi);
    EXPECT_EQ(lo, c.lo) << c.n << " " << c.x[0];
    EXPECT_EQ(hi, c.hi) << c.n << " " << c.x[0];
  }
}
