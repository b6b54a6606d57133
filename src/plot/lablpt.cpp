// A marked data point, connected to the previous one.
#include <algorithm>

#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"

// Joins a data point to the previous one as l says, then outlines symbol k around it; k = 0 draws
// a dot and ignores l.
void LABLPT(float x, float y, int k, int l) {
  if (k == 0) {
    PNTA(x, y);
    return;
  }
  int itxmin, itxmax, itymin, itymax;
  SEETW(itxmin, itxmax, itymin, itymax);
  int ixpix, iypix;
  SEESCL(ixpix, iypix);
  int h = std::max(((itxmax - itxmin) + (itymax - itymin)) / 200, 4 * std::min(ixpix, iypix));
  if (l < 1) {
    MOVEA(x, y);
  } else if (l == 1) {
    PNTA(x, y);
  } else {
    int s;
    LINE(s, l);
    DASHA(x, y, s);
  }
  int ix, iy;
  WINCOT(x, y, ix, iy);
  std::vector<Vtx> v = lablsym(k, ix, iy, h);
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i == 0) MOVABS(v[i].ix, v[i].iy);
    else DRWABS(v[i].ix, v[i].iy);
  }
  // The outline moved the beam; the next call's connecting line must start at the data point.
  MOVEA(x, y);
}
