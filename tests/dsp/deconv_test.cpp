// The sweep's deconvolution: the regularization's weight at hand-worked
// frequencies, the plain quotient inside the band (a known filter comes
// back tap for tap, the excitation itself as one sample at 0), and the two
// guards outside it (a bin weaker than the noise gives way; none exceeds
// four times the band's largest).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "dsp/deconv.h"
#include "dsp/fft.h"

namespace {

// A rising exponential sweep of n/2 samples and silence after it: an
// excitation with energy across the band and a little beyond it.
std::vector<float> excitation(int n, double rate, double f1, double f2) {
  std::vector<float> x(n, 0.0f);
  const int m = n / 2;
  const double t = m / rate, l = t / std::log(f2 / f1);
  for (int j = 0; j < m; ++j) {
    double fade = std::min(1.0, std::min(j, m - 1 - j) / 64.0);
    x[j] = static_cast<float>(fade * std::sin(2 * M_PI * f1 * l * std::expm1(j / rate / l)));
  }
  return x;
}

// y = h (*) x on the circle of n samples, in double.
std::vector<float> circular(const std::vector<float>& x, const std::vector<double>& h) {
  const int n = static_cast<int>(x.size());
  std::vector<float> y(n);
  for (int j = 0; j < n; ++j) {
    double s = 0;
    for (std::size_t t = 0; t < h.size(); ++t) s += h[t] * x[((j - static_cast<int>(t)) % n + n) % n];
    y[j] = static_cast<float>(s);
  }
  return y;
}

TEST(DeconvWeight, ZeroInsideOneAThirdOfAnOctaveOutside) {
  const DeconvBand band{48000, 100, 10000};
  struct Case {
    double f, w;
  } cases[] = {
      {100, 0}, {1000, 0}, {10000, 0},                  // the band, edges included
      {100 / std::exp2(1.0 / 6), 0.5},                  // halfway up the rise: cos(pi/2)
      {10000 * std::exp2(1.0 / 6), 0.5},
      {100 / std::exp2(1.0 / 12), 0.5 - 0.5 * std::cos(M_PI / 4)},
      {100 / std::exp2(1.0 / 3), 1}, {50, 1}, {20000, 1}, {0, 1},  // beyond the rise, and DC
  };
  for (const Case& c : cases) EXPECT_NEAR(deconv_weight(band, c.f), c.w, 1e-12) << c.f << " Hz";
}

TEST(DeconvBelow, AGaussianCutThatSparesTwiceTheBandsFoot) {
  const DeconvBand band{48000, 20, 20000};
  // exp(-(f / (0.381 flo))^2 / 2) at hand-worked points.
  struct Case {
    double f, v, tol;
  } cases[] = {{0, 1, 1e-15}, {20, 0.0320, 1e-4}, {40, 1.04e-6, 1e-8}, {7.62, std::exp(-0.5), 1e-12}};
  for (const Case& c : cases) EXPECT_NEAR(deconv_below(band, c.f), c.v, c.tol) << c.f << " Hz";
}

TEST(Deconvolve, GivesBackAKnownFilterAndTheExcitationAsOneSample) {
  const int n = 8192;
  const double rate = 48000;
  const DeconvBand band{rate, 50, 20000};
  std::vector<float> x = excitation(n, rate, 50, 20000);
  // Three taps and a delay: what comes back is the filter itself, sample by
  // sample, to the rounding of single precision; the record that is the
  // excitation is the unit impulse.
  struct Case {
    const char* what;
    std::vector<double> h;
  } cases[] = {
      {"the excitation itself", {1.0}},
      {"a gain", {0.25}},
      {"three taps", {0.5, -0.25, 0.125}},
      {"a delay of 7 samples", {0, 0, 0, 0, 0, 0, 0, 1.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> r = deconvolve(circular(x, c.h).data(), x.data(), n, band, 0.0).r;
    ASSERT_EQ(r.size(), static_cast<std::size_t>(n));
    double worst = 0;
    for (int j = 0; j < n; ++j) {
      double want = j < static_cast<int>(c.h.size()) ? c.h[j] : 0.0;
      worst = std::max(worst, std::fabs(r[j] - want));
    }
    EXPECT_LT(worst, c.h.size() == 1 && c.h[0] == 1.0 ? 1e-6 : 1e-4);
  }
  // The harmonics' record of the excitation itself: the unit impulse less the
  // Gaussian cut's kernel, which is gone within a few of its widths.
  Deconvolved d = deconvolve(x.data(), x.data(), n, band, 0.0);
  const double width = 48000 / (2 * M_PI * 0.381 * 50);  // samples
  for (int j = static_cast<int>(8 * width); j < n - 8 * width; ++j)
    ASSERT_LT(std::fabs(d.above[j]), 1e-8) << "sample " << j;
}

TEST(Deconvolve, OutsideTheBandNoiseGivesWayAndNoBinExceedsTheBand) {
  const int n = 8192;
  const double rate = 48000;
  const DeconvBand band{rate, 200, 8000};
  std::vector<float> x = excitation(n, rate, 200, 8000);
  std::vector<float> xs(x), y(x);
  xs.resize(n + 2);
  FAST(xs.data(), n);
  // y: the excitation plus white noise of 0.01 RMS.
  std::mt19937 gen(3);
  std::normal_distribution<double> g(0.0, 0.01);
  for (float& v : y) v = static_cast<float>(v + g(gen));
  std::vector<float> ys(y);
  ys.resize(n + 2);
  FAST(ys.data(), n);
  std::vector<float> plain(ys), wiener(ys);
  deconv_divide(plain, xs, n, band, 0.0);
  deconv_divide(wiener, xs, n, band, 1e-4);
  double most_inside = 0;
  int weak = 0;
  for (int k = 0; k <= n / 2; ++k) {
    double f = k * rate / n;
    double mp = std::hypot(plain[2 * k], plain[2 * k + 1]);
    double mw = std::hypot(wiener[2 * k], wiener[2 * k + 1]);
    double x2 = static_cast<double>(xs[2 * k]) * xs[2 * k] + static_cast<double>(xs[2 * k + 1]) * xs[2 * k + 1];
    double raw = std::hypot(ys[2 * k], ys[2 * k + 1]) / std::sqrt(x2);  // |Y/X|
    if (deconv_weight(band, f) == 0) {
      most_inside = std::max(most_inside, mp);
      EXPECT_NEAR(mw, mp, 1e-6 * mp) << "inside the band the noise changes nothing: " << f << " Hz";
    } else if (deconv_weight(band, f) == 1 && x2 < 0.01 * n * 1e-4) {
      // The excitation a tenth of the noise in power: the Wiener weight at most 1/11.
      ++weak;
      EXPECT_LE(mw, raw / 10.0) << f << " Hz";
    }
  }
  EXPECT_GT(weak, 100) << "the case has weak bins outside the band";
  for (int k = 0; k <= n / 2; ++k)
    EXPECT_LE(std::hypot(plain[2 * k], plain[2 * k + 1]), 4 * most_inside * (1 + 1e-6)) << k * rate / n << " Hz";
}

}  // namespace
