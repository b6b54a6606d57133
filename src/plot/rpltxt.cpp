// Screen-only text over a cleared box: menus, prompts, status lines.
#include <string_view>

#include "gterm/display.h"
#include "gterm/gterm.h"
#include "plot/text.h"

void RPLTXT(std::string_view text) {
  int ixs, iys, chw, chh, ix0, ix1, iy0, iy1, ix, iy;
  SEESCL(ixs, iys);
  CSIZE(chw, chh);
  SEESCN(ix0, ix1, iy0, iy1);
  SEELOC(ix, iy);
  int wp = chw / ixs, hp = chh / iys;
  int px = ix / ixs, py = (iy1 - iy) / iys + 1;  // one row below the beam's row
  std::size_t k = text.find('\0');
  if (k == std::string_view::npos) k = text.size();
  // The box covers every cell up to the NUL, blanks included: a line of
  // blanks is how menus, prompts and header fields are erased.
  int n = static_cast<int>(k);
  int bh = hp - hp / 4;
  disp_box(px, py, wp * n, bh, 0);
  int ion, iunit;
  SEEDKIO(ion, iunit);
  if (ion == 1) {
    DKOFF();
    PHOR(text);
    DKON();
  } else {
    PHOR(text);
  }
}
