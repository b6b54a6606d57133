// Dashed vectors and points.
#include "common/program_end.h"
#include "gterm/display.h"
#include "gterm/gterm.h"
#include "gterm/module.h"

// Draws dashed vectors and single points, on the display and, when ipson is 1, in the plot file.
// DASHA clips through V2ST, draws the visible part and goes back to pattern 1. V2ST must run
// before DSHMOD, which passes on the beam position that clipping may have moved.
void DASHA(float x, float y, int l) {
  int ix = 0, iy = 0;
  V2ST(1, x, y, ix, iy);
  if (gterm.ivis == 1) return;
  DSHMOD(l);
  TKDASH(ix, iy);
  DSHMOD(1);
}

void DSHMOD(int l) {
  gterm.idash = static_cast<std::int16_t>(l);
  gterm.imode = 4;
  gterm.ipsmov = 1;
  if (gterm.ipson == 1) {
    ps_dash_style(l);
    ps_move(gterm.ixcur, gterm.iycur);
  }
}

// Unclipped and without a zero-length test: a vector onto the beam sets one pixel.
void TKDASH(int ix, int iy) {
  if (gterm.idash < 0) throw ProgramEnd{"tkdash_error_plot10", 1};
  int x1 = pix_x(gterm.ixcur), y1 = pix_y(gterm.iycur), x2 = pix_x(ix), y2 = pix_y(iy);
  // Pattern 3 sets one pixel in three; other values except 1, 0 included, set three in four.
  if (gterm.idash == 1)
    disp_line(x1, y1, x2, y2, gterm.icol);
  else if (gterm.idash == 3)
    disp_dotted_b(x1, y1, x2, y2, gterm.icol);
  else
    disp_dotted_a(x1, y1, x2, y2, gterm.icol);
  if (gterm.ipson == 1) ps_draw(ix, iy);
  gterm.ixcur = static_cast<std::int16_t>(ix);
  gterm.iycur = static_cast<std::int16_t>(iy);
}

void PNTMOD() {
  gterm.imode = 2;
  if (gterm.ipson == 1) ps_point_style();
}

void TKPNT(int ix, int iy) {
  gterm.ipsmov = 1;
  // Equal end points make a walk of zero steps, which sets one pixel.
  disp_line(pix_x(ix), pix_y(iy), pix_x(ix), pix_y(iy), gterm.icol);
  if (gterm.ipson == 1) ps_point(ix, iy);
  gterm.ixcur = static_cast<std::int16_t>(ix);
  gterm.iycur = static_cast<std::int16_t>(iy);
}
