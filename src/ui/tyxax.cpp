// The frequency-response page. The grid is drawn on a kilohertz axis (dB or
// volts), the curves go into a window of hertz and volts with the same
// proportions; in dB mode a log volt axis from yl to yh puts every level at
// the height of its dB value on the linear dB grid.
#include <cmath>
#include <string>

#include "common/fmt.h"
#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/limcheck.h"
#include "ui/ui.h"

void TYXAX() {
  colors.icurve = 1;
  SETCOLOR(colors.icolmap(kColorFore));
  pltst.iplot = kPlotFreqRsp;
  int nx = -1;
  paxes.ntics = -1;

  SETCLR(colors.icolmap(kColorFore), 0, colors.icolmap(kColorBack));
  NEWPAG();
  TYXHEAD();
  HEAD("Tyrax");
  GWINDO(1, 1, 1, 1);
  HEADER(plabel.title.view());

  float fklo = paxes.flo / 1000.0f, fkhi = paxes.fhi / 1000.0f;
  bool logx = log_x(paxes.lgt);
  std::string ylab;
  if (in_db(paxes.idb)) {
    paxes.ayl = db_of(paxes.yl, paxes.dbref);
    paxes.ayh = db_of(paxes.yh, paxes.dbref);
    DWINDO(fklo, fkhi, paxes.ayl, paxes.ayh);
    LOGTRN(logx ? kScaleLogX : kScaleLinear);
    if (is_ratio(nsgnl.admode())) ylab = "dB re A or B";
    else ylab = "dB re " + fmt_G(paxes.dbref, 9, 3, 2);
    GRIDL(nx, paxes.ntics, globals.igrd, "frequency (kHz)", ylab);
    DWINDO(paxes.flo, paxes.fhi, paxes.yl, paxes.yh);
    LOGTRN(logx ? kScaleLogXY : kScaleLogY);
  } else {
    DWINDO(fklo, fkhi, paxes.yl, paxes.yh);
    LOGTRN(paxes.lgt);
    ylab = nsgnl.admode() == AdMode::RatioAB ? "A/B" : nsgnl.admode() == AdMode::RatioBA ? "B/A" : "volts";
    GRIDL(nx, paxes.ntics, globals.igrd, "frequency (kHz)", ylab);
    DWINDO(paxes.flo, paxes.fhi, paxes.yl, paxes.yh);
  }
}
