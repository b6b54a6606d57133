// The numbers behind the tone and distortion commands: the frequency and
// amplitude checks, bin snapping, the harmonic amplitudes of a constructed
// record against a direct DFT, the level-sweep stop and the gain-plot limits.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "dsp/fft.h"
#include "measure/tones.h"

namespace {

// nfft 512 at fmax 20 kHz: df = 78.125 Hz. The numbers in the lines are
// gfortran's G9.3 of df, fmax - df, 10.0 and 0.0.
TEST(ToneChecks, MessagesAndBins) {
  const float df = 78.125f, fmax = 20000.0f;
  EXPECT_EQ(tonechk(50.0f, df, fmax), " ERROR: Tone frequency must be greater than  78.1     Hz.");
  EXPECT_EQ(tonechk(19950.0f, df, fmax), " ERROR: Tone frequency must be less than 0.199E+05 Hz.");
  for (float ok : {78.125f, 1000.0f, 19921.875f}) EXPECT_EQ(tonechk(ok, df, fmax), "") << ok;

  struct {
    float f;
    int kb;
  } bins[] = {{1000.0f, 14}, {78.125f, 2}, {117.1875f, 3} /* half a bin: away from zero */, {19921.875f, 256}};
  for (auto c : bins) EXPECT_EQ(tonebin(c.f, 257, fmax), c.kb) << c.f;
  EXPECT_FLOAT_EQ((tonebin(1000.0f, 257, fmax) - 1) * df, 1015.625f);

  EXPECT_EQ(ampchk(11.0f, 10.0f), " ERROR: amplitude must be less than  10.0     volts.");
  EXPECT_EQ(ampchk(-1.0f, 10.0f), " ERROR: amplitude must be at least  0.00     volts.");
  EXPECT_EQ(ampchk(0.5f, 0.0f), " ERROR: amplitude must be less than  0.00     volts.");
  EXPECT_EQ(ampchk(0.0f, 0.0f), "");
  EXPECT_EQ(ampchk(10.0f, 10.0f), "");
}

// A record of n samples: a fundamental of 1 V on bin 13, a 2nd harmonic of
// 1 % and a 3rd of 0.1 %, DC and Nyquist content (which THD+N leaves out),
// and white noise of 1 mV RMS. The expectations come from a direct DFT in
// double precision, not from the FFT.
TEST(Harmonics, ConstructedRecord) {
  const int n = 512, b = 13;
  const double twopi = 8.0 * std::atan(1.0);
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0.0, 1.0e-3);
  std::vector<double> rec(n);
  for (int i = 0; i < n; ++i)
    rec[i] = std::cos(twopi * b * i / n) + 0.01 * std::cos(twopi * 2 * b * i / n + 0.3) +
             0.001 * std::sin(twopi * 3 * b * i / n) + 0.5 + 0.2 * ((i % 2) ? -1 : 1) + noise(rng);
  auto dft = [&](int k) {
    std::complex<double> s = 0;
    for (int i = 0; i < n; ++i) s += rec[i] * std::polar(1.0, -twopi * k * i / n);
    return s;
  };
  double ssq = 0;
  for (int k = 1; k <= n / 2 - 1; ++k)
    if (k != b) ssq += std::norm(dft(k));
  double rest = 2.0 / n * std::sqrt(ssq);

  std::vector<float> x(n + 2);
  for (int i = 0; i < n; ++i) x[i] = static_cast<float>(rec[i]);
  FAST(x.data(), n);
  Harmonics h = harmonics(x.data(), n, b + 1);
  EXPECT_NEAR(h.a1, 1.0, 1e-4);
  EXPECT_NEAR(h.a2, 2.0 / n * std::abs(dft(2 * b)), 1e-6);
  EXPECT_NEAR(h.a2, 0.01, 3e-4);  // the noise moves a bin by about 1e-3 * sqrt(2/n)
  EXPECT_NEAR(h.a3, 0.001, 3e-4);
  EXPECT_NEAR(h.rest, rest, 1e-5);
  // Harmonics and noise together: sqrt(h2^2 + h3^2 + noise over 254 bins).
  EXPECT_NEAR(h.rest, std::sqrt(0.01 * 0.01 + 0.001 * 0.001 + 2.0 * 1e-6 * 254 / 256), 1.5e-3);
  EXPECT_EQ(h.b2, 26);
  EXPECT_EQ(h.b3, 39);

  // A tone at 8 kHz of 20 kHz: bin 102; the 3rd harmonic's bin 306 lies
  // beyond Nyquist and reads nothing.
  Harmonics hi = harmonics(x.data(), n, 103);
  EXPECT_EQ(hi.b3, 306);
  EXPECT_EQ(hi.a3, 0.0f);
}

// The level sweep: 6 dB steps from volt down to the axis minimum max(yl, 1 mV).
TEST(LevelSweep, LevelsAboveTheAxisMinimum) {
  EXPECT_FLOAT_EQ(lvlgain(1), 1.0f);
  EXPECT_NEAR(lvlgain(2), 0.501187, 1e-6);
  EXPECT_NEAR(lvlgain(15), std::pow(10.0, -84.0 / 20.0), 1e-9);
  struct {
    float volt, yl;
    int n;
  } cases[] = {
      {10.0f, 1.0e-4f, 14},  // 10 V .. 1.26 mV; 0.63 mV lies below 1 mV
      {5.0f, 1.0e-3f, 13},   // 5 V .. 1.26 mV
      {10.0f, 1.0f, 4},      // 10, 5, 2.5, 1.26 V
      {-10.0f, 1.0e-4f, 14}, // the level's size counts
      {1.0e5f, 1.0e-4f, 15}, // never more than 15
      {5.0e-4f, 0.0f, 0},    // the output itself below the axis
  };
  for (auto c : cases) EXPECT_EQ(lvlcount(c.volt, c.yl), c.n) << c.volt << " " << c.yl;
}

// Hand-worked: d = 20 log10(gmax/gmin) + 1, m = max(d/10, 1),
// lower trunc(10 gmin/m)/10, upper (trunc(10 gmax m) + 1)/10.
TEST(GainPlot, Limits) {
  struct {
    std::vector<float> g;
    float lo, hi;
  } cases[] = {
      {{1.0f, 0.5f}, 0.5f, 1.1f},           // d = 7.0: m = 1
      {{0.99997f, 0.87f, 0.95f}, 0.8f, 1.0f},  // the loop's gains near 1
      {{2.0f, 0.02f}, 0.01f, 8.3f},         // d = 41, m = 4.1: lower limit 0 becomes the decade below
      {{1.0f}, 1.0f, 1.1f},                 // one level
  };
  for (auto& c : cases) {
    float lo, hi;
    gainlims(c.g.data(), static_cast<int>(c.g.size()), lo, hi);
    EXPECT_FLOAT_EQ(lo, c.lo) << c.g[0];
    EXPECT_FLOAT_EQ(hi, c.hi) << c.g[0];
  }
}

}  // namespace
