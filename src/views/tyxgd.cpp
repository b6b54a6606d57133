// Group_dly: one channel's response as magnitude over group delay in ms,
// with the GROUP DELAY menu; drawn from its row of the two-panel table.
#include "gterm/gterm.h"
#include "state/state.h"
#include "ui/ui.h"
#include "views/panels.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

void gd_draw(const Sampling& s, const float* x, int lmag, int ldl, int icurve) {
  NEWPAG();
  draw_panels(panel_page(kDelayView, lmag, ldl, static_cast<std::int16_t>(icurve)), x, s);
}

}  // namespace

// The channel is asked for once; each plot-limits or axis command then redraws the whole page from
// that same record.
void TYXGD() {
  if (nsgnl.fscal == 0.0f) return;
  nsgnl.dt = grid_from_clock(nsgnl.iclk, nsgnl.nfft).dt;
  const Sampling s = sampling_now();
  const Records r = records_now();
  pltst.iplot = kPlotGroupDelay;
  // Bit 0 of an axis code selects the logarithmic frequency axis, so lgt = 3 gives lmag 3 and ldl
  // 1: ldl starts without the value-axis bit.
  int lmag = paxes.lgt, ldl = paxes.lgt % 2;
  const int icurve = colors.icurve;
  const float* x = askchan(" which channel (a/b):  ", s.mode) == 1 ? r.xa.data() : r.xb.data();

  gd_draw(s, x, lmag, ldl, icurve);
  run_submenu(kGroupDelay, [&](Command cmd) {
    if (cmd == Command::plot_limits) {
      limpair(" min. delay (ms) for Y-axis ", " max. delay (ms) for Y-axis ", paxes.dmin, paxes.dmax);
    } else if (cmd == Command::linear_axis || cmd == Command::log_axis) {
      int logx = cmd == Command::log_axis ? 1 : 0;
      // Swaps bit 0 and keeps the rest: lmag 3 becomes 2 on a linear command. Only these local
      // codes change, so paxes.lgt keeps its setting.
      lmag = 2 * (lmag / 2) + logx;
      ldl = 2 * (ldl / 2) + logx;
    } else {
      return false;
    }
    pltst.iplot = kPlotGroupDelay;
    gd_draw(s, x, lmag, ldl, icurve);
    return true;
  });
  TYXAX();
}
