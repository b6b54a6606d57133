#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "common/program_end.h"
#include "dsp/fft.h"
#include "dsp/ham.h"
#include "dsp/sminmx.h"
#include "measure/stimulus.h"
#include "measure_fixture.h"
#include "pc/keyboard.h"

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

}  // namespace

using Stimulus = MeasureTest;

TEST_F(Stimulus, ChirpIsUnitMagnitudeQuadraticPhaseScaledToPeak) {
  for (int n : {64, 1024, 16384}) {
    std::vector<float> w(n + 2, 7.0f);
    float peak = 0.0f;
    DFSWEEP(w.data(), n, 32767.0f, peak);
    float lo, hi;
    SMINMX(w.data(), n, lo, hi);
    EXPECT_NEAR(std::max(-lo, hi), 32767.0f, 0.01f) << n;
    ASSERT_GT(peak, 0.0f);

    // Undo the scaling: the spectrum that was designed comes back.
    FAST(w.data(), n);
    double back = peak / 32767.0;
    EXPECT_NEAR(w[0] * back, 0.0, 1e-4) << n;
    for (int k = 1; k < n / 2; ++k) {
      std::complex<double> X(w[2 * k] * back, w[2 * k + 1] * back);
      double want = -2.0 * M_PI * double(k) * k / n;
      double err = std::remainder(std::arg(X) - want, 2.0 * M_PI);
      ASSERT_NEAR(std::abs(X), 1.0, 1e-3) << "n = " << n << " k = " << k;
      // the phase is formed in single precision: allow its rounding
      ASSERT_NEAR(err, 0.0, 1e-3 + 3e-7 * std::abs(want)) << "n = " << n << " k = " << k;
    }
    EXPECT_NEAR(std::abs(w[n] * back), 1.0, 1e-3) << n;
  }
}

TEST_F(Stimulus, ChirpAndImpulseOutputRecords) {
  ASSERT_TRUE(scratch_open(kUnitChirp));
  nsgnl.nfft = 4096;
  make_chirp(nsgnl.nfft, sigbuf.xchirp, nsgnl.cpeak);
  float cpeak = nsgnl.cpeak;
  std::vector<float> chirp(sigbuf.xchirp.data(), sigbuf.xchirp.data() + 4096);
  sigbuf.xchirp[5] = 99.0f;  // the record comes from the scratch file, not the buffer

  nsgnl.volt = 10.0f;
  chirp_now();
  EXPECT_EQ(nsgnl.fscal, cpeak);
  EXPECT_EQ(sigbuf.xchirp[5], chirp[5]);
  int big = 0;
  for (int i = 1; i <= 4096; ++i) big = std::max(big, std::abs(int(sigbuf.idac(i))));
  EXPECT_EQ(big, 32767);

  nsgnl.volt = 2.5f;
  chirp_now();
  for (int i = 1; i <= 4096; ++i)
    ASSERT_EQ(sigbuf.idac(i), std::int16_t(std::trunc(chirp[i - 1] * 0.25))) << i;

  for (int i = 1; i <= 4096; ++i) sigbuf.idac(i) = 5;
  nsgnl.volt = 5.0f;
  impulse_now();
  EXPECT_EQ(sigbuf.idac(1), 16383);
  for (int i = 2; i <= 4096; ++i) ASSERT_EQ(sigbuf.idac(i), 0) << i;
  EXPECT_EQ(sigbuf.idac(4097), 0);  // beyond nfft: untouched, and zero from the reset
  EXPECT_EQ(nsgnl.fscal, 1.0f);
}

TEST_F(Stimulus, ToneOnExactBins) {
  std::int16_t out[64];
  DFSINE(out, 64, 1, 1234.9f);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(out[i], 1234) << i;

  // kb = 2: one period; the first sample is already one step on.
  DFSINE(out, 64, 2, -20000.0f);
  int crossings = 0;
  for (int i = 1; i <= 64; ++i) {
    double want = -20000.0 * std::cos(2.0 * M_PI * i / 64);
    ASSERT_NEAR(out[i - 1], want, 1.0) << i;
    if (i > 1 && (out[i - 1] > 0) != (out[i - 2] > 0)) ++crossings;
  }
  EXPECT_EQ(crossings, 2);
  EXPECT_LE(out[63], -19999);
  EXPECT_GE(out[31], 19999);

  // An amplitude beyond full scale is refused.
  EXPECT_EQ(support::expect_end([&] { DFSINE(out, 64, 3, 32768.0f); }, 1).message, "dfsine overflow error");
}

TEST_F(Stimulus, HammingWeights) {
  float x3[3] = {1.0f, 1.0f, 1.0f};
  HAM(x3, 3);
  EXPECT_NEAR(x3[0], 0.08f, 1e-6f);
  EXPECT_NEAR(x3[1], 1.0f, 1e-6f);
  EXPECT_NEAR(x3[2], 0.08f, 1e-6f);
  float x5[5] = {2.0f, 2.0f, 2.0f, 2.0f, -2.0f};
  HAM(x5, 5);
  const float want[5] = {0.16f, 1.08f, 2.0f, 1.08f, -0.16f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(x5[i], want[i], 1e-6f) << i;
  float x1[1] = {3.0f};
  HAM(x1, 1);
  EXPECT_EQ(x1[0], 3.0f);
}

TEST_F(Stimulus, SimulatedLoopFirstCallShowsNoticeThenLoopsBack) {
  start_pc("x");
  for (int i = 1; i <= 64; ++i) sigbuf.idac(i) = std::int16_t(i * 1000 - 32000);
  sigbuf.xa[0] = 1.5f;
  sigbuf.xb[0] = 2.5f;
  std::int16_t ierr = 1;
  GETDAT(1, 25, sigbuf.idac.data(), sigbuf.xa.data(), sigbuf.xb.data(), 64, ierr, 0);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(sigbuf.xa[0], 1.5f);
  EXPECT_EQ(sigbuf.xb[0], 2.5f);
  std::vector<std::string> notice = {
      "C This version of Tyrax is a demo version.",
      "C It assumes that you do not have the QRM-40 Velmar Board.",
      "C It simulates a DAC-ADC looped condition.",
      "C Hit any key to continue...",
  };
  EXPECT_EQ(trace(), notice);

  // Later calls: no notice, no key, both channels = output * 10/32768.
  for (int n : {64, 16384}) {
    for (int i = 1; i <= n; ++i) sigbuf.idac(i) = std::int16_t((i * 37) % 65535 - 32767);
    ierr = 1;
    GETDAT(4, 25, sigbuf.idac.data(), sigbuf.xa.data(), sigbuf.xb.data(), n, ierr, 3);
    EXPECT_EQ(ierr, 0);
    for (int i = 1; i <= n; ++i) {
      float v = float(sigbuf.idac(i)) * 10.0f / 32768.0f;
      ASSERT_EQ(sigbuf.xa(i), v) << "n = " << n << " i = " << i;
      // with 16384 samples xb is the second half of xa's record
      if (n < 16384) {
        ASSERT_EQ(sigbuf.xb(i), v) << i;
      }
    }
  }
  EXPECT_EQ(trace(), notice);
  EXPECT_THROW(pc::key_waiting(), ProgramEnd);  // the one key was taken, nothing more
}

TEST_F(Stimulus, FirstCallTakesAnExtendedKeyWhole) {
  start_pc("<Up>z");
  std::int16_t ierr = 1;
  GETDAT(1, 25, sigbuf.idac2.data(), sigbuf.xa.data(), sigbuf.xb.data(), 64, ierr, 0);
  EXPECT_EQ(pc::read_key(), 'z');
}

// The rotation runs in double precision over the whole record: every sample of
// the longest record is the truncated (toward zero) exact cosine. Samples whose
// exact value lies within 1e-6 of an integer are left out (either side is fair).
TEST_F(Stimulus, ToneMatchesTruncatedExactCosineOverTheLongestRecord) {
  static std::int16_t out[16384];
  const long double twopi = 6.283185307179586476925286766559L;
  for (int kb : {2, 1001, 8192}) {
    for (float amp : {32767.0f, -12345.6f}) {
      DFSINE(out, 16384, kb, amp);
      int checked = 0;
      for (int i = 1; i <= 16384; ++i) {
        long double e = (long double)amp * cosl(twopi * (kb - 1) * i / 16384);
        if (fabsl(e - roundl(e)) < 1e-6L) continue;
        ++checked;
        ASSERT_EQ(out[i - 1], (int)truncl(e)) << "kb = " << kb << " amp = " << amp << " i = " << i;
      }
      EXPECT_GT(checked, 16000);
    }
  }
  DFSINE(out, 8, 1, -1234.9f);  // toward zero, not down
  for (int i = 0; i < 8; ++i) ASSERT_EQ(out[i], -1234) << i;

  DFSINE(out, 64, 17, 32767.0f);  // full scale itself is allowed
  EXPECT_EQ(out[63], 32767);
  EXPECT_THROW(DFSINE(out, 64, 17, std::nextafter(32767.0f, 1e9f)), ProgramEnd);
}

// With the chirp at full level every length gives a record within the output
// word whose peak is full scale, and the loop hands it back at 10/32768 V.
TEST_F(Stimulus, FullLevelChirpForEveryLengthThroughTheLoop) {
  ASSERT_TRUE(scratch_open(kUnitChirp));
  start_pc("x");
  std::int16_t ierr = 1;
  GETDAT(1, 25, sigbuf.idac2.data(), sigbuf.xa.data(), sigbuf.xb.data(), 64, ierr, 0);
  nsgnl.volt = 10.0f;
  for (int n = 64; n <= 16384; n *= 2) {
    nsgnl.nfft = static_cast<std::int16_t>(n);
    make_chirp(nsgnl.nfft, sigbuf.xchirp, nsgnl.cpeak);
    chirp_now();
    int big = 0;
    for (int i = 1; i <= n; ++i) big = std::max(big, std::abs(int(sigbuf.idac(i))));
    EXPECT_EQ(big, 32767) << n;
    ierr = 1;
    GETDAT(1, 25, sigbuf.idac.data(), sigbuf.xa.data(), sigbuf.xb.data(), n, ierr, 1);
    EXPECT_EQ(ierr, 0);
    for (int i = 1; i <= n; ++i)
      ASSERT_EQ(sigbuf.xa(i), float(sigbuf.idac(i)) * (10.0f / 32768.0f)) << "n = " << n << " i = " << i;
  }
}

namespace {

// A back end that records what GETDAT hands it and answers a chosen status.
struct Recorder : AcqBackend {
  int starts = 0, plays = 0;
  int navg = 0, iclk = 0, n = 0, iadflag = 0, ierr_in = -1;
  float* xb = nullptr;
  std::int16_t answer = 0;
  void start(std::int16_t& ierr) override {
    ++starts;
    ierr = answer;
  }
  void play_record(int a, int c, const std::int16_t*, float* xa, float* b, int nn, std::int16_t& ierr,
                   int flag) override {
    ++plays;
    xb = b;
    navg = a, iclk = c, n = nn, iadflag = flag, ierr_in = ierr;
    xa[0] = 42.0f;
    ierr = answer;
  }
};

}  // namespace

TEST_F(Stimulus, AnotherBackEndTakesTheSameCallsWithoutTheNotice) {
  start_pc("");
  Recorder rec;
  set_acq_backend(&rec);
  std::int16_t ierr = 1;
  GETDAT(1, 25, sigbuf.idac2.data(), sigbuf.xa.data(), sigbuf.xb.data(), 64, ierr, 0);
  EXPECT_EQ(rec.starts, 1);
  EXPECT_EQ(rec.plays, 0);
  EXPECT_EQ(ierr, 0);

  rec.answer = 3;
  ierr = 2;  // the noise floor's later passes
  GETDAT(8, 40, sigbuf.idac.data(), sigbuf.xa.data(), sigbuf.xb.data(), 2048, ierr, 5);
  EXPECT_EQ(rec.starts, 1);
  EXPECT_EQ(rec.plays, 1);
  EXPECT_EQ(rec.navg, 8);
  EXPECT_EQ(rec.iclk, 40);
  EXPECT_EQ(rec.n, 2048);
  EXPECT_EQ(rec.iadflag, 5);
  EXPECT_EQ(rec.ierr_in, 2);
  EXPECT_EQ(ierr, 3);
  EXPECT_EQ(sigbuf.xa[0], 42.0f);
  EXPECT_EQ(trace(), std::vector<std::string>{});  // no notice, no key taken

  set_acq_backend(nullptr);  // the simulated loop again, past its first call
  sigbuf.idac(1) = 16384;
  GETDAT(1, 25, sigbuf.idac.data(), sigbuf.xa.data(), sigbuf.xb.data(), 64, ierr, 1);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(sigbuf.xa(1), 5.0f);
  EXPECT_EQ(&acq_backend(), &simulated_loop());
}

// A 16384-point record of channel A runs on through xb: the back end is then
// given no channel-B buffer to fill; shorter records and buffers of their own
// keep theirs.
TEST_F(Stimulus, BackEndGetsNoChannelBInsideTheLongRecord) {
  start_pc("");
  Recorder rec;
  set_acq_backend(&rec);
  std::int16_t ierr = 1;
  GETDAT(1, 25, sigbuf.idac2.data(), sigbuf.xa.data(), sigbuf.xb.data(), 64, ierr, 0);  // start-up call
  static float own_b[16384];
  struct Case {
    int n;
    float* xb;
    float* given;
  } cases[] = {
      {16384, sigbuf.xb.data(), nullptr},
      {8192, sigbuf.xb.data(), sigbuf.xb.data()},
      {64, sigbuf.xb.data(), sigbuf.xb.data()},
      {512, own_b, own_b},
      {512, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    rec.xb = reinterpret_cast<float*>(&rec);  // neither null nor a buffer
    GETDAT(1, 25, sigbuf.idac.data(), sigbuf.xa.data(), c.xb, c.n, ierr, 1);
    EXPECT_EQ(rec.xb, c.given) << "n = " << c.n;
  }
  set_acq_backend(nullptr);
}
