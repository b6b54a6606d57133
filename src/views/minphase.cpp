// The minimum-phase counterpart of a response by the real cepstrum: the log
// magnitude's cepstrum folded onto positive quefrencies is the cepstrum of
// the causal, minimum-phase system of the same magnitude.
#include <cmath>
#include <complex>

#include "dsp/fft.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

void minphase(float* x, float* w, int n) {
  const int nh = n / 2;
  for (int k = 1; k < nh; ++k) {
    float mag = std::sqrt(x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]);
    w[2 * k] = std::log(std::max(mag, 1.0e-35f));
    w[2 * k + 1] = 0.0f;
  }
  // DC and Nyquist often carry no response (cleared DC): their neighbours'
  // log magnitudes keep the cepstrum free of a spike there.
  w[0] = w[2];
  w[1] = 0.0f;
  w[n] = w[n - 2];
  w[n + 1] = 0.0f;
  FSST(w, n);
  for (int j = 1; j < nh; ++j) w[j] *= 2.0f;
  for (int j = nh + 1; j < n; ++j) w[j] = 0.0f;
  FAST(w, n);
  for (int k = 0; k <= nh; ++k) {
    std::complex<float> e = std::exp(std::complex<float>(w[2 * k], w[2 * k + 1]));
    w[2 * k] = e.real();
    w[2 * k + 1] = e.imag();
    x[2 * k] = e.real();
    x[2 * k + 1] = e.imag();
  }
}
