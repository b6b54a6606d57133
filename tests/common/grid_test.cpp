// The sampling grid: the exact single-precision values the screens and files
// are built on, and the group delay's own form of the bin spacing.
#include <gtest/gtest.h>

#include "common/grid.h"

namespace {

// Worked by hand in single precision: dt = iclk · 1e-6f is mostly the float
// nearest iclk µs, but not always (75 µs comes out a step below it), and
// 0.5 / dt mostly lands on the round frequency, but not at 500 µs (the
// lowest max_frQ), where fmax comes out a step below 1000 Hz and every df
// with it.
TEST(Grid, ClocksAndLengths) {
  struct Case {
    int iclk, nfft;
    float dt, fmax, df;
  } cases[] = {
      {1, 2, 1e-6f, 500000.0f, 500000.0f},
      {20, 64, 2e-5f, 25000.0f, 781.25f},
      {20, 512, 2e-5f, 25000.0f, 97.65625f},  // the default frequency axis starts at df
      {20, 16384, 2e-5f, 25000.0f, 3.0517578125f},
      {25, 1024, 2.5e-5f, 20000.0f, 39.0625f},
      {21, 512, 2.1e-5f, 23809.523f, 93.00595f},
      {40, 4096, 4e-5f, 12500.0f, 6.103515625f},
      {75, 256, 7.4999996e-5f, 6666.667f, 52.083336f},
      {500, 1024, 5e-4f, 999.99994f, 1.9531249f},
      {500, 8192, 5e-4f, 999.99994f, 0.24414061f},
      {32767, 16384, 0.032767f, 15.259254f, 0.001862702f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "iclk " << c.iclk << ", nfft " << c.nfft);
    const Grid g = grid_from_clock(c.iclk, c.nfft);
    EXPECT_EQ(g.dt, c.dt);
    EXPECT_EQ(g.fmax, c.fmax);
    EXPECT_EQ(g.df, c.df);
    const Grid p = grid_from_period(c.dt, c.nfft);
    EXPECT_EQ(p.fmax, g.fmax);
    EXPECT_EQ(p.df, g.df);
  }
}

// The group-delay curve spaced its bins by 1 / (nfft · dt); for every clock a
// data file can carry and every power-of-two length that is the grid's df to
// the bit, so the curve lies where it did.
TEST(Grid, GroupDelaySpacingIsTheBinSpacing) {
  int differ = 0;
  for (int iclk = 1; iclk <= 32767; ++iclk)
    for (int nfft = 2; nfft <= 16384; nfft *= 2) {
      const Grid g = grid_from_clock(iclk, nfft);
      if (g.df != 1.0f / (g.dt * static_cast<float>(nfft)) && differ++ < 5)
        ADD_FAILURE() << "iclk " << iclk << ", nfft " << nfft << ": df " << g.df;
    }
  EXPECT_EQ(differ, 0);
}

}  // namespace
