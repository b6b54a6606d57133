// The prompt line and the acknowledged message, both on the menu bar.
#include <string>

#include "gterm/gterm.h"
#include "pc/keyboard.h"
#include "plot/colors.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/mbar.h"
#include "ui/ui.h"

void TYXPROMPT() {
  mbar_ensure();
  MOVABS(mbar.ixmb, mbar.iymb1);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb2);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb1);
}

void TYXANYKEY(std::string_view message) {
  mbar_ensure();
  SETCOLOR(colors.icolmap(kColorFore));
  std::size_t n = 0;
  while (n < message.size() && n < 76 && message[n] != '\0') ++n;
  MOVABS(mbar.ixmb, mbar.iymb1);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb1);
  RPLTXT(message.substr(0, n));
  MOVABS(mbar.ixmb, mbar.iymb2);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb2);
  RPLTXT(" Hit any key to continue.");
  pc::read_whole_key();
  MOVABS(mbar.ixmb, mbar.iymb1);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb2);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb1);
}
