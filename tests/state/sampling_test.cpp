#include <gtest/gtest.h>

#include <cstdint>

#include "state/sampling.h"
#include "state/state.h"

namespace {

// Only channel A takes the longest record, and a smaller longest length on
// offer moves the limit down with it.
TEST(Sampling, LengthAllowedPerMode) {
  struct Case {
    int nfft;
    AdMode mode;
    int longest;
    bool want;
  };
  const Case cases[] = {
      {16384, AdMode::ChannelA, kLongestRecord, true}, {16384, AdMode::ChannelB, kLongestRecord, false},
      {16384, AdMode::Stereo, kLongestRecord, false},  {16384, AdMode::RatioAB, kLongestRecord, false},
      {16384, AdMode::RatioBA, kLongestRecord, false}, {8192, AdMode::Stereo, kLongestRecord, true},
      {64, AdMode::RatioBA, kLongestRecord, true},     {8192, AdMode::Stereo, 8192, false},
      {8192, AdMode::ChannelA, 8192, true},            {4096, AdMode::ChannelB, 8192, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(length_allowed(c.nfft, c.mode, c.longest), c.want)
        << c.nfft << " mode " << static_cast<int>(c.mode) << " longest " << c.longest;
}

// 10 V are 32767 counts, each product rounded to single precision in the
// order written: worked by hand in exact binary fractions.
TEST(Sampling, OutputScale) {
  EXPECT_EQ(counts_of(10.0f), 32767.0f);
  EXPECT_EQ(counts_of(5.0f), 16383.5f);  // 163835 / 10
  EXPECT_EQ(counts_of(0.5f, 10.0f), 16383.5f);
  EXPECT_EQ(volts_of(32767.0f, 1.0f), 10.0f);
  EXPECT_EQ(volts_of(-32767.0f, 0.25f), -2.5f);
  // 0.1 is not a binary fraction: the product 0.1f * 32767 is rounded before
  // the division, as the output records have always been made.
  const float v = 0.1f;
  const float product = v * 32767.0f;
  EXPECT_EQ(counts_of(v), product / 10.0f);
  const float scaled = 3.0f * 10.0f;
  EXPECT_EQ(volts_of(3.0f, 0.3f), scaled * 0.3f / 32767.0f);
}

// The values an entry routine takes from the blocks are the blocks' own.
TEST(Sampling, TakenFromTheBlocks) {
  reset_state_blocks();
  nsgnl.nfft = 1024;
  nsgnl.iclk = 20;
  nsgnl.set_admode(AdMode::Stereo);
  nsgnl.navg = 3;
  nsgnl.volt = 2.5f;
  nsgnl.tcor = -0.25f;
  nsgnl.ich1 = 1;
  nsgnl.ich2 = 2;
  const Grid g = tyxdt();
  const Sampling s = sampling_now();
  EXPECT_EQ(s.nfft, 1024);
  EXPECT_EQ(s.iclk, 20);
  EXPECT_EQ(s.mode, AdMode::Stereo);
  EXPECT_EQ(s.navg, 3);
  EXPECT_EQ(s.volt, 2.5f);
  EXPECT_EQ(s.tcor, -0.25f);
  EXPECT_EQ(s.ich2, 2);
  EXPECT_EQ(s.grid.dt, g.dt);
  EXPECT_EQ(s.grid.df, g.df);
  EXPECT_EQ(s.grid.fmax, g.fmax);
  Records r = records_now();
  r.fscal = 4.0f;  // the scale is the block's, not a copy
  EXPECT_EQ(nsgnl.fscal, 4.0f);
  EXPECT_EQ(r.xa.data(), sigbuf.xa.data());
  EXPECT_EQ(r.idac.data(), sigbuf.idac.data());
}

}  // namespace
