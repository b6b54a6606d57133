// The prompt line and the acknowledged message, both on the menu bar.
#include <algorithm>
#include <string>

#include "gterm/gterm.h"
#include "pc/keyboard.h"
#include "pc/replace_file.h"
#include "plot/colors.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/mbar.h"
#include "ui/ui.h"

// Blanks the two menu-bar rows by overprinting them with mbar.blank, and shows messages there
// until a key is read. TYXANYKEY and anykey_with_reason both go through anykey_lines and differ
// only in the second row. The beam ends at the start of the first row, where text printed next
// will land.
void TYXPROMPT() {
  mbar_ensure();
  MOVABS(mbar.ixmb, mbar.iymb1);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb2);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb1);
}

namespace {

// The two lines of the bar, one key, the bar cleared again.
void anykey_lines(std::string_view message, std::string_view second) {
  mbar_ensure();
  SETCOLOR(colors.icolmap(kColorFore));
  // The message stops at a NUL, at its own end or at 76 characters, whichever comes first; one of
  // 80 loses its last 4.
  std::size_t n = 0;
  while (n < message.size() && n < 76 && message[n] != '\0') ++n;
  MOVABS(mbar.ixmb, mbar.iymb1);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb1);
  RPLTXT(message.substr(0, n));
  MOVABS(mbar.ixmb, mbar.iymb2);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb2);
  RPLTXT(second.substr(0, std::min<std::size_t>(second.size(), 76)));
  pc::read_whole_key();
  MOVABS(mbar.ixmb, mbar.iymb1);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb2);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb1);
}

constexpr std::string_view kHitAnyKey = " Hit any key to continue.";

}  // namespace

void TYXANYKEY(std::string_view message) { anykey_lines(message, kHitAnyKey); }

void anykey_with_reason(std::string_view message, int err) {
  if (err == 0) {
    TYXANYKEY(message);
    return;
  }
  // The joined string is a temporary that lives until the call returns, so the view of it stays
  // valid. A long reason pushes the key hint past the 76-character cut.
  anykey_lines(message, " " + pc::save_reason(err) + "." + std::string(kHitAnyKey));
}
