// Moves and draws, in screen units and in virtual coordinates.
#include "gterm/display.h"
#include "gterm/gterm.h"
#include "gterm/module.h"

// The common tail of every solid draw: nothing for a zero-length vector,
// else the line, the pending move record, the draw record, the new beam.
void movabs_draw_to(int ix, int iy) {
  if (ix == gterm.ixcur && iy == gterm.iycur) return;
  disp_line(pix_x(gterm.ixcur), pix_y(gterm.iycur), pix_x(ix), pix_y(iy), gterm.icol);
  if (gterm.ipson == 1) {
    if (gterm.ipsmov == 1) ps_move(gterm.ixcur, gterm.iycur);
    ps_draw(ix, iy);
  }
  gterm.ixcur = static_cast<std::int16_t>(ix);
  gterm.iycur = static_cast<std::int16_t>(iy);
  gterm.ipsmov = 0;
}

void MOVABS(int ix, int iy) {
  VECMOD();
  if (gterm.ipson == 1) ps_move(ix, iy);
  gterm.vxlast = static_cast<float>(ix);
  gterm.vylast = static_cast<float>(iy);
  gterm.ixcur = static_cast<std::int16_t>(ix);
  gterm.iycur = static_cast<std::int16_t>(iy);
  gterm.ipsmov = 0;
}

void DRWABS(int ix, int iy) {
  gterm.vxlast = static_cast<float>(ix);
  gterm.vylast = static_cast<float>(iy);
  movabs_draw_to(ix, iy);
}

void MOVREL(int idx, int idy) { MOVABS(gterm.ixcur + idx, gterm.iycur + idy); }

void DRWREL(int idx, int idy) { DRWABS(gterm.ixcur + idx, gterm.iycur + idy); }

// A move outside the window leaves the beam but remembers the point, so the
// next draw is clipped from it.
void MOVEA(float x, float y) {
  int ix = 0, iy = 0;
  V2ST(0, x, y, ix, iy);
  if (gterm.ivis == 1) return;
  VECMOD();
  gterm.ipsmov = 0;
  gterm.ixcur = static_cast<std::int16_t>(ix);
  gterm.iycur = static_cast<std::int16_t>(iy);
  if (gterm.ipson == 1) ps_move(ix, iy);
}

// Always solid, whatever the mode.
void DRAWA(float x, float y) {
  int ix = gterm.ixcur, iy = gterm.iycur;
  V2ST(1, x, y, ix, iy);
  if (ix == gterm.ixcur && iy == gterm.iycur) return;
  if (gterm.ivis == 1) return;
  movabs_draw_to(ix, iy);
}

void PNTA(float x, float y) {
  int ix = 0, iy = 0;
  V2ST(0, x, y, ix, iy);
  if (gterm.ivis == 1) return;
  if (gterm.imode != 2) PNTMOD();
  TKPNT(ix, iy);
}
