/*
 * Holds the terminal's two global records and resets them, closing an open plot file before its
 * pointer is overwritten.
 */
#include "gterm/gterm.h"

#include "gterm/display.h"
#include "gterm/module.h"

GtermState gterm;
GtermModule gtmod;

void reset_gterm_state() {
  gterm = GtermState{};
  if (gtmod.psfile) std::fclose(gtmod.psfile);
  gtmod = GtermModule{};
  reset_display_state();
}
