// Group_dly: one channel's response as magnitude over group delay in ms,
// with the GROUP DELAY menu; built like the phase view.
#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ui.h"
#include "views/views.h"

namespace {

TermState st_mag, st_delay;  // the two panels' terminal states

void gd_draw(const float* x, int lmag, int ldl, int icurve) {
  NEWPAG();
  HEAD("group delay");
  TYXHEAD();
  // The view draws in the plot colour: it takes no curve colour away from
  // the frequency-response plot.
  colors.icurve = static_cast<std::int16_t>(icurve);
  magpanel(x, lmag, "volts dB", "volts");
  st_mag = SVSTAT();
  GWINDO(1, 2, 1, 2);
  DWINDO(paxes.flo, paxes.fhi, paxes.dmin, paxes.dmax);
  LOGTRN(ldl);
  GRIDL(-1, -1, globals.igrd, "frequency (Hz)", "delay in ms");
  colors.icurve = static_cast<std::int16_t>(icurve);
  SETCOLOR(colors.icolmap(kColorPlot));
  PLTGAST(x, nsgnl.nfft, nsgnl.dt);
  SETCOLOR(colors.icolmap(kColorFore));
  st_delay = SVSTAT();
}

}  // namespace

void TYXGD() {
  if (nsgnl.fscal == 0.0f) return;
  nsgnl.dt = grid_from_clock(nsgnl.iclk, nsgnl.nfft).dt;
  pltst.iplot = kPlotGroupDelay;
  int lmag = paxes.lgt, ldl = paxes.lgt % 2;
  const int icurve = colors.icurve;
  const float* x = askchan(" which channel (a/b):  ") == 1 ? sigbuf.xa.data() : sigbuf.xb.data();

  gd_draw(x, lmag, ldl, icurve);
  run_submenu(kGroupDelay, [&](const Text<2>& cmd) {
    if (cmd == "pl") {
      limpair(" min. delay (ms) for Y-axis ", " max. delay (ms) for Y-axis ", paxes.dmin, paxes.dmax);
    } else if (cmd == "ln" || cmd == "lg") {
      int logx = cmd == "lg" ? 1 : 0;
      lmag = 2 * (lmag / 2) + logx;
      ldl = 2 * (ldl / 2) + logx;
    } else {
      return false;
    }
    pltst.iplot = kPlotGroupDelay;
    gd_draw(x, lmag, ldl, icurve);
    return true;
  });
  TYXAX();
}
