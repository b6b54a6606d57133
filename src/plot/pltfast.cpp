// Magnitude of a spectrum; only the bins of the visible frequency range.
#include <cmath>
#include <vector>

#include "common/grid.h"
#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/curves.h"

// The C library's hypot of two floats is the root, taken in double and then
// rounded, of the sum of their squares in double (each square exact there);
// the same steps here, inline and without the call. Infinite and NaN parts
// are left to it.
float fastmag(float re, float im) {
  if (!std::isfinite(re) || !std::isfinite(im)) return std::hypot(re, im);
  return static_cast<float>(std::sqrt(static_cast<double>(re) * re + static_cast<double>(im) * im));
}

void PLTFAST(const float* z, int n, float dt) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  int i1, i2;
  fastbins(n, dt, xmin, xmax, i1, i2);
  if (i1 <= i2) {  // a window above the Nyquist frequency shows no bin
    const float df = grid_from_period(dt, n).df;
    auto mag = [z](int k) { return fastmag(z[2 * (k - 1)], z[2 * (k - 1) + 1]) + 1.0e-35f; };
    const int m = i2 - i1 + 1;
    std::vector<float> f(static_cast<std::size_t>(m)), a(static_cast<std::size_t>(m));
    for (int k = i1; k <= i2; ++k) {
      f[static_cast<std::size_t>(k - i1)] = static_cast<float>(k - 1) * df;
      a[static_cast<std::size_t>(k - i1)] = mag(k);
    }
    MOVEA(f[0], a[0]);
    draw_polyline(f.data(), a.data(), m);
  }
  MOVABS(ix0, iy0);
  ANMODE();
}
