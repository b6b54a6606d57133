// Help: the page of the top-level menu on the text screen, one key, then the
// graphics screen is rebuilt as an empty frequency-response frame.
#include "app/menus.h"
#include "gterm/gterm.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "state/state.h"
#include "ui/ui.h"

void TYXHLP(Command code) {
  if (code != Command::help || !is_top_menu(cmdst.imenu)) return;
  FINISH(0, 0);
  for (const std::string& line : help_page(cmdst.imenu, globals.nfftmax)) pc::console_line(line);
  pc::read_whole_key();
  INITT(0);
  SETCLR(colors.icolmap(kColorFore), 0, colors.icolmap(kColorBack));
  TYXAX();
}
