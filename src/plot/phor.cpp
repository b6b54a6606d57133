// Horizontal and vertical text at the beam.
#include <algorithm>
#include <string_view>

#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/text.h"

// The beam moves on past the text.
void PHOR(std::string_view text) {
  int chw, chh;
  CSIZE(chw, chh);
  ANMODE();
  int n = LENSTR(text);
  int ix, iy;
  SEELOC(ix, iy);
  beam_text(text.substr(0, n), TextDir::across);
  MOVABS(ix + n * chw, iy);
}

// One character per line downward (at most 70); the beam ends a line below
// the last one.
void PVER(std::string_view text) {
  beam_text(text.substr(0, std::min(LENSTR(text), 70)), TextDir::down);
}
