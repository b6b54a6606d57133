// Decade ticks and grid lines of a log axis, along x and along y.
#include <algorithm>

#include "gterm/gterm.h"
#include "plot/axes.h"

// Tick marks along one edge of a log axis, at the positions from ltcks; the sign of itic picks the
// edge and the tick direction.
void LTCKX(int igt, int itic) {
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  float ybase = itic > 0 ? ymin : ymax;
  for (const Ltick& t : ltcks(igt, std::min(xmin, xmax), std::max(xmin, xmax))) {
    if (itic > 0 && t.line) {
      MOVEA(t.v, ybase);
      if (igt == 2 || igt == 4) DASHA(t.v, ymax, 3);
      else DRAWA(t.v, ymax);
    }
    MOVEA(t.v, ybase);
    DRWREL(0, itic);
  }
}

void LTCKY(int igt, int itic) {
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  float xbase = itic > 0 ? xmin : xmax;
  // ltcks returns nothing unless lo < hi, so a reversed axis is ordered first.
  for (const Ltick& t : ltcks(igt, std::min(ymin, ymax), std::max(ymin, ymax))) {
    if (itic > 0 && t.line) {
      MOVEA(xbase, t.v);
      if (igt == 2 || igt == 4) DASHA(xmax, t.v, 3);
      else DRAWA(xmax, t.v);
    }
    // A grid line leaves the beam at the far edge, hence the second move.
    MOVEA(xbase, t.v);
    DRWREL(itic, 0);
  }
}
