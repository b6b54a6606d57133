// phasE: one channel's response as magnitude over phase/pi, with the PHASE
// menu. The axis codes are the view's own: liNear and loG here leave the
// frequency-response plot's axis type as it is.
#include "gterm/gterm.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "state/state.h"
#include "ui/ui.h"
#include "views/panels.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

void ph_draw(const Sampling& s, const float* x, int lmag, int lph) {
  NEWPAG();
  draw_panels(panel_page(kPhaseView, lmag, lph, colors.icurve), x, s);
}

}  // namespace

void TYXPH() {
  if (nsgnl.fscal == 0.0f) return;
  nsgnl.dt = grid_from_clock(nsgnl.iclk, nsgnl.nfft).dt;
  const Sampling s = sampling_now();
  const Records r = records_now();
  pltst.iplot = kPlotPhase;
  int lmag = paxes.lgt, lph = paxes.lgt % 2;
  float* x = askchan(" which channel (A/B):  ", s.mode) == 1 ? r.xa.data() : r.xb.data();

  ph_draw(s, x, lmag, lph);
  run_submenu(kPhase, [&](Command cmd) {
    if (cmd == Command::plot_limits) {
      limpair(" min. phase/pi for Y-axis ", " max. phase/pi for Y-axis ", paxes.feemin, paxes.feemax);
    } else if (cmd == Command::linear_axis || cmd == Command::log_axis) {
      int logx = cmd == Command::log_axis ? 1 : 0;
      lmag = 2 * (lmag / 2) + logx;
      lph = 2 * (lph / 2) + logx;
    } else if (cmd == Command::min_phase) {
      WAIT_PLS();
      float* w = sigbuf.xchirp.data();
      minphase(x, w, s.nfft);
      // Over the phase panel, whose terminal state is still the current one.
      SETCOLOR(colors.icolmap(kColorMenuKey));
      PLTPAST(w, s.nfft, s.grid.dt);
      SETCOLOR(colors.icolmap(kColorFore));
      UNWAIT_PLS();
      return true;
    } else {
      return false;
    }
    pltst.iplot = kPlotPhase;
    ph_draw(s, x, lmag, lph);
    return true;
  });
  UNWAIT_PLS();
  TYXAX();
}
