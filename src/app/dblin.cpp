// Db/lin and Replot: the magnitude axis in dB or volts, and the data drawn
// again on the frame.
#include "app/commands.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "state/state.h"
#include "ui/limcheck.h"
#include "ui/ui.h"

namespace {
// The dB axis ends TYXAX will compute stay two values in the setup file.
bool db_axis_apart() {
  return limits_apart(db_of(paxes.yl, paxes.dbref), db_of(paxes.yh, paxes.dbref));
}
}  // namespace

// Replot follows whether the axis changed or not.
Command dblin() {
  SETCOLOR(colors.icolmap(kColorFore));
  paxes.idb = static_cast<std::int16_t>(-paxes.idb);
  // No dB axis can reach a limit at or below zero volts, in any a/d mode.
  if (in_db(paxes.idb) && (paxes.yl <= 0.0f || paxes.yh <= 0.0f)) {
    TYXANYKEY(" Can't convert to dB - y limit <= 0.0");
    paxes.idb = static_cast<std::int16_t>(-paxes.idb);
    return Command::replot;
  }
  if (is_ratio(nsgnl.admode())) {
    paxes.dbref = 1.0f;  // a ratio is its own reference
    if (in_db(paxes.idb) && !db_axis_apart()) {
      TYXANYKEY(kLimitsTooClose);
      paxes.idb = static_cast<std::int16_t>(-paxes.idb);
      return Command::replot;
    }
  } else {
    float dbref0 = paxes.dbref;
    bool refused = false;
    for (;;) {
      int iflag = 1;
      if (in_db(paxes.idb)) {
        TYXPROMPT();
        NEWX(iflag, " reference voltage", paxes.dbref);
      }
      if (iflag == 0 && refused) {  // no other reference: back to volts as before
        paxes.dbref = dbref0;
        paxes.idb = static_cast<std::int16_t>(-paxes.idb);
        return Command::replot;
      }
      if (paxes.dbref > 3.4e38f) {
        TYXANYKEY(" Reference voltage too large, set to max.");
        paxes.dbref = 3.4e38f;
      }
      if (paxes.dbref < 1.18e-38f) {
        TYXANYKEY(" Reference voltage too small, set to min.");
        paxes.dbref = 1.18e-38f;
      }
      // A reference so far from both limits that their dB values come out
      // alike is refused and asked for again; escaping it stays in volts.
      if (in_volts(paxes.idb) || db_axis_apart()) break;
      TYXANYKEY(kLimitsTooClose);
      if (iflag == 0) {
        paxes.dbref = dbref0;
        paxes.idb = static_cast<std::int16_t>(-paxes.idb);
        return Command::replot;
      }
      refused = true;
    }
  }
  TYXAX();
  return Command::replot;
}

void replot() {
  if (nsgnl.fscal == 0.0f) return;  // no data
  tyxdt();
  if (has_a(nsgnl.admode())) PLTFAST(sigbuf.xa.data(), nsgnl.nfft, nsgnl.dt);
  if (has_b(nsgnl.admode())) PLTFAST(sigbuf.xb.data(), nsgnl.nfft, nsgnl.dt);
}
