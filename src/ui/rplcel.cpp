/*
 * Draws text up to its first NUL, then moves to n character widths right of the start.
 */
#include "ui/rplcel.h"

#include "gterm/gterm.h"
#include "plot/text.h"

void rplcel(std::string_view text) {
  std::size_t n = text.find('\0');
  if (n == std::string_view::npos) n = text.size();
  int ix, iy, ichw, ichh;
  SEELOC(ix, iy);
  CSIZE(ichw, ichh);
  RPLTXT(text.substr(0, n));
  MOVABS(ix + static_cast<int>(n) * ichw, iy);
}
