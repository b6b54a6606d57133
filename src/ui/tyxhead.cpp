// The status header at the top left, the plot label above the plot box, the
// busy notice on the menu bar and the colour of the next curve.
#include <algorithm>
#include <string>

#include "gterm/gterm.h"
#include "plot/colors.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/mbar.h"
#include "ui/rplcel.h"
#include "ui/ui.h"
#include "ui/uitext.h"

void TYXHEAD() {
  SETCOLOR(colors.icolmap(kColorFore));
  HOME();
  RPLTXT(head_line1());
  MOVABS(0, txtpos.iyline2);
  RPLTXT(head_line2());
  NEWLIN();
  // Three fixed fields of 17, 12 and 12 cells; a mode that is off is erased.
  struct Field {
    bool on;
    const char* text;
  };
  const Field fields[3] = {{flags.lcont, " CONTINUOUS MODE "},
                           {macst.lmacrec, " MACRO SAVE "},
                           {macst.lmacrun, " MACRO RUN  "}};
  for (const Field& f : fields) {
    std::string t = f.text;
    if (f.on) SETCOLOR(colors.icolmap(14));
    else t.assign(t.size(), ' ');
    rplcel(t);
  }
  NEWLIN();
  SETCOLOR(colors.icolmap(kColorFore));
}

void HEADER(std::string_view text) {
  mbar_ensure();
  int ixold, iyold, ichw, ichh, ix0, ix1, iy0, isymax, itxmin, itxmax, itymin, itymax;
  SEELOC(ixold, iyold);
  CSIZE(ichw, ichh);
  SEESCN(ix0, ix1, iy0, isymax);
  SEETW(itxmin, itxmax, itymin, itymax);
  int x = itxmin;
  int y = std::min(itymax + ichh / 4, isymax - ichh);
  // The label area holds the longest label the Label question takes (its
  // entry line ends at column 70, after the 6 columns of "label:"); a longer
  // one, from a setup file, is cut to it, so the next label erases it whole.
  constexpr std::size_t kLabelCells = 64;
  MOVABS(x, y);
  RPLTXT(std::string_view(mbar.blank.c_str(), kLabelCells));
  MOVABS(x, y);
  std::size_t n = 0;
  while (n < text.size() && text[n] != '\0') ++n;
  while (n > 0 && text[n - 1] == ' ') --n;
  RPLTXT(text.substr(0, std::min(n, kLabelCells)));
  MOVABS(ixold, iyold);
}

void WAIT_PLS() {
  SETCOLOR(colors.icolmap(kColorFore));
  TYXPROMPT();
  RPLTXT(" ...PLEASE WAIT");
}

void busy_notice(std::string_view why) {
  SETCOLOR(colors.icolmap(kColorFore));
  TYXPROMPT();
  RPLTXT(" ...PLEASE WAIT: " + std::string(why));
}

void UNWAIT_PLS() {
  TYXPROMPT();
  RPLTXT(std::string(44, ' '));
  MOVABS(mbar.ixmb, mbar.iymb1);
}

void GCLR() {
  if (colors.icurve < 1 || colors.icurve > 16) colors.icurve = 1;
  SETCOLOR(colors.icolmap(colors.icurve));
  colors.icurve = static_cast<std::int16_t>(colors.icurve + 1);
  if (colors.icurve > colors.ncolor) colors.icurve = 1;
}
