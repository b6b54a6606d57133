// A number written beside an axis.
#include <algorithm>

#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/text.h"

void LBAX(float v, int ix, int iy, int ijust) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  int chw, chh;
  CSIZE(chw, chh);
  std::string s = lbtext(v);
  int w = static_cast<int>(s.size()) * chw;
  int x = ix;
  if (ijust == -1) x = ix - w;
  else if (ijust == 0) x = ix - w / 2;
  x = std::max(x, 0);  // a right-aligned number never starts left of the screen
  MOVABS(x, iy);
  PHOR(s);
  MOVABS(ix0, iy0);
  ANMODE();
}
