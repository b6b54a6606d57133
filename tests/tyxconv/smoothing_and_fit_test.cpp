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
  double k = 0, n = 0;         // a lossy coil K (jw)^n (ohms s^n), none when k is 0
  double l2_mh = 0, r2 = 0;    // L2 parallel R2, none when l2_mh is 0
  cd z(double f) const {
    double res = re * qms / qes, w = 2 * kPi * f;
    cd v = cd(re, w * le_mh * 1e-3) + res / cd(1, qms * (f / fs - fs / f));
    if (k > 0) v += k * std::pow(cd(0, w), n);
    if (l2_mh > 0) v += 1.0 / (1.0 / cd(0, w * l2_mh * 1e-3) + 1.0 / r2);
    return v;
  }
};
// noise: relative on B; additive: Gaussian noise of that rms on the real and
// imaginary parts of both A and B, as white noise on both inputs makes it.
Conversion measured(const Speaker& s, double r, int nfft, int iclk, double noise = 0, unsigned seed = 1,
                    double additive = 0) {
  DataFile df;
  df.h = {3, static_cast<std::int16_t>(nfft), 2.0f, 1, static_cast<std::int16_t>(iclk), 0.0f};
  df.a.assign(static_cast<std::size_t>(nfft) + 2, 0.0f);
  df.b = df.a;
  std::mt19937 rng(seed);
  std::normal_distribution<double> g(0, noise), ga(0, additive);
  const double fbin = 1e6 / (static_cast<double>(nfft) * iclk);
  for (int k = 1; k <= nfft / 2; ++k) {
    cd z = s.z(k * fbin);
    cd b = 2.0 * z / (r + z) * cd(1 + g(rng), g(rng));
    cd a = 2.0;
    if (additive > 0) {
      a += 2.0 * cd(ga(rng), ga(rng));
      b += 2.0 * cd(ga(rng), ga(rng));
    }
    df.a[2 * k] = static_cast<float>(a.real());
    df.a[2 * k + 1] = static_cast<float>(a.imag());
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
    EXPECT_EQ(fit->coil, TsCoil::le);  // a lossless coil stays one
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

// Voice coils with losses: a semi-inductance K (jw)^n for several n, and Le
// in series with L2 parallel R2. The fit takes the form the curve was made
// with and gives back every parameter of it; a plain Le on such a curve
// (the fit before the lossy forms: Re 7.04, Qes 0.645 for the first case)
// is off by a quarter, and its rms error says so.
TEST(SpeakerFit, LossyCoilsTakeTheirOwnForm) {
  const struct {
    Speaker s;
    TsCoil want;
  } cases[] = {
      {{6, 0, 40, 3, 0.5, 0.0069, 0.7}, TsCoil::semi},
      {{6, 0, 40, 3, 0.5, 0.05, 0.5}, TsCoil::semi},
      {{4, 0, 65, 6, 0.45, 0.002, 0.85}, TsCoil::semi},
      {{6, 0.3, 40, 3, 0.5, 0, 0, 0.8, 6}, TsCoil::l2r2},
      {{7.5, 0.1, 25, 1.5, 0.9, 0, 0, 2.0, 3}, TsCoil::l2r2},
  };
  for (const auto& t : cases) {
    const Speaker& s = t.s;
    SCOPED_TRACE("fs " + std::to_string(s.fs) + " k " + std::to_string(s.k) + " n " + std::to_string(s.n) + " L2 " +
                 std::to_string(s.l2_mh));
    Conversion c = measured(s, 10, 8192, 20);
    std::string why;
    auto fit = conv_ts(c, 10, why);
    ASSERT_TRUE(fit) << why;
    EXPECT_EQ(fit->coil, t.want);
    const double qts = s.qms * s.qes / (s.qms + s.qes);
    EXPECT_NEAR(fit->re / s.re, 1, 1e-4);
    EXPECT_NEAR(fit->fs / s.fs, 1, 1e-4);
    EXPECT_NEAR(fit->qms / s.qms, 1, 1e-4);
    EXPECT_NEAR(fit->qes / s.qes, 1, 1e-4);
    EXPECT_NEAR(fit->qts / qts, 1, 1e-4);
    if (t.want == TsCoil::semi) {
      EXPECT_NEAR(fit->ke / s.k, 1, 1e-3);
      EXPECT_NEAR(fit->ne, s.n, 1e-4);
    } else {
      EXPECT_NEAR(fit->le * 1e3, s.le_mh, 1e-3 * s.le_mh);
      EXPECT_NEAR(fit->l2 * 1e3 / s.l2_mh, 1, 1e-3);
      EXPECT_NEAR(fit->r2 / s.r2, 1, 1e-3);
    }
    EXPECT_LT(fit->rms_err, 1e-5);
    EXPECT_EQ(fit->rms_err, fit->rms_of[static_cast<int>(t.want)]);
    EXPECT_GT(fit->rms_of[0], 0.02);  // the plain inductance does not follow the curve
    EXPECT_EQ(conv_ts_warnings(*fit), "");
  }
}

// White noise on both inputs behind a large resistor: Z's noise is one
// size in every bin. Over several seeds Re, fs and the Qs come out with no
// bias: the mean within a fraction of each one's spread. A weight of 1/|Z|
// (the fit before) puts Re at 4.1 to 5.8 here, and one seed finds no fit.
TEST(SpeakerFit, NoiseBehindALargeResistorLeavesNoBias) {
  const Speaker s{6, 0.5, 40, 3, 0.5};
  const int seeds = 8;
  double sum_re = 0, sum_qes = 0, sum_fs = 0, sum_qms = 0;
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE(seed);
    Conversion c = measured(s, 1000, 8192, 20, 0, static_cast<unsigned>(seed), 1e-3);
    std::string why;
    auto fit = conv_ts(c, 1000, why);
    ASSERT_TRUE(fit) << why;
    EXPECT_NEAR(fit->re, 6, 0.1);
    EXPECT_NEAR(fit->qes, 0.5, 0.03);
    sum_re += fit->re, sum_qes += fit->qes, sum_fs += fit->fs, sum_qms += fit->qms;
  }
  EXPECT_NEAR(sum_re / seeds, 6, 0.02);
  EXPECT_NEAR(sum_qes / seeds, 0.5, 0.01);
  EXPECT_NEAR(sum_fs / seeds, 40, 0.2);
  EXPECT_NEAR(sum_qms / seeds, 3, 0.1);
}

// --band fits only the bins within it; --re holds Re where it is given. A
// curve whose top the model does not describe (a lossy coil, a plain Le
// fitted) is right within a band below the coil's effect, and a wrong Re
// held makes an rms error the warning names.
TEST(SpeakerFit, BandAndAGivenRe) {
  const Speaker s{6, 0.5, 40, 3, 0.5};
  Conversion c = measured(s, 10, 8192, 20);
  std::string why;
  TsOptions band;
  band.f_lo = 15, band.f_hi = 400;
  auto fit = conv_ts(c, 10, why, band);
  ASSERT_TRUE(fit) << why;
  const double fbin = 1e6 / (8192.0 * 20);
  EXPECT_EQ(fit->bins, static_cast<int>(std::floor(400 / fbin)) - static_cast<int>(std::ceil(15 / fbin)) + 1);
  EXPECT_GE(fit->f_lo, 15);
  EXPECT_LT(fit->f_lo, 15 + fbin);
  EXPECT_LE(fit->f_hi, 400);
  EXPECT_GT(fit->f_hi, 400 - fbin);
  EXPECT_NEAR(fit->re / 6, 1, 1e-4);
  EXPECT_NEAR(fit->qes / 0.5, 1, 1e-4);
  EXPECT_NEAR(fit->le / 0.5e-3, 1, 1e-3);

  TsOptions re;
  re.re = 6;
  fit = conv_ts(c, 10, why, re);
  ASSERT_TRUE(fit) << why;
  EXPECT_TRUE(fit->re_given);
  EXPECT_EQ(fit->re, 6.0);
  EXPECT_NEAR(fit->qes / 0.5, 1, 1e-4);
  EXPECT_NEAR(fit->fs / 40, 1, 1e-4);
  re.re = 8;  // a third too high
  fit = conv_ts(c, 10, why, re);
  ASSERT_TRUE(fit) << why;
  EXPECT_EQ(fit->re, 8.0);
  EXPECT_GT(fit->rms_err, kTsWarnRms);
  std::string w = conv_ts_warnings(*fit);
  EXPECT_EQ(w.rfind("warning: the fit is off the curve by ", 0), 0u) << w;
  EXPECT_NE(w.find("above 3 %"), std::string::npos) << w;

  // Where no resonance is within the band the refusal names the band; a band
  // with fewer than 8 bins too.
  TsOptions high;
  high.f_lo = 200, high.f_hi = 2000;
  EXPECT_FALSE(conv_ts(c, 10, why, high));
  EXPECT_NE(why.find("no resonance"), std::string::npos) << why;
  EXPECT_NE(why.find("--band"), std::string::npos) << why;
  TsOptions narrow;
  narrow.f_lo = 38, narrow.f_hi = 60;
  EXPECT_FALSE(conv_ts(c, 10, why, narrow));
  EXPECT_EQ(why, "too few bins with a value to fit (3) in the band of --band");
}

// A driver built from its mechanical parts: Mms 20 g, Cms so that fs is
// 40 Hz, Rms and Bl for Qms 3 and Qes 0.5 with Re 6, Sd 200 cm2. Its Vas on
// paper: rho c^2 Sd^2 Cms. With a mass m added fs falls by sqrt(1 + m/Mms)
// and both Qs rise by it (Res = Bl^2/Rms stays); in a box Vb the air's
// stiffness raises fs and Qes by sqrt(1 + Vas/Vb). The second fits give the
// parts back, within what the fits' own error allows.
struct Driver {
  double mms = 0.020, re = 6, qms = 3, qes = 0.5, fs = 40, sd = 0.02, le_mh = 0.5;
  double cms() const { return 1 / std::pow(2 * kPi * fs, 2) / mms; }
  double bl() const { return std::sqrt(2 * kPi * fs * mms * re / qes); }
  double rms() const { return 2 * kPi * fs * mms / qms; }
  double vas() const { return kTsRho * kTsC * kTsC * sd * sd * cms(); }
  Speaker free() const { return {re, le_mh, fs, qms, qes}; }
  Speaker with_mass(double kg) const {
    double k = std::sqrt(1 + kg / mms);
    return {re, le_mh, fs / k, qms * k, qes * k};
  }
  Speaker in_box(double m3) const {
    double k = std::sqrt(1 + vas() / m3);
    return {re, le_mh, fs * k, qms * k, qes * k};
  }
};

TEST(SpeakerFit, MechanicalParametersByAddedMassAndByBox) {
  const Driver d;
  // On paper: Cms 0.7916 mm/N, Bl 7.7665 T m, Vas 44.47 litres.
  EXPECT_NEAR(d.cms(), 7.9157e-4, 1e-7);
  EXPECT_NEAR(d.bl(), 7.7665, 1e-4);
  EXPECT_NEAR(d.vas(), 0.044470, 1e-6);
  const struct {
    TsSecond method;
    double amount;  // g, litres
  } cases[] = {{TsSecond::added_mass, 20}, {TsSecond::added_mass, 7.5}, {TsSecond::box, 44.47},
               {TsSecond::box, 15}};
  std::string why;
  auto free = conv_ts(measured(d.free(), 10, 8192, 20), 10, why);
  ASSERT_TRUE(free) << why;
  for (const auto& t : cases) {
    SCOPED_TRACE(std::to_string(t.amount));
    const bool mass = t.method == TsSecond::added_mass;
    Speaker second = mass ? d.with_mass(t.amount * 1e-3) : d.in_box(t.amount * 1e-3);
    TsMech m;
    m.method = t.method;
    m.amount = t.amount;
    m.sd = d.sd;
    auto s2 = conv_ts(measured(second, 10, 8192, 20), 10, why);
    ASSERT_TRUE(s2) << why;
    m.second = *s2;
    ASSERT_TRUE(conv_ts_mech(*free, m, why)) << why;
    EXPECT_NEAR(m.mms / d.mms, 1, 1e-3);
    EXPECT_NEAR(m.cms / d.cms(), 1, 1e-3);
    EXPECT_NEAR(m.vas / d.vas(), 1, 1e-3);
    EXPECT_NEAR(m.bl / d.bl(), 1, 1e-3);
    EXPECT_NEAR(m.rms / d.rms(), 1, 1e-3);
    EXPECT_EQ(m.second.fs, s2->fs);
  }
  // The second measurement that does not move the resonance the method's
  // way is refused with both frequencies.
  TsMech same;
  same.method = TsSecond::added_mass;
  same.amount = 20;
  same.sd = d.sd;
  same.second = *conv_ts(measured(d.in_box(0.03), 10, 8192, 20), 10, why);
  EXPECT_FALSE(conv_ts_mech(*free, same, why));
  EXPECT_EQ(why.rfind("the added mass did not lower the resonance (fs 40.00 Hz, with the mass ", 0), 0u) << why;
  same.method = TsSecond::box;
  same.second = *free;
  EXPECT_FALSE(conv_ts_mech(*free, same, why));
  EXPECT_EQ(why.rfind("the box did not raise the resonance (fs 40.00 Hz, in the box 40.00 Hz", 0), 0u) << why;
}

}  // namespace
