// The bins of a spectrum that fall inside the visible frequency range, plus
// one beyond each end for the clipped end pieces: a zoomed long spectrum is
// drawn in the time of its visible part.
#include <algorithm>

#include "common/grid.h"
#include "plot/axes.h"
#include "plot/curves.h"

void fastbins(int n, float dt, float xmin, float xmax, int& i1, int& i2) {
  int nh = n / 2 + 1;
  const Grid g = grid_from_period(dt, n);
  const float fnyq = g.fmax, df = g.df;
  float xlo = std::max(xmin, 0.0f);
  float xhi = std::min(fnyq, xmax);
  float big = static_cast<float>(nh) + 2.0f;  // any bin number beyond the last
  float r;
  FLOOR(r, std::min(xlo / df, big));
  i1 = std::max(static_cast<int>(r), 1);
  CEIL(r, std::max(std::min(xhi / df, big), -big));
  i2 = std::min(static_cast<int>(r) + 1, nh);
}
