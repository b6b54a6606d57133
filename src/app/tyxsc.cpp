// sEt_color: the screen colours and the colour map of the curves, chosen
// from a list that shows every available colour in itself.
#include <algorithm>
#include <string>

#include "app/commands.h"
#include "common/fmt.h"
#include "gterm/gterm.h"
#include "plot/colors.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

// The answers are stored in the map as typed, so this brings an element into range before SETCLR
// uses it; with lo 1 and hi 15 an entry of 20 becomes 15.
std::int16_t clamp16(int v, int lo, int hi) { return static_cast<std::int16_t>(std::clamp(v, lo, hi)); }

// The screen colours; false when the user escaped.
bool screen_colours() {
  // At least 1, since std::clamp needs a range whose low end is not above its high end.
  const int nc = std::max<int>(1, colors.ncolor);
  int iflag;
  NEWI(iflag, "Enter in the foreground color ", colors.icolmap(kColorFore));
  if (iflag == 0) return false;
  colors.icolmap(kColorFore) = clamp16(colors.icolmap(kColorFore), 1, nc);
  SETCOLOR(colors.icolmap(kColorFore));
  NEWI(iflag, "Enter in the background color ", colors.icolmap(kColorBack));
  if (iflag == 0) return false;
  // Only the background may be 0 (black); the other three start at 1.
  colors.icolmap(kColorBack) = clamp16(colors.icolmap(kColorBack), 0, nc);
  NEWI(iflag, "Enter color for menu-caps     ", colors.icolmap(kColorMenuKey));
  if (iflag == 0) return false;
  colors.icolmap(kColorMenuKey) = clamp16(colors.icolmap(kColorMenuKey), 1, nc);
  NEWI(iflag, "Enter default color for plots ", colors.icolmap(kColorPlot));
  if (iflag == 0) return false;
  colors.icolmap(kColorPlot) = clamp16(colors.icolmap(kColorPlot), 1, nc);
  return true;
}

void colour_map() {
  // The map has one element more than there are colours, up to 16: ncolor 15 asks for all 16,
  // ncolor 1 for two.
  for (int i = 1; i <= colors.ncolor + 1 && i <= 16; ++i) {
    SETCOLOR(colors.icolmap(i));
    std::string prompt = "Mapped color " + fmt_I(i, 2) + ":";
    NEWLIN();
    int px, py;
    SEELOC(px, py);
    // Kept because the prompt writes into the element itself, even when the value is then refused.
    const std::int16_t before = colors.icolmap(i);
    for (;;) {
      int iflag;
      NEWI(iflag, prompt, colors.icolmap(i));
      if (iflag == 0) {
        // An escape after an illegal value keeps the element's former colour.
        if (colors.icolmap(i) < 1 || colors.icolmap(i) > 15) colors.icolmap(i) = before;
        return;
      }
      if (colors.icolmap(i) >= 1 && colors.icolmap(i) <= 15) break;
      RPLTXT("illegal value");
      CARTN();
    }
    // Back to where the prompt began, so the line with the accepted colour takes its place.
    MOVABS(px, py);
    SETCOLOR(colors.icolmap(i));
    RPLTXT("Mapped color " + fmt_I(i, 2) + " -" + fmt_I(colors.icolmap(i), 2));
    CARTN();
  }
}

}  // namespace

void TYXSC() {
  SETCLR(colors.icolmap(kColorFore), 0, colors.icolmap(kColorBack));
  NEWPAG();
  RPLTXT("Color definition:");
  NEWLIN();
  NEWLIN();
  SETCOLOR(15);
  PHOR("color  0 (black)");
  NEWLIN();
  for (int i = 1; i <= colors.ncolor; ++i) {
    SETCOLOR(i);
    PHOR("color " + fmt_I(i, 2));
    NEWLIN();
  }
  NEWLIN();

  if (screen_colours()) {
    // Equal colours would leave text unreadable, so the foreground falls back to element 15 and
    // the background to 0.
    if (colors.icolmap(kColorFore) == colors.icolmap(kColorBack)) {
      colors.icolmap(kColorFore) = colors.icolmap(15);
      colors.icolmap(kColorBack) = 0;
    }
    bool change;
    NEWL(change, "Do you wish to change the color map?");
    if (change) colour_map();
  }
  // Also reached after an escape, because the answers given before it are already stored and must
  // take effect.
  SETCLR(colors.icolmap(kColorFore), 0, colors.icolmap(kColorBack));
  TYXAX();
}
