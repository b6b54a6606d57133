// Fractional-octave smoothing of the magnitude of a transfer function.
#include <cmath>
#include <vector>

#include "tyxconv/convert.h"

void conv_smooth(Conversion& c, int n_oct) {
  const int n = c.df.h.nfft;
  const int top = n / 2 - 1;  // the last bin the outputs show
  // Band edges in bins: the grid is k * fbin, so the band of bin k is
  // k 2^(-1/2N) ... k 2^(1/2N) bins whatever the clock.
  const double edge = std::pow(2.0, 1.0 / (2.0 * n_oct));
  for (ConvChannel& ch : c.ch) {
    std::vector<double> pw(static_cast<std::size_t>(top) + 1, 0.0);
    std::vector<char> used(static_cast<std::size_t>(top) + 1, 0);
    for (int k = 1; k <= top; ++k) {
      double re = ch.h[2 * k], im = ch.h[2 * k + 1];
      used[k] = !conv_bin_empty(re, im);  // an empty bin carries no answer of the device
      if (used[k]) pw[k] = re * re + im * im;
    }
    std::vector<float> out = ch.h;
    for (int k = 1; k <= top; ++k) {
      double re = ch.h[2 * k], im = ch.h[2 * k + 1];
      if (conv_bin_empty(re, im)) continue;
      int lo = static_cast<int>(std::ceil(k / edge));
      int hi = static_cast<int>(std::floor(k * edge));
      if (lo < 1) lo = 1;
      if (hi > top) hi = top;
      // Summed band by band, not as a difference of running sums: the powers
      // of one record can span 40 decades.
      double sum = 0;
      int cnt = 0;
      for (int j = lo; j <= hi; ++j)
        if (used[j]) sum += pw[j], ++cnt;
      double p = sum / cnt;  // bin k itself is in its band: cnt >= 1
      // The new magnitude on the old phase.
      double s = std::sqrt(p) / std::hypot(re, im);
      out[2 * k] = static_cast<float>(re * s);
      out[2 * k + 1] = static_cast<float>(im * s);
    }
    ch.h = std::move(out);
  }
}
