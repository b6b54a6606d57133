// Horizontal and vertical text at the beam.
#include <algorithm>
#include <string_view>

#include "gterm/display.h"
#include "gterm/gterm.h"
#include "gterm/module.h"
#include "plot/axes.h"
#include "plot/text.h"
#include "pc/trace.h"

void PHOR(std::string_view text) {
  int chw, chh;
  CSIZE(chw, chh);
  ANMODE();
  int n = LENSTR(text);
  std::string_view s = text.substr(0, n);
  int ix = gterm.ixcur, iy = gterm.iycur;
  pc::trace_graphics(ix, iy, s);
  disp_text(0, s, 0, gterm.icol, 0);
  if (gterm.ipson == 1) ps_text(s, "hstring");
  MOVABS(ix + n * chw, iy);
}

// One character per line downward; the beam ends a line below the last one.
void PVER(std::string_view text) {
  ANMODE();
  int chw, chh;
  CSIZE(chw, chh);
  int n = std::min(LENSTR(text), 70);
  std::string_view s = text.substr(0, n);
  pc::trace_graphics(gterm.ixcur, gterm.iycur, s);
  for (int i = 0; i < n; ++i) {
    std::string_view c = s.substr(i, 1);
    disp_text(0, c, 2, gterm.icol, 0);
    MOVABS(gterm.ixcur, gterm.iycur - chh);
    ANMODE();
    if (gterm.ipson == 1) ps_text(c, "vstring");
  }
}
