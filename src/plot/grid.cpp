// Grid lines or ticks across both axes, then the frame.
#include <algorithm>
#include <cmath>

#include "gterm/gterm.h"
#include "plot/axes.h"

// Draws the grid lines or ticks of both axes and then the frame over them, using the window and
// data range the terminal holds at the call. A log axis goes to LTCKX or LTCKY, a linear one takes
// its positions from grdpos, and a count of 0 leaves that axis bare. The beam returns to where it
// was.
void GRID(int nx, int ny, int igt) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  int ixpix, iypix;
  SEESCL(ixpix, iypix);
  DSHMOD(1);
  int ikey;
  SEETR(ikey);
  bool logx = ikey == 1 || ikey == 3;
  bool logy = ikey == 2 || ikey == 3;
  int itxmin, itxmax, itymin, itymax;
  SEETW(itxmin, itxmax, itymin, itymax);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  // 0.6 % of the extent across the tick, at least four pixels of the finer axis
  int imin = 4 * std::min(ixpix, iypix);
  // An extent of 3100 units gives 18; imin takes over in small windows.
  int ity = std::max(static_cast<int>(0.006f * static_cast<float>(std::abs(itymax - itymin))), imin);
  int itx = std::max(static_cast<int>(0.006f * static_cast<float>(std::abs(itxmax - itxmin))), imin);

  if (ny != 0) {
    if (logy) {
      // The positive length draws grid lines and ticks at xmin, the negative one just the ticks at
      // xmax.
      LTCKY(igt, itx);
      LTCKY(igt, -itx);
    } else {
      for (float y : grdpos(ny, ymin, ymax)) {
        // 1 and 3 draw solid lines without ticks, 2 and 4 dashed lines with ticks, other values
        // ticks alone.
        if (igt == 1 || igt == 3) {
          MOVEA(xmin, y);
          DRAWA(xmax, y);
          continue;
        }
        if (igt == 2 || igt == 4) {
          MOVEA(xmin, y);
          DASHA(xmax, y, 3);
        }
        MOVEA(xmin, y);
        DRWREL(itx, 0);
        MOVEA(xmax, y);
        DRWREL(-itx, 0);
      }
    }
  }

  if (nx != 0) {
    if (logx) {
      LTCKX(igt, ity);
      LTCKX(igt, -ity);
    } else {
      for (float x : grdpos(nx, xmin, xmax)) {
        if (igt == 1 || igt == 3) {
          MOVEA(x, ymin);
          DRAWA(x, ymax);
          continue;
        }
        if (igt == 2 || igt == 4) {
          MOVEA(x, ymin);
          DASHA(x, ymax, 3);
        }
        MOVEA(x, ymin);
        DRWREL(0, ity);
        MOVEA(x, ymax);
        DRWREL(0, -ity);
      }
    }
  }

  MOVABS(itxmin, itymin);
  DRWABS(itxmin, itymax);
  DRWABS(itxmax, itymax);
  DRWABS(itxmax, itymin);
  DRWABS(itxmin, itymin);
  MOVABS(ix0, iy0);
}
