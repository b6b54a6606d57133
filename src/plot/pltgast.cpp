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
  std::vector<float> f(tau.size());
  for (std::size_t i = 0; i < tau.size(); ++i) {
    f[i] = static_cast<float>(i) * df;
    if (f[i] == 0.0f) f[i] = 1.0e-34f;  // finite on a log axis
  }
  if (!tau.empty()) {
    MOVEA(f[0], tau[0]);
    draw_polyline(f.data() + 1, tau.data() + 1, static_cast<int>(tau.size()) - 1);
  }
  MOVABS(ix0, iy0);
  ANMODE();
}
