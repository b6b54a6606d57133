// Page operations.
#include "gterm/display.h"
#include "gterm/gterm.h"
#include "gterm/module.h"

// Clears the display by setting its mode again; the beam stays.
void ERASE() {
  disp_set_mode(gterm.idev, gterm.icol2, gterm.ibkcol);
  if (gterm.ipson == 1) {
    ps_line("erase");
    ps_move(gterm.ixcur, gterm.iycur);
  }
}

// The first text line's reference point.
void HOME() { MOVABS(gterm.isxmin, gterm.isymax - gterm.ichh + gterm.ichh / 4); }

void NEWPAG() {
  HOME();
  ERASE();
}
