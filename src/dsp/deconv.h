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
// exceeds four times the largest |R| inside it (+12 dB: a harmonic or an
// alias that lands where the excitation is almost nothing is no response of
// the device). A bin with
// no excitation at all (X_k = 0) is 0.
#pragma once
#include <vector>

struct DeconvBand {
  double rate = 0;  // samples per second
  double flo = 0;   // Hz
  double fhi = 0;   // Hz
  double cut = 0;   // Hz, the width of the cut below the band (deconv_below); 0: 0.381 flo
};

// w(f) of the regularization: 0 inside [flo, fhi], 1 from a third of an
// octave outside it.
double deconv_weight(const DeconvBand& band, double f);

// Spectral division of packed spectra (FAST's layout, n + 2 values each):
// yspec becomes R. Both are n + 2 long; xspec is left as it was.
void deconv_divide(std::vector<float>& yspec, const std::vector<float>& xspec, int n, const DeconvBand& band,
                   double noise_var);

// The share of R the record for the harmonics leaves out below the band:
// a Gaussian in f, exp(-(f/cut)^2/2); with cut = 0.381 flo it is 1 at DC,
// 0.032 at flo and 1e-6 at 2 flo. What a device answers below f1 that the
// sweep did not ask for (a DC offset, the DC of even-order distortion, hum)
// divides there by an excitation of almost nothing; it would spread over
// every window. The harmonics are answers at k f >= 2 f1, so it costs them
// nothing, and its kernel in time is a Gaussian of 1/(2 pi cut) s: the caller
// widens cut until that is gone before the first harmonic's window.
double deconv_below(const DeconvBand& band, double f);

struct Deconvolved {
  std::vector<float> r;      // n samples: the inverse transform of R (the linear response's record)
  std::vector<float> above;  // n samples: of R (1 - below(f)), the harmonics' record
};

// The whole step, y and x in the time domain: r = FSST(divide(FAST y, FAST x)).
Deconvolved deconvolve(const float* y, const float* x, int n, const DeconvBand& band, double noise_var);
