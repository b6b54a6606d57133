// The analyses of tyxconv on records made here: fractional-octave smoothing
// against band averages worked by hand, and the loudspeaker fit against the
// parameters the impedance curves were made from.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "tyxconv/convert.h"
#include "tyxconv/tsfit.h"

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// A one-channel conversion of nfft points (a/d mode 4, so H is the stored
// spectrum), bin k holding h(k) for k = 1 ... nfft/2.
Conversion record(int nfft, const std::function<cd(int)>& h) {
  DataFile df;
  df.h = {4, static_cast<std::int16_t>(nfft), 1.0f, 1, 20, 0.0f};
  df.a.assign(static_cast<std::size_t>(nfft) + 2, 0.0f);
  for (int k = 1; k <= nfft / 2; ++k) {
    cd v = h(k);
    df.a[2 * k] = static_cast<float>(v.real());
    df.a[2 * k + 1] = static_cast<float>(v.imag());
  }
  df.title = "record";
  return conv_from(df, "record");
}

double power(const Conversion& c, int k) {
  return std::norm(cd(c.ch[0].h[2 * k], c.ch[0].h[2 * k + 1]));
}

// nfft 64 (bins 1 ... 31 shown), |H|^2 = 1 everywhere and 9 at bin 16, the
// phase 10 k degrees. Bin k averages the bins j with k 2^(-1/2N) <= j <=
// k 2^(1/2N), so the peak's 8 extra reaches the bins whose band holds 16,
// shared among the bins of each band:
//   1/3 octave (2^(1/6) = 1.12246): bin 15: 13.36 ... 16.84 -> 14, 15, 16;
//     16: 14.25 ... 17.96 -> 15, 16, 17; 17: 15.15 ... 19.08 -> 16 ... 19;
//     14 (12.47 ... 15.71) and 18 (16.04 ... 20.20) miss it.
//   1 octave (2^(1/2) = 1.41421): bin 12: 8.49 ... 16.97 -> 9 ... 16 (8 bins);
//     16: 11.31 ... 22.63 -> 12 ... 22 (11); 22: 15.56 ... 31.11 -> 16 ... 31
//     (16); 11 and 23 miss it.
//   1/3 octave with bin 15 empty: it stays empty and counts in no band:
//     16 -> (9 + 1) / 2, 17 -> 12 / 4, 14 -> 13 and 14 only.
TEST(Smoothing, ASingleBinPeakSpreadsOverItsBands) {
  const struct {
    int n_oct;
    int empty;  // a bin holding nothing, or 0
    std::vector<std::pair<int, double>> want;  // bin, smoothed |H|^2
  } cases[] = {
      {3, 0, {{13, 1}, {14, 1}, {15, 1 + 8.0 / 3}, {16, 1 + 8.0 / 3}, {17, 1 + 8.0 / 4}, {18, 1}}},
      {1, 0, {{11, 1}, {12, 1 + 8.0 / 8}, {16, 1 + 8.0 / 11}, {22, 1 + 8.0 / 16}, {23, 1}, {31, 1}}},
      {3, 15, {{14, 1}, {15, 0}, {16, 5}, {17, 3}, {18, 1}}},
      {48, 0, {{15, 1}, {16, 9}, {17, 1}}},  // 2^(1/96) = 1.0072: every band one bin wide here
  };
  for (const auto& t : cases) {
    SCOPED_TRACE("1/" + std::to_string(t.n_oct) + " empty " + std::to_string(t.empty));
    auto h = [&](int k) {
      double m = k == t.empty ? 0.0 : k == 16 ? 3.0 : 1.0;
      return std::polar(m, 10.0 * k * kPi / 180);
    };
    Conversion c = record(64, h);
    conv_smooth(c, t.n_oct);
    for (auto [k, p] : t.want) EXPECT_NEAR(power(c, k), p, 1e-6) << "bin " << k;
    // The phase as it was, in every bin that holds a value.
    for (int k = 1; k < 32; ++k)
      if (k != t.empty) {
        EXPECT_NEAR(std::arg(cd(c.ch[0].h[2 * k], c.ch[0].h[2 * k + 1])), std::arg(h(k)), 1e-6) << k;
      }
  }
}

// A flat magnitude on any phase is its own average: flat to 1e-4 dB for
// every N, on the longest record.
TEST(Smoothing, AFlatResponseStaysFlat) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> ph(-kPi, kPi);
  std::vector<double> phase(8193);
  for (double& p : phase) p = ph(rng);
  const Conversion flat = record(16384, [&](int k) { return std::polar(0.37, phase[k]); });
  for (int n_oct = 1; n_oct <= 48; ++n_oct) {
    SCOPED_TRACE(n_oct);
    Conversion c = flat;
    conv_smooth(c, n_oct);
    double worst = 0;
    for (int k = 1; k < 8192; ++k) worst = std::max(worst, std::fabs(10 * std::log10(power(c, k)) - 20 * std::log10(0.37)));
    EXPECT_LT(worst, 1e-4);
  }
}

// A stereo file of the load Z behind r ohms as the measurement stores it:
// A the generator (volt in every bin), B = A Z / (r + Z).
struct Speaker {
  double re, le_mh, fs, qms, qes;
  cd z(double f) const {
    double res = re * qms / qes;
    return cd(re, 2 * kPi * f * le_mh * 1e-3) + res / cd(1, qms * (f / fs - fs / f));
  }
};
Conversion measured(const Speaker& s, double r, int nfft, int iclk, double noise = 0, unsigned seed = 1) {
  DataFile df;
  df.h = {3, static_cast<std::int16_t>(nfft), 2.0f, 1, static_cast<std::int16_t>(iclk), 0.0f};
  df.a.assign(static_cast<std::size_t>(nfft) + 2, 0.0f);
  df.b = df.a;
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0, noise);
  const double fbin = 1e6 / (static_cast<double>(nfft) * iclk);
  for (int k = 1; k <= nfft / 2; ++k) {
    cd z = s.z(k * fbin);
    cd b = 2.0 * z / (r + z) * cd(1 + g(rng), g(rng));
    df.a[2 * k] = 2.0f;
    df.b[2 * k] = static_cast<float>(b.real());
    df.b[2 * k + 1] = static_cast<float>(b.imag());
  }
  df.title = "speaker";
  return conv_from(df, "speaker");
}

// Speakers of different kinds on different grids (the resonance between bins,
// a few bins or a few dozen wide), with and without noise on B: the fit gives
// back what the curve was made of.
TEST(SpeakerFit, RecoversTheParametersOfTheCurve) {
  const struct {
    Speaker s;
    double r;
    int nfft, iclk;
    double noise, tol;  // relative noise on B; relative bound on fs, Re, the Qs (Le: 3 times it)
  } cases[] = {
      {{6, 0.5, 40, 3, 0.5}, 10, 8192, 20, 0, 1e-4},
      {{3.2, 0.1, 80, 8, 0.35}, 1000, 1024, 100, 0, 1e-4},
      {{7.5, 1.2, 25, 1.5, 0.9}, 8, 4096, 200, 0, 1e-4},
      {{5.6, 0.05, 120, 12, 0.6}, 22, 2048, 40, 0, 1e-4},
      {{6, 0.5, 40, 3, 0.5}, 10, 8192, 20, 1e-3, 1e-2},
      {{7.5, 1.2, 25, 1.5, 0.9}, 8, 4096, 200, 1e-3, 1e-2},
  };
  for (const auto& t : cases) {
    const Speaker& s = t.s;
    SCOPED_TRACE("fs " + std::to_string(s.fs) + " nfft " + std::to_string(t.nfft) + " noise " + std::to_string(t.noise));
    Conversion c = measured(s, t.r, t.nfft, t.iclk, t.noise);
    std::string why;
    auto fit = conv_ts(c, t.r, why);
    ASSERT_TRUE(fit) << why;
    double qts = s.qms * s.qes / (s.qms + s.qes);
    EXPECT_NEAR(fit->fs / s.fs, 1, t.tol);
    EXPECT_NEAR(fit->re / s.re, 1, t.tol);
    EXPECT_NEAR(fit->qms / s.qms, 1, t.tol);
    EXPECT_NEAR(fit->qes / s.qes, 1, t.tol);
    EXPECT_NEAR(fit->qts / qts, 1, t.tol);
    EXPECT_NEAR(fit->res / (s.re * s.qms / s.qes), 1, t.tol);
    EXPECT_NEAR(fit->le * 1e3 / s.le_mh, 1, 3 * t.tol);
    EXPECT_EQ(fit->bins, t.nfft / 2 - 1);
    // Exact curves fit to the floats they are stored in; on noise the error
    // is what the division by A - B makes of it, several times the noise.
    EXPECT_LT(fit->rms_err, t.noise == 0 ? 1e-5 : 20 * t.noise);
  }
}

// Curves that hold no resonance are refused with the reason: a plain
// resistor, an inductor in series with one, and a resonance below the first bin.
TEST(SpeakerFit, RefusesACurveWithoutAResonance) {
  const struct {
    Speaker s;
    const char* says;
  } cases[] = {
      {{8, 0, 1e-3, 1, 1e9}, "no resonance"},
      {{8, 2, 1e-3, 1, 1e9}, "no resonance"},
      {{6, 0.5, 5, 3, 0.5}, "no resonance"},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.says);
    Conversion c = measured(t.s, 10, 1024, 20);
    std::string why;
    EXPECT_FALSE(conv_ts(c, 10, why));
    EXPECT_NE(why.find(t.says), std::string::npos) << why;
  }
}

}  // namespace
