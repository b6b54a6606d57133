// The single take of the programs beside tyrax, on the loop and the device
// model: the loop gives the output back on both inputs; the model gives H on
// the record's own grid at the take's rate, its polynomial on the volts,
// channel B as the stimulus, and the same numbers as a measurement's record;
// both refuse a take they cannot make, and say why.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "daq/backend.h"
#include "daq/model.h"
#include "daq/model_support.h"
#include "measure/stimulus.h"

namespace {

using model_support::cplx;
using model_support::dft;
using model_support::parsed;

// A chirp of n samples at 0.8 V peak: energy in every bin.
std::vector<float> chirp_volts(int n) {
  std::vector<float> wave(n + 2);
  float peak = 0.0f;
  DFSWEEP(wave.data(), n, 1.0f, peak);
  std::vector<float> v(n);
  for (int i = 0; i < n; ++i) v[i] = 0.8f * wave[i] / peak;
  return v;
}

struct Take {
  std::vector<float> a, b;
  std::int16_t ierr = -1;
};

Take take(AcqBackend& be, const std::vector<float>& out, double rate) {
  const int n = static_cast<int>(out.size());
  Take t{std::vector<float>(n, -99.0f), std::vector<float>(n, -99.0f)};
  be.play_record_once(out.data(), n, rate, t.a.data(), t.b.data(), t.ierr);
  return t;
}

TEST(SingleTake, TheLoopGivesTheOutputBackOnBothInputs) {
  std::vector<float> out = chirp_volts(1024);
  out[3] = 9.99f;  // volts as they are, not counts
  Take t = take(simulated_loop(), out, 44100);
  ASSERT_EQ(t.ierr, kAcqOk);
  EXPECT_EQ(t.a, out);
  EXPECT_EQ(t.b, out);
  std::vector<float> a(out.size());
  std::int16_t ierr = -1;
  simulated_loop().play_record_once(out.data(), 1024, 44100, a.data(), nullptr, ierr);  // channel A only
  EXPECT_EQ(ierr, kAcqOk);
  EXPECT_EQ(a, out);
  EXPECT_EQ(simulated_loop().native_rate(), 0.0);
  EXPECT_EQ(simulated_loop().full_scale(), 10.0);
}

// Each linear item and the load at the take's own rate: bin k is k rate/n Hz.
TEST(SingleTake, TheModelCarriesHInEveryBinAtTheTakesRate) {
  const int n = 512;
  const double rate = 44100, df = rate / n;
  std::vector<float> out = chirp_volts(n);
  auto S = dft(out);
  for (const char* text : {"gain=0.5;lp=2000,0.707", "delay=0.37", "hp=300,0.5", "peak=1000,2,-6",
                           "zload=6,0.5,40,3,0.5;rseries=10"}) {
    SCOPED_TRACE(text);
    DeviceModel m(parsed(text));
    Take t = take(m, out, rate);
    ASSERT_EQ(t.ierr, kAcqOk);
    auto A = dft(t.a), B = dft(t.b);
    const Dut& d = m.dut();
    for (int k = 1; k <= n / 2; ++k) {
      cplx h = d.h(k * df), hb = d.load ? d.divider(k * df) * h : 1.0;
      if (k == n / 2) h = h.real(), hb = d.load ? (d.divider(k * df) * h).real() : 1.0;
      ASSERT_LT(std::abs(A[k] / S[k] - h), 1e-5 * std::abs(h)) << "A, bin " << k;
      ASSERT_LT(std::abs(B[k] / S[k] - hb), 1e-5 * std::abs(hb)) << "B, bin " << k;
    }
    if (!d.load) {
      EXPECT_EQ(t.b, out) << "channel B is the stimulus, sample for sample";
    }
  }
}

// A tone of A volts through y = x + a2 x^2 + a3 x^3 (volts, not counts):
// a2 A^2/2 at DC and 2f, a3 A^3/4 at 3f, A + 3 a3 A^3/4 at f.
TEST(SingleTake, TheModelsPolynomialActsOnTheVolts) {
  const int n = 1024, kb = 10;
  const double A = 2.0, a2 = 0.1, a3 = 0.02;
  std::vector<float> out(n);
  for (int j = 0; j < n; ++j) out[j] = static_cast<float>(A * std::cos(2 * M_PI * kb * j / n));
  DeviceModel m(parsed("poly=0.1,0.02"));
  Take t = take(m, out, 48000);
  auto X = dft(t.a);
  auto amp = [&](int k) { return std::abs(X[k]) * 2.0 / n; };
  EXPECT_NEAR(std::abs(X[0]) / n, a2 * A * A / 2, 1e-6);
  EXPECT_NEAR(amp(kb), A + 3 * a3 * A * A * A / 4, 1e-6);
  EXPECT_NEAR(amp(2 * kb), a2 * A * A / 2, 1e-6);
  EXPECT_NEAR(amp(3 * kb), a3 * A * A * A / 4, 1e-6);
  EXPECT_LT(amp(4 * kb), 1e-6);
}

// The take and a measurement's record go through one path: the counts of a
// record as volts at the rate of its clock give the same samples.
TEST(SingleTake, TheModelsTakeIsAMeasurementsRecord) {
  const int n = 2048, iclk = 25;
  std::vector<float> wave(n + 2);
  float peak = 0.0f;
  DFSWEEP(wave.data(), n, 16384.0f, peak);
  std::vector<std::int16_t> counts(n);
  std::vector<float> volts(n);
  for (int i = 0; i < n; ++i) {
    counts[i] = static_cast<std::int16_t>(wave[i]);
    volts[i] = static_cast<float>(counts[i] * (10.0 / 32768.0));
  }
  for (const char* text : {"poly=0.01,0.001;lp=2000,0.707;delay=0.1", "gain=0.5", "noise=0.01;seed=3"}) {
    SCOPED_TRACE(text);
    DeviceModel rec(parsed(text)), once(parsed(text));
    std::vector<float> ra(n), rb(n);
    std::int16_t ierr = 1;
    rec.play_record(1, iclk, counts.data(), ra.data(), rb.data(), n, ierr, 3);
    ASSERT_EQ(ierr, 0);
    Take t = take(once, volts, 1.0e6 / iclk);
    ASSERT_EQ(t.ierr, kAcqOk);
    for (int i = 0; i < n; ++i) {
      ASSERT_NEAR(t.a[i], ra[i], 1e-6) << "A, sample " << i;
      ASSERT_NEAR(t.b[i], rb[i], 1e-6) << "B, sample " << i;
    }
  }
}

TEST(SingleTake, TakesThatCannotBeMadeAreRefusedWithAReason) {
  DeviceModel model(parsed("lp=1000,1"));
  struct Case {
    int n;
    double rate;
  } cases[] = {{48, 48000}, {1, 48000}, {1 << 21, 48000}, {1024, 0}, {1024, -44100}};
  for (AcqBackend* be : {static_cast<AcqBackend*>(&model), &simulated_loop()})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.n) + " samples at " + std::to_string(c.rate) + " Hz");
      std::vector<float> out(64, 0.5f), a(64), b(64);
      std::int16_t ierr = 0;
      // A refused take reads nothing, so the buffers may be shorter than n.
      be->play_record_once(out.data(), c.n, c.rate, a.data(), b.data(), ierr);
      EXPECT_EQ(ierr, kAcqFailed);
      EXPECT_FALSE(be->once_error().empty());
    }
  // A take that works clears the reason.
  std::vector<float> out(64, 0.5f), a(64), b(64);
  std::int16_t ierr = 0;
  model.play_record_once(out.data(), 64, 48000, a.data(), b.data(), ierr);
  EXPECT_EQ(ierr, kAcqOk);
  EXPECT_EQ(model.once_error(), "");
}

}  // namespace
