// The chirp: a spectrum of unit magnitude and quadratic phase, turned into a
// waveform by one inverse transform and scaled to the wanted peak.
#include <cmath>
#include <cstdlib>

#include "dsp/fft.h"
#include "dsp/sminmx.h"
#include "measure/stimulus.h"

void DFSWEEP(float* chirp, int n, float target, float& peak) {
  const float pi = 4.0f * std::atan(1.0f);
  int nh = n / 2 + 1;
  // First the chirp's spectrum, packed: bin k at chirp[2k], chirp[2k+1].
  chirp[0] = 0.0f;
  chirp[1] = 0.0f;
  // phi_k = (n/2) pi (k/(n/2))^2 = 2 pi k^2/n: group delay 2k samples, so the
  // frequency sweeps 0..fmax over the record.
  float fn2 = static_cast<float>(n / 2);
  for (int k = 1; k <= n / 2; ++k) {
    float r = static_cast<float>(k) / fn2;
    float phi = fn2 * pi * (r * r);
    chirp[2 * k] = std::cos(phi);
    chirp[2 * k + 1] = -std::sin(phi);
  }
  FSST(chirp, n);  // now the waveform
  float xmin, xmax;
  SMINMX(chirp, n, xmin, xmax);
  peak = std::max(std::fabs(xmin), std::fabs(xmax));
  float scale = target / peak;
  for (int i = 0; i < 2 * nh; ++i) chirp[i] = chirp[i] * scale;
}
