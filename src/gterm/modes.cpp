// Terminal modes and the alpha cursor.
#include "gterm/display.h"
#include "gterm/gterm.h"
#include "gterm/module.h"

void VECMOD() {
  gterm.imode = 1;
  gterm.ipsmov = 1;
}

// Text written afterwards starts at the beam.
void ALFMOD() {
  gterm.imode = 0;
  if (gterm.iycur > gterm.isymax) gterm.iycur = static_cast<std::int16_t>(gterm.isymax - gterm.ichh);
  disp_text_cursor(pix_x(gterm.ixcur), pix_y(gterm.iycur));
}

void ANMODE() { ALFMOD(); }

void CARTN() {
  MOVABS(gterm.isxmin, gterm.iycur);
  ALFMOD();
}

// One line down, wrapping to the top below the screen.
void LINEF() {
  int iy = gterm.iycur - gterm.ichh;
  if (iy < 0) iy = gterm.isymax;
  gterm.iycur = static_cast<std::int16_t>(iy);
  MOVABS(gterm.ixcur, gterm.iycur);
  ALFMOD();
}

void NEWLIN() {
  CARTN();
  LINEF();
}
