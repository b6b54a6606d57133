// Menu-bar geometry, set by the first call of the command reader and used by
// the prompt line, the busy notice, the plot label and the cursor readout.
#pragma once
#include <cstdint>

#include "common/text.h"

struct Mbar {
  std::int16_t ixmb;   // left screen edge, screen units
  std::int16_t iymb1;  // y of the first menu line
  std::int16_t iymb2;  // y of the second menu line
  Text<76> blank;      // 75 blanks and a NUL: drawn to erase a menu line
};
extern Mbar mbar;

// Fills mbar from the terminal (done by the first TYXCHR; the other services
// call it when they run before the command reader has).
void mbar_init();
void mbar_ensure();  // mbar_init unless done
// Forgets the menu bar and the command reader's first-call state (tests).
void reset_menubar();
