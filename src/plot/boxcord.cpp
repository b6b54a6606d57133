// The plot-box layout: box (icol, irow) of an ncol x nrow grid, columns from
// the left, rows from the top, each with room for its axis numbers and titles.
#include <string>

#include "common/program_end.h"
#include "gterm/gterm.h"
#include "pc/console.h"
#include "plot/text.h"

void BOXCORD(int ncol, int nrow, int icol, int irow, int& ixmin, int& ixmax, int& iymin, int& iymax) {
  int chw, chh, ix0, ix1, iy0, iy1;
  CSIZE(chw, chh);
  SEESCN(ix0, ix1, iy0, iy1);
  int x0 = ix0 + 4 * chw;
  int x1 = ix1 - 4 * chw;
  int y0 = 2 * chh;
  int y1 = static_cast<int>(static_cast<float>(iy1) - 3.5f * static_cast<float>(chh));
  if (ncol < 1 || 10 * chw > (x1 - x0) / ncol) {
    pc::console_line(" boxcord - too many cols; ntcol=" + std::to_string(ncol));
    throw ProgramEnd{"boxcord", 1};
  }
  int cw = (x1 - x0) / ncol;
  // The views' own layouts (one or two rows) are drawn on every display: a
  // half screen of the CGA's 25 lines of 8 pixels holds only about nine line
  // pitches, and stopping there would end the program with the measurement.
  // Deeper layouts keep the rule of ten pitches; a box with no height never
  // passes.
  const int rows = nrow < 1 ? 0 : (y1 - y0) / nrow;
  if (nrow < 1 || (nrow > 2 && 10 * chh > rows) || rows <= 4 * chh) {
    pc::console_line(" boxcord - too many rows; ntrow=" + std::to_string(nrow));
    throw ProgramEnd{"boxcord", 1};
  }
  int rh = (y1 - y0) / nrow;
  ixmin = (icol - 1) * cw + x0 + 4 * chw;
  ixmax = icol * cw + x0 - 4 * chw;
  iymin = y1 - irow * rh + 2 * chh;
  iymax = static_cast<int>(static_cast<float>(y1 - (irow - 1) * rh) - 1.5f * static_cast<float>(chh));
  TWINDO(ixmin, ixmax, iymin, iymax);
}

void GWINDO(int ncol, int nrow, int icol, int irow) {
  int ixmin, ixmax, iymin, iymax;
  BOXCORD(ncol, nrow, icol, irow, ixmin, ixmax, iymin, iymax);
}
