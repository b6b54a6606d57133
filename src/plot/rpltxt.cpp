// Screen-only text over a cleared box: menus, prompts, status lines.
#include <string_view>

#include "gterm/gterm.h"
#include "plot/text.h"

void RPLTXT(std::string_view text) {
  std::size_t k = text.find('\0');
  if (k == std::string_view::npos) k = text.size();
  // The box covers every cell up to the NUL, blanks included: a line of
  // blanks is how menus, prompts and header fields are erased.
  beam_erase(static_cast<int>(k));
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
