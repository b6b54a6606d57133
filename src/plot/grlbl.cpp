// The two end values of each axis and the axis titles: the x title centred
// under the frame, the y title written downward, centred on the y axis.
#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/text.h"

// What both variants share: the y title at column ixy, the x end values and the x title.
static void gl_common(std::string_view xlab, std::string_view ylab, int ixy) {
  int chw, chh;
  CSIZE(chw, chh);
  int itxmin, itxmax, itymin, itymax;
  SEETW(itxmin, itxmax, itymin, itymax);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  int ny = LENSTR(ylab);
  MOVABS(ixy, (itymin + itymax + (ny - 1) * chh) / 2);
  PVER(ylab.substr(0, static_cast<std::size_t>(ny)));
  LBAX(xmin, itxmin + chw / 4, itymin - chh - chh / 4, 0);
  LBAX(xmax, itxmax - chw / 4, itymin - chh - chh / 4, 0);
  int nx = LENSTR(xlab);
  MOVABS((itxmin + itxmax - nx * chw) / 2, itymin - chh - chh / 2);
  PHOR(xlab.substr(0, static_cast<std::size_t>(nx)));
}

void GRLBL(std::string_view xlab, std::string_view ylab) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  int chw, chh;
  CSIZE(chw, chh);
  int itxmin, itxmax, itymin, itymax;
  SEETW(itxmin, itxmax, itymin, itymax);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  LBAX(ymin, itxmin - chw / 2, itymin - chh / 4, -1);
  LBAX(ymax, itxmin - chw / 2, itymax - chh / 4, -1);
  gl_common(xlab, ylab, itxmin - 2 * chw - chw / 4);
  MOVABS(ix0, iy0);
  ANMODE();
}

void GRLBR(std::string_view xlab, std::string_view ylab) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  int chw, chh;
  CSIZE(chw, chh);
  int itxmin, itxmax, itymin, itymax;
  SEETW(itxmin, itxmax, itymin, itymax);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  LBAX(ymin, itxmax + chw, itymin - chh / 4, 1);
  LBAX(ymax, itxmax + chw, itymax - chh / 4, 1);
  gl_common(xlab, ylab, itxmax + chw + chw / 2);
  MOVABS(ix0, iy0);
  ANMODE();
}
