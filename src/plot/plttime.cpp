// A sampled signal against time, from the left window edge.
#include <utility>
#include <vector>

#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/curves.h"

void PLTTIME(const float* y, int n, float dt) {
  if (n <= 0) return;
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  // A window that runs backwards (the editor accepts a tmax below tmin)
  // shows the same samples, so they are taken from its smaller end.
  if (xmin > xmax) std::swap(xmin, xmax);
  int i1, i2;
  timebins(n, dt, xmin, xmax, i1, i2);
  if (i1 > i2) return;
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  MOVEA(xmin, y[i1 - 1]);
  std::vector<float> t(static_cast<std::size_t>(i2 - i1 + 1));
  for (int k = i1; k <= i2; ++k) t[static_cast<std::size_t>(k - i1)] = static_cast<float>(k - 1) * dt;
  draw_polyline(t.data(), y + (i1 - 1), i2 - i1 + 1);
  MOVABS(ix0, iy0);
  ANMODE();
}
