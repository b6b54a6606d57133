// Unwrapped phase of a spectrum. It always starts at DC, since unwrapping
// needs every bin from there; the window clips what lies outside.
#include "common/grid.h"
#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/curves.h"

void PLTPAST(const float* z, int n, float dt) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  const float df = grid_from_period(dt, n).df;
  std::vector<float> ph = pastph(z, n, dt, xmax);
  std::vector<float> f(ph.size());
  for (std::size_t i = 0; i < ph.size(); ++i) f[i] = static_cast<float>(i) * df + 1.0e-34f;  // finite on a log axis
  if (!ph.empty()) {
    MOVEA(f[0], ph[0]);
    draw_polyline(f.data() + 1, ph.data() + 1, static_cast<int>(ph.size()) - 1);
  }
  MOVABS(ix0, iy0);
  ANMODE();
}
