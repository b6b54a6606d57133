// Deconvolution of a record by the signal that excited it, for a sweep's
// measurement: r = y / x on the circle of n samples, regularized where the
// excitation carries nothing the band was meant to hold.
//
// In: y and x, n samples each (n a power of two, 2..2^20), at rate Hz; the
// band [flo, fhi] Hz the excitation covers; noise_var, the variance per sample
// of what in y is no answer to x (at least the rounding of a float record).
// Out: r, n samples: the inverse transform of
//   R_k = Y_k conj(X_k) / (|X_k|^2 + w(f_k) n noise_var),
// where w is 0 inside the band and rises to 1 over a third of an octave
// outside it (a raised cosine in log frequency; 1 at DC). Inside the band this
// is the plain quotient Y/X, so an answer that is exactly the excitation gives
// exactly one sample at 0; outside it, a bin where the excitation is weaker
// than the noise gives way (a Wiener weight), and no bin outside the band
// exceeds the largest |R| inside it (a harmonic or an alias that lands where
// the excitation is almost nothing is no response of the device). A bin with
// no excitation at all (X_k = 0) is 0.
#pragma once
#include <vector>

struct DeconvBand {
  double rate = 0;  // samples per second
  double flo = 0;   // Hz
  double fhi = 0;   // Hz
};

// w(f) of the regularization: 0 inside [flo, fhi], 1 from a third of an
// octave outside it.
double deconv_weight(const DeconvBand& band, double f);

// Spectral division of packed spectra (FAST's layout, n + 2 values each):
// yspec becomes R. Both are n + 2 long; xspec is left as it was.
void deconv_divide(std::vector<float>& yspec, const std::vector<float>& xspec, int n, const DeconvBand& band,
                   double noise_var);

// The whole step, y and x in the time domain: r = FSST(divide(FAST y, FAST x)).
std::vector<float> deconvolve(const float* y, const float* x, int n, const DeconvBand& band, double noise_var);
