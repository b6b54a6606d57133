// Db/lin and Replot: the magnitude axis in dB or volts, and the data drawn
// again on the frame.
#include "app/commands.h"
#include "app/state.h"
#include "app/ui.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"

void dblin() {
  SETCOLOR(colors.icolmap(17));
  paxes.idb = static_cast<std::int16_t>(-paxes.idb);
  // No dB axis can reach a limit at or below zero volts, in any a/d mode.
  if (paxes.idb > 0 && (paxes.yl <= 0.0f || paxes.yh <= 0.0f)) {
    TYXANYKEY(" Can't convert to dB - y limit <= 0.0");
    paxes.idb = static_cast<std::int16_t>(-paxes.idb);
    return;
  }
  if (nsgnl.iadflag >= 4) {
    paxes.dbref = 1.0f;  // a ratio is its own reference
  } else {
    if (paxes.idb > 0) {
      int iflag = 0;
      TYXPROMPT();
      NEWX(iflag, " reference voltage", paxes.dbref);
    }
    if (paxes.dbref > 3.4e38f) {
      TYXANYKEY(" Reference voltage too large, set to max.");
      paxes.dbref = 3.4e38f;
    }
    if (paxes.dbref < 1.18e-38f) {
      TYXANYKEY(" Reference voltage too small, set to min.");
      paxes.dbref = 1.18e-38f;
    }
  }
  TYXAX();
}

void replot() {
  if (nsgnl.fscal == 0.0f) return;  // no data
  tyxdt();
  if (nsgnl.iadflag != 2) PLTFAST(sigbuf.xa.data(), nsgnl.nfft, nsgnl.dt);
  if (nsgnl.iadflag == 2 || nsgnl.iadflag == 3) PLTFAST(sigbuf.xb.data(), nsgnl.nfft, nsgnl.dt);
}
