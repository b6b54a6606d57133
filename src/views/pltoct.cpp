// One staircase of band levels: a level line across each band that lies
// wholly inside the plot's window, joined at the band edges.
#include <algorithm>

#include "gterm/gterm.h"
#include "plot/axes.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

void PLTOCT(const float* g, const float* f, float fmax) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  xmin = std::max(xmin, 0.0f);
  xmax = std::min(xmax, fmax);
  int kfirst = 1;
  for (int i = 1; i <= 42; ++i)
    if (f[i - 1] > 1.0f && f[i - 1] < xmin) kfirst = i;
  MOVEA(xmin, g[kfirst - 1]);
  for (int i = 1; i <= 41; ++i) {
    if (xmin <= f[i - 1] && f[i] <= xmax) {
      DRAWA(f[i - 1], g[i - 1]);
      DRAWA(f[i], g[i - 1]);
    }
  }
  MOVABS(ix0, iy0);
  ANMODE();
}
