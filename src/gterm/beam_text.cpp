// Text at the beam: the one way text reaches the screen, the trace and the
// plot file, so that the three always agree.
#include <string_view>

#include "gterm/display.h"
#include "gterm/gterm.h"
#include "gterm/module.h"
#include "pc/trace.h"

void beam_text(std::string_view text, TextDir dir) {
  ANMODE();
  pc::trace_graphics(gterm.ixcur, gterm.iycur, text);
  if (dir == TextDir::across) {
    disp_text(0, text, 0, gterm.icol, 0);
    if (gterm.ipson == 1) ps_text(text, "hstring");
    return;
  }
  int chw, chh;
  CSIZE(chw, chh);
  for (std::size_t i = 0; i < text.size(); ++i) {
    std::string_view c = text.substr(i, 1);
    disp_text(0, c, 2, gterm.icol, 0);
    MOVABS(gterm.ixcur, gterm.iycur - chh);
    ANMODE();
    if (gterm.ipson == 1) ps_text(c, "vstring");
  }
}

void beam_erase(int ncells) {
  int ixs, iys, chw, chh, ix0, ix1, iy0, iy1, ix, iy;
  SEESCL(ixs, iys);
  CSIZE(chw, chh);
  SEESCN(ix0, ix1, iy0, iy1);
  SEELOC(ix, iy);
  int wp = chw / ixs, hp = chh / iys;
  int px = ix / ixs, py = (iy1 - iy) / iys + 1;  // one row below the beam's row
  disp_box(px, py, wp * ncells, hp - hp / 4, 0);
}
