// The two-panel page, drawn for the phase, group-delay and impedance views,
// and the table of the phase and group-delay views.
#include "views/panels.h"

#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "ui/ui.h"

// A view is first described by values and then drawn. panel_page fills a PanelPage from a
// PanelView row, with magnitude_panel supplying the upper panel, and draw_panels works through the
// panels in array order. Value limits are copied from paxes when the page is built, so changed
// limits need a new page, while the frequency span is read from paxes at drawing time.
void draw_panels(const PanelPage& page, const float* z, const Sampling& s) {
  HEAD(page.head);
  TYXHEAD();
  if (page.fore_after_head) SETCOLOR(colors.icolmap(kColorFore));
  if (page.icurve) colors.icurve = *page.icurve;
  for (std::size_t i = 0; i < page.panels.size(); ++i) {
    const Panel& p = page.panels[i];
    GWINDO(1, 2, 1, p.row);
    DWINDO(paxes.flo, paxes.fhi, p.ylo, p.yhi);
    LOGTRN(p.key);
    if (p.yright) GRIDR(p.nx, p.ny, globals.igrd, "frequency (Hz)", p.ytitle);
    else GRIDL(p.nx, p.ny, globals.igrd, "frequency (Hz)", p.ytitle);
    // The grid has to be drawn before this, since the curve's window and LOGTRN code replace the
    // frame's. After the last panel they remain set.
    if (p.own_window) {
      DWINDO(paxes.flo, paxes.fhi, p.clo, p.chi);
      LOGTRN(p.ckey);
    }
    SETCOLOR(colors.icolmap(kColorPlot));
    p.curve(z, s.nfft, s.grid.dt);
    if (page.home_last && i + 1 == page.panels.size()) HOME();
    SETCOLOR(colors.icolmap(kColorFore));
  }
}

Panel magnitude_panel(int lmag, std::string_view ydb, std::string_view ylin) {
  Panel p;
  p.row = 1;
  p.curve = PLTFAST;
  if (in_db(paxes.idb)) {
    p.ylo = paxes.ayl;
    p.yhi = paxes.ayh;
    // The remainder keeps the low part of lmag for both frame and curve, so they share the
    // frequency axis; adding 2 makes the curve's value axis logarithmic. An lmag of 1 or 3 gives
    // key 1 and ckey 3, and 0 or 2 gives 0 and 2.
    p.key = lmag % 2;
    p.ytitle = ydb;
    p.own_window = true;
    p.clo = paxes.yl;
    p.chi = paxes.yh;
    p.ckey = lmag % 2 + 2;
  } else {
    p.ylo = paxes.yl;
    p.yhi = paxes.yh;
    p.key = lmag;
    p.ytitle = ylin;
  }
  return p;
}

// The table.
const PanelView kPhaseView{.head = "phase",
                           .mag_db = "Mag dB",
                           .mag_lin = "Mag",
                           .ytitle = "phase/pi",
                           .ylo = &Paxes::feemin,
                           .yhi = &Paxes::feemax,
                           .curve = PLTPAST,
                           .holds_icurve = false};
// The group delay takes no curve colour away from the frequency-response plot.
const PanelView kDelayView{.head = "group delay",
                           .mag_db = "volts dB",
                           .mag_lin = "volts",
                           .ytitle = "delay in ms",
                           .ylo = &Paxes::dmin,
                           .yhi = &Paxes::dmax,
                           .curve = PLTGAST,
                           .holds_icurve = true};

PanelPage panel_page(const PanelView& v, int lmag, int llow, std::int16_t icurve) {
  PanelPage page;
  page.head = v.head;
  const Panel low{
      .row = 2, .ylo = paxes.*v.ylo, .yhi = paxes.*v.yhi, .key = llow, .ytitle = v.ytitle, .curve = v.curve};
  page.panels = {magnitude_panel(lmag, v.mag_db, v.mag_lin), low};
  // Left empty otherwise, which makes draw_panels keep its hands off colors.icurve.
  if (v.holds_icurve) page.icurve = icurve;
  return page;
}
