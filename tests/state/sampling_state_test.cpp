// The sampling values derived from the clock and the FFT length, and the
// layout of the signal buffers that the longest record relies on.
#include <gtest/gtest.h>

#include "app/reset.h"
#include "state/state.h"

namespace {

TEST(SpineState, DerivedSamplingValues) {
  struct Case {
    int iclk, nfft;
    float dt, fmax, df;
  } cases[] = {
      {20, 512, 2.0e-5f, 25000.0f, 97.65625f},
      {20, 64, 2.0e-5f, 25000.0f, 781.25f},
      {20, 16384, 2.0e-5f, 25000.0f, 3.0517578f},
      {21, 512, 2.1e-5f, 23809.52f, 93.00595f},
      {500, 1024, 5.0e-4f, 1000.0f, 1.953125f},
  };
  for (const Case& c : cases) {
    reset_program_state();
    nsgnl.iclk = static_cast<std::int16_t>(c.iclk);
    nsgnl.nfft = static_cast<std::int16_t>(c.nfft);
    tyxdt();
    EXPECT_FLOAT_EQ(nsgnl.dt, c.dt) << c.iclk << " " << c.nfft;
    EXPECT_FLOAT_EQ(nsgnl.fmax, c.fmax) << c.iclk << " " << c.nfft;
    EXPECT_FLOAT_EQ(nsgnl.df, c.df) << c.iclk << " " << c.nfft;
  }
}

// xa runs on into xb and xb into xs; a 16384-point spectrum fits in xa, and
// the stimulus spectrum of the same length fits in xs without touching the
// output records.
TEST(SpineState, SignalBuffersRunOnIntoEachOther) {
  reset_program_state();
  EXPECT_EQ(&sigbuf.xa(kNbuf + 1), &sigbuf.xb(1));
  EXPECT_EQ(&sigbuf.xb(kNbuf + 1), &sigbuf.xs(1));
  EXPECT_GE(sigbuf.xa.size(), 16386);
  EXPECT_GE(sigbuf.xs.size(), 16386);
  for (long k = 0; k < 16386; ++k) sigbuf.xs[k] = 1.0f;
  for (long i = 1; i <= 16384; ++i) {
    ASSERT_EQ(sigbuf.idac(i), 0);
    ASSERT_EQ(sigbuf.idac2(i), 0);
  }
}

}  // namespace
