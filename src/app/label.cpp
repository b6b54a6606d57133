// Label and dOs.
#include "app/commands.h"
#include "gterm/gterm.h"
#include "pc/system.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ui.h"

// After its prompt and headers label moves back to the position SEELOC gave; dosshl restarts the
// graphics after the shell and redraws the axes.
void label() {
  int ix = 0, iy = 0;
  SEELOC(ix, iy);
  int iflag = 0;
  TYXPROMPT();
  NEWST(iflag, "label: ", plabel.title);
  if (iflag == 0) return;
  HEADER(plabel.title.view());
  HEAD("Tyrax");
  MOVABS(ix, iy);
}

void dosshl() {
  FINISH(0, 0);
  pc::run_shell();
  INITT(0);
  TYXAX();
}
