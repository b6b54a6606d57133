// A yes/no question: "y" or "Y" is yes, every other key no.
#include <string>

#include "gterm/gterm.h"
#include "pc/keyboard.h"
#include "plot/text.h"
#include "ui/rplcel.h"
#include "ui/ui.h"

void NEWL(bool& answer, std::string_view prompt) {
  static constexpr std::string_view suffix = " (y,n)[ n]";
  std::size_t n = 0;
  while (n < prompt.size() && prompt[n] != '\0') ++n;
  int ix0, iy0;
  SEELOC(ix0, iy0);
  rplcel(prompt.substr(0, n));
  RPLTXT(suffix);
  ANMODE();
  int c = pc::read_key();
  if (c == 0) pc::read_key();  // an extended key is a no, taken whole
  answer = c == 'y' || c == 'Y';
  MOVABS(ix0, iy0);
  RPLTXT(std::string(n + suffix.size(), ' '));
  MOVABS(ix0, iy0);
}
