// Magnitude of a spectrum; only the bins of the visible frequency range.
#include <cmath>

#include "common/grid.h"
#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/curves.h"

void PLTFAST(const float* z, int n, float dt) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  int i1, i2;
  fastbins(n, dt, xmin, xmax, i1, i2);
  if (i1 <= i2) {  // a window above the Nyquist frequency shows no bin
    const float df = grid_from_period(dt, n).df;
    auto mag = [z](int k) { return std::hypot(z[2 * (k - 1)], z[2 * (k - 1) + 1]) + 1.0e-35f; };
    MOVEA(static_cast<float>(i1 - 1) * df, mag(i1));
    for (int k = i1; k <= i2; ++k) DRAWA(static_cast<float>(k - 1) * df, mag(k));
  }
  MOVABS(ix0, iy0);
  ANMODE();
}
