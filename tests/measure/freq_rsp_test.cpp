// The frequency-response pipeline on the simulated loop: what the buffers
// hold after a pass, in every a/d mode.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "app/reset.h"
#include "daq/backend.h"
#include "measure/freq_rsp.h"
#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "state/state.h"

namespace {

// The output records on the settings and records of the state blocks.
void chirp_now() {
  Records r = records_now();
  chirp_record(sampling_now(), r, sigbuf.xchirp, nsgnl.cpeak);
}
void impulse_now() {
  Records r = records_now();
  impulse_record(sampling_now(), r);
}

// The loop gain of the simulated board: in at 10/32768 V per count, the
// stimulus counted at 10/32767 V per count.
constexpr double kLoop = 32767.0 / 32768.0;

std::complex<double> bin(Vec<float> x, int k) { return {x[2 * k], x[2 * k + 1]}; }

class FreqRsp : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    nsgnl.nfft = 512;
    nsgnl.iclk = 20;
    tyxdt();
    nsgnl.volt = 5.0f;
    nsgnl.navg = 1;
    ASSERT_TRUE(scratch_open(kUnitChirp));
    make_chirp(nsgnl.nfft, sigbuf.xchirp, nsgnl.cpeak);
  }
  void TearDown() override { scratch_close_all(); }

  // The record of the noise type through the loop, then the pipeline
  // around its plot.
  void pass(int iadflag, int inoise = 1) {
    nsgnl.iadflag = static_cast<std::int16_t>(iadflag);
    nsgnl.ich1 = iadflag == 2 ? 2 : 1;
    nsgnl.ich2 = iadflag == 2 || iadflag == 3 ? 2 : 1;
    if (inoise == 1) chirp_now();
    else impulse_now();
    std::int16_t ierr = 1;
    // As GETDAT hands it over: the longest record has no channel B of its own.
    float* xb = nsgnl.nfft < 16384 ? sigbuf.xb.data() : nullptr;
    simulated_loop().play_record(1, nsgnl.iclk, sigbuf.idac.data(), sigbuf.xa.data(), xb, nsgnl.nfft,
                                 ierr, iadflag);
    ASSERT_EQ(ierr, 0);
    Records r = records_now();
    frscal(sampling_now(), r);
    frdiv(sampling_now(), r, true);
  }

  // Every bin but DC is m e^(i theta_k); DC is 0.
  void expect_response(Vec<float> x, double m, double delay_ms) {
    const double twopi = 8.0 * std::atan(1.0);
    EXPECT_EQ(x[0], 0.0f);
    EXPECT_EQ(x[1], 0.0f);
    for (int k = 1; k <= nsgnl.nfft / 2; ++k) {
      double theta = twopi * k * nsgnl.df * delay_ms * 0.001;
      std::complex<double> want = std::polar(m, theta);
      // single precision: the angle itself carries a rounding of about theta * 2^-23
      double tol = (2e-5 + 4e-7 * std::fabs(theta)) * m;
      ASSERT_LT(std::abs(bin(x, k) - want), tol) << "bin " << k << " got " << bin(x, k);
    }
  }
};

TEST_F(FreqRsp, ChannelAOfTheLoopIsFlatAtTheOutputLevel) {
  pass(1);
  expect_response(sigbuf.xa, 5.0 * kLoop, 0.0);
  EXPECT_EQ(nsgnl.fscal, nsgnl.cpeak);
}

TEST_F(FreqRsp, ImpulseGivesTheSameResponse) {
  nsgnl.volt = 2.0f;
  pass(1, 2);
  expect_response(sigbuf.xa, 2.0 * kLoop, 0.0);
  EXPECT_EQ(nsgnl.fscal, 1.0f);
}

TEST_F(FreqRsp, DelayCorrectionTurnsThePhase) {
  nsgnl.tcor = 1.0f;
  pass(1);
  expect_response(sigbuf.xa, 5.0 * kLoop, 1.0);
}

TEST_F(FreqRsp, ChannelBAndStereo) {
  pass(2);
  expect_response(sigbuf.xb, 5.0 * kLoop, 0.0);
  pass(3);
  expect_response(sigbuf.xa, 5.0 * kLoop, 0.0);
  expect_response(sigbuf.xb, 5.0 * kLoop, 0.0);
}

TEST_F(FreqRsp, RatioModesAreOneWithoutTheStimulus) {
  for (int mode : {4, 5}) {
    nsgnl.tcor = mode == 5 ? -0.25f : 0.0f;
    pass(mode);
    expect_response(sigbuf.xa, 1.0, nsgnl.tcor);
    // The stimulus stays a record in volts: its first sample is idac(1) V.
    EXPECT_FLOAT_EQ(sigbuf.xs(1), sigbuf.idac(1) * 10.0f * nsgnl.fscal / 32767.0f);
  }
}

TEST_F(FreqRsp, LongestRecordOnChannelA) {
  nsgnl.nfft = 16384;
  tyxdt();
  make_chirp(nsgnl.nfft, sigbuf.xchirp, nsgnl.cpeak);
  nsgnl.tcor = 0.5f;
  pass(1);
  expect_response(sigbuf.xa, 5.0 * kLoop, 0.5);
}

// An empty denominator bin gives numerator / 1e-30, not an overflow.
TEST_F(FreqRsp, EmptyBinDividesByTheGuard) {
  nsgnl.iadflag = 4;
  nsgnl.fscal = 1.0f;
  for (int i = 1; i <= nsgnl.nfft; ++i) {
    sigbuf.xa(i) = i == 1 ? 1.0f : 0.0f;  // a unit impulse: every bin 1
    sigbuf.xb(i) = 0.0f;
  }
  Records r = records_now();
  frscal(sampling_now(), r);
  for (int k = 1; k <= nsgnl.nfft / 2; ++k) {
    ASSERT_TRUE(std::isfinite(sigbuf.xa[2 * k])) << k;
    ASSERT_NEAR(sigbuf.xa[2 * k], 1.0e30f, 1.0e25f) << k;
  }
}

// Without an output level the buffers keep the scaled spectra: the loop's
// record over its spectrum scale.
TEST_F(FreqRsp, ZeroLevelSkipsTheDivision) {
  pass(1, 2);  // impulse at 5 V: idac(1) = 16383
  nsgnl.volt = 0.0f;
  std::int16_t ierr = 1;
  simulated_loop().play_record(1, nsgnl.iclk, sigbuf.idac.data(), sigbuf.xa.data(), sigbuf.xb.data(),
                               nsgnl.nfft, ierr, 1);
  Records r = records_now();
  frscal(sampling_now(), r);
  frdiv(sampling_now(), r, true);
  for (int k = 0; k <= nsgnl.nfft / 2; ++k)
    ASSERT_NEAR(std::abs(bin(sigbuf.xa, k)), 16383.0 * 10.0 / 32768.0, 1e-3) << k;
}

}  // namespace
