// Limit pairs as the setup file keeps them, and dB values of extreme ratios.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "ui/limcheck.h"

TEST(LimitPair, ApartOnlyWhenTheSavedFormsReadBackDifferent) {
  struct Case { float lo, hi; bool apart; };
  const Case cases[] = {
      {1000.0f, 1000.01f, false},      // both "1000.0"
      {1000.0f, 1000.1f, true},
      {-0.0f, 0.0f, false},            // "-0.0000" and "0.0000" read back equal
      {0.99999f, 1.0f, true},          // "0.99999" and "1.0000": two values
      {0.999995f, 0.9999951f, false},  // both round up to "1.0000"
      {1.0e-4f, 1.00001e-4f, false},   // "0.10000E-03"
      {1.0e-4f, 1.0001e-4f, true},
      {3.0e38f, 3.00001e38f, false},
      {1.0f, INFINITY, false},
      {NAN, 1.0f, false},
  };
  for (const Case& c : cases) EXPECT_EQ(limits_apart(c.lo, c.hi), c.apart) << c.lo << " " << c.hi;
}

TEST(LimitPair, DbOfExtremeRatiosStaysWithinAReal) {
  struct Case { float v, ref, db; };
  const Case cases[] = {
      {10.0f, 1.18e-38f, 778.56f},  // the ratio overflows a float, its dB value does not
      {3.4e38f, 1.18e-38f, 1529.19f},
      {1.0e-4f, 1.0f, -80.0f},
      {-2.0f, 1.0f, 6.0206f},       // the magnitude counts
  };
  for (const Case& c : cases) EXPECT_NEAR(db_of(c.v, c.ref), c.db, 0.01f) << c.v << " " << c.ref;
  EXPECT_EQ(db_of(0.0f, 1.0f), -FLT_MAX);  // no level at all: the lowest a float holds
}
