// TYXCUR: the cursor readout. A crosshair on the plot on the screen and a
// line near the top that gives its position in the plot's own units; the
// plot kind comes from iplot, the windows are those of the curve drawn last.
#include <algorithm>
#include <cmath>
#include <string>

#include "common/fmt.h"
#include "gterm/gterm.h"
#include "plot/colors.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/mbar.h"
#include "ui/ui.h"
#include "views/crosshair.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

// At least n columns: a readout field (10) or the whole line, left-aligned.
std::string pad(std::string s, std::size_t n) {
  s.resize(std::max(s.size(), n), ' ');
  return s;
}

}  // namespace

std::string cur_text(int iplot, float x, float y, int idb, float dbref, float fscal) {
  std::string s;
  switch (iplot) {
    case kPlotFreqRsp:
      if (in_db(idb)) s = pad(fmt_F(x, 7, 1), 10) + " Hz, " + pad(fmt_F(20.0 * std::log10(y / dbref), 6, 1), 10) + " dB ";
      else s = pad(fmt_F(x, 7, 1), 10) + " Hz, " + pad(fmt_G(y, 9, 3), 10) + " volts";
      break;
    case kPlotPhase: s = pad(fmt_F(x, 7, 1), 10) + " Hz, " + pad(fmt_F(180.0f * y, 8, 1), 10) + " degrees"; break;
    case kPlotTime:
      s = pad(fmt_F(1000.0f * x, 9, 1), 10) + " ms, " + pad(fmt_F(1000.0f * y / fscal, 10, 3), 10) + " mv";
      break;
    case kPlotGroupDelay: s = pad(fmt_F(x, 7, 1), 10) + " Hz, " + pad(fmt_F(y, 8, 3), 10) + " ms"; break;
    case kPlotImpedance: s = pad(fmt_F(x, 7, 1), 10) + " Hz, " + pad(fmt_F(y, 8, 1), 10) + " ohms"; break;
    case kPlotTimeDb: s = pad(fmt_F(1000.0f * x, 9, 1), 10) + " ms, " + pad(fmt_F(y, 9, 3), 10) + " dB"; break;
    default: break;  // no plot of a known kind: the line stays blank
  }
  return pad(s, 70);
}

int cur_grow(int isize, int ixpix) { return std::min(isize + 8 * ixpix, 16383); }

int cur_step(int isize, char key, int ixpix) {
  if (key == '+') return std::min(isize + 2 * ixpix, 16383);
  if (key == '-') return std::max(isize - 2 * ixpix, ixpix);
  return isize;
}

void TYXCUR() {
  int chw, chh, ixmin, ixmax, iymin, iymax, ix0, ix1, iy0, isymax, ixpix, iypix;
  CSIZE(chw, chh);
  SEETW(ixmin, ixmax, iymin, iymax);
  SEESCN(ix0, ix1, iy0, isymax);
  SEESCL(ixpix, iypix);
  const int iyr = static_cast<int>(isymax - 3.75f * chh);
  bool mouse = disp_mouse_reset() == -1;
  if (mouse) flags.lmouse = true;
  if (mouse) {
    int dx, dy;
    disp_mouse_motion(dx, dy);  // what it moved before does not move the cross
  }
  Crosshair cross = crosshair_in_window(cross_readout(ixpix), mouse);
  cross.xc = (ixmax - ixmin) / 2;
  cross.yc = (iymax - iymin) / 2;

  const std::string blank(57, ' ');
  SETCOLOR(colors.icolmap(kColorFore));
  MOVABS(0, iyr);
  RPLTXT(blank);
  TYXPROMPT();
  if (mouse) {
    RPLTXT(" Cursor is active.  Click the mouse to exit.");
  } else {
    RPLTXT(" Cursor is active.  Use the arrow keys to move the cursor in steps.");
    MOVABS(mbar.ixmb, mbar.iymb2);
    RPLTXT(" Use +/- to change the step size.  Press <Enter> to exit.");
  }
  CARTN();
  disp_cross_define(13, 13, 7);
  // Every start makes the step 8 pixels larger, kept within the screen so
  // that many starts never overflow it.
  globals.isize = static_cast<std::int16_t>(cur_grow(globals.isize, ixpix));

  auto show = [&] {
    cross.show();
    float x, y;
    cross.point(x, y);
    MOVABS(ixmin, iyr);
    // Written as long as the blank line that erases it, so that the blanks
    // of the text never wipe the date block at the top right for good.
    RPLTXT(cur_text(pltst.iplot, x, y, paxes.idb, paxes.dbref, nsgnl.fscal).substr(0, blank.size()));
    CARTN();
  };
  show();
  // Either button or Enter ends the readout.
  for (;;) {
    const CrossEvent e = cross.next();
    if (e.kind == CrossKind::exit) break;
    if (e.kind != CrossKind::move) continue;
    cross.move(e);
    show();
  }
  cross.hide();
  MOVABS(ixmin, iyr);
  RPLTXT(blank);
  CARTN();
}
