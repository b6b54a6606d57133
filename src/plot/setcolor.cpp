// Colour ic with the line style that belongs to it; the plot file has no
// colours, so there the style tells the curves apart.
#include "gterm/gterm.h"
#include "plot/colors.h"

void SETCOLOR(int ic) {
  int c, b, k;
  SEECLR(c, b, k);
  SETCLR(ic, b, k);
  int s;
  LINE(s, ic);
  DSHMOD(s);
}
