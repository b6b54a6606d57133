#include "gterm/gterm.h"

GtermState gterm;

void reset_gterm_state() { gterm = GtermState{}; }
