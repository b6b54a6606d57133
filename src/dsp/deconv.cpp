// The sweep's deconvolution (what goes in and out in deconv.h).
#include "dsp/deconv.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/fft.h"

namespace {

constexpr double kDeconvRise = 1.0 / 3.0;  // octaves over which w rises to 1 outside the band
constexpr double kDeconvMost = 4.0;        // outside the band |R| stays within this times the band's largest
// The Gaussian cut below the band: its width in flo, 1e-6 at 2 flo
// (exp(-(2/0.381)^2/2)), so that it leaves the harmonics' bands alone.
constexpr double kDeconvBelowWidth = 0.381;

}  // namespace

double deconv_weight(const DeconvBand& band, double f) {
  if (f >= band.flo && f <= band.fhi) return 0.0;
  if (!(f > 0.0)) return 1.0;
  double oct = f < band.flo ? std::log2(band.flo / f) : std::log2(f / band.fhi);
  if (oct >= kDeconvRise) return 1.0;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * oct / kDeconvRise);
}

void deconv_divide(std::vector<float>& yspec, const std::vector<float>& xspec, int n, const DeconvBand& band,
                   double noise_var) {
  const int half = n / 2;
  const double df = band.rate / n;
  const double floor = static_cast<double>(n) * std::max(noise_var, 0.0);
  // The quotient in double from the single-precision spectra: a record that
  // is the excitation itself divides to exactly 1 in every bin.
  std::vector<double> re(half + 1), im(half + 1);
  double most_inside = 0.0;
  for (int k = 0; k <= half; ++k) {
    double xr = xspec[2 * k], xi = xspec[2 * k + 1], yr = yspec[2 * k], yi = yspec[2 * k + 1];
    double x2 = xr * xr + xi * xi;
    double w = deconv_weight(band, k * df);
    double d = x2 + w * floor;
    if (!(d > 0.0)) {
      re[k] = im[k] = 0.0;
      continue;
    }
    re[k] = (yr * xr + yi * xi) / d;
    im[k] = (yi * xr - yr * xi) / d;
    if (w == 0.0) most_inside = std::max(most_inside, std::hypot(re[k], im[k]));
  }
  for (int k = 0; k <= half; ++k) {
    if (deconv_weight(band, k * df) > 0.0) {
      double m = std::hypot(re[k], im[k]);
      double most = kDeconvMost * most_inside;
      if (m > most && m > 0.0) {
        re[k] *= most / m;
        im[k] *= most / m;
      }
    }
    yspec[2 * k] = static_cast<float>(re[k]);
    yspec[2 * k + 1] = static_cast<float>(im[k]);
  }
  yspec[1] = 0.0f;
  yspec[n + 1] = 0.0f;
}

double deconv_below(const DeconvBand& band, double f) {
  double u = f / (band.cut > 0 ? band.cut : kDeconvBelowWidth * band.flo);
  return std::exp(-0.5 * u * u);
}

Deconvolved deconvolve(const float* y, const float* x, int n, const DeconvBand& band, double noise_var) {
  Deconvolved d;
  std::vector<float>& ys = d.r;
  ys.assign(y, y + n);
  std::vector<float> xs(x, x + n);
  ys.resize(static_cast<std::size_t>(n) + 2, 0.0f);
  xs.resize(static_cast<std::size_t>(n) + 2, 0.0f);
  FAST(ys.data(), n);
  FAST(xs.data(), n);
  deconv_divide(ys, xs, n, band, noise_var);
  d.above = ys;
  const double df = band.rate / n;
  for (int k = 0; k <= n / 2; ++k) {
    double keep = 1.0 - deconv_below(band, k * df);
    d.above[2 * k] = static_cast<float>(d.above[2 * k] * keep);
    d.above[2 * k + 1] = static_cast<float>(d.above[2 * k + 1] * keep);
  }
  FSST(ys.data(), n);
  FSST(d.above.data(), n);
  ys.resize(static_cast<std::size_t>(n));
  d.above.resize(static_cast<std::size_t>(n));
  return d;
}
