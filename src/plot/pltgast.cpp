// Group delay of a spectrum: the delay at bin k is the phase difference of
// bins k-1 and k, plotted at bin k.
#include "common/grid.h"
#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/curves.h"

void PLTGAST(const float* z, int n, float dt) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  const float df = grid_from_period(dt, n).df;
  std::vector<float> tau = gastdl(z, n, dt, xmax);
  for (std::size_t i = 0; i < tau.size(); ++i) {
    float f = static_cast<float>(i) * df;
    if (f == 0.0f) f = 1.0e-34f;  // finite on a log axis
    if (i == 0) MOVEA(f, tau[i]);
    else DRAWA(f, tau[i]);
  }
  MOVABS(ix0, iy0);
  ANMODE();
}
