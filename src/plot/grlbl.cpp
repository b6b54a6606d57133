// The two end values of each axis and the axis titles: the x title centred
// under the frame, the y title written downward, centred on the y axis.
#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/text.h"

// Both variants: the y end values and the y title on the left (GRLBL) or
// right (GRLBR) of the frame, the x end values and the x title below it; the
// beam is put back afterwards.
static void gl_labels(std::string_view xlab, std::string_view ylab, bool right) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  int chw, chh;
  CSIZE(chw, chh);
  int itxmin, itxmax, itymin, itymax;
  SEETW(itxmin, itxmax, itymin, itymax);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  int ixv = right ? itxmax + chw : itxmin - chw / 2;
  LBAX(ymin, ixv, itymin - chh / 4, right ? 1 : -1);
  LBAX(ymax, ixv, itymax - chh / 4, right ? 1 : -1);
  int ny = LENSTR(ylab);
  MOVABS(right ? itxmax + chw + chw / 2 : itxmin - 2 * chw - chw / 4, (itymin + itymax + (ny - 1) * chh) / 2);
  PVER(ylab.substr(0, static_cast<std::size_t>(ny)));
  LBAX(xmin, itxmin + chw / 4, itymin - chh - chh / 4, 0);
  LBAX(xmax, itxmax - chw / 4, itymin - chh - chh / 4, 0);
  int nx = LENSTR(xlab);
  MOVABS((itxmin + itxmax - nx * chw) / 2, itymin - chh - chh / 2);
  PHOR(xlab.substr(0, static_cast<std::size_t>(nx)));
  MOVABS(ix0, iy0);
  ANMODE();
}

void GRLBL(std::string_view xlab, std::string_view ylab) { gl_labels(xlab, ylab, false); }

void GRLBR(std::string_view xlab, std::string_view ylab) { gl_labels(xlab, ylab, true); }
