// The name, date and time block and the plot title.
#include <string>
#include <string_view>

#include "gterm/gterm.h"
#include "pc/system.h"
#include "plot/axes.h"
#include "plot/text.h"

// Three lines 12 character widths from the right edge, from one line below the top.
void HEAD(std::string_view name) {
  int ix0, ix1, iy0, iy1;
  SEESCN(ix0, ix1, iy0, iy1);
  std::string date = pc::date_text().substr(0, 8);
  std::string time = pc::time_text().substr(0, 8);
  int bx, by, chw, chh;
  SEELOC(bx, by);
  CSIZE(chw, chh);
  int x = ix1 - 12 * chw, y = iy1 - chh;
  MOVABS(x, y);
  PHOR(name);
  MOVABS(x, y - chh);
  PHOR(date);
  MOVABS(x, y - 2 * chh);
  PHOR(time);
  MOVABS(bx, by);
  ANMODE();
}

// Right-aligned with the frame, a quarter line above it.
void TITLE(std::string_view text) {
  int n = LENSTR(text);
  int chw, chh, ixmin, ixmax, iymin, iymax, bx, by;
  CSIZE(chw, chh);
  SEETW(ixmin, ixmax, iymin, iymax);
  SEELOC(bx, by);
  MOVABS(ixmax - n * chw, iymax + chh / 4);
  PHOR(text);
  MOVABS(bx, by);
}
