// Character cell of the ROM font in screen units.
#include "gterm/display.h"
#include "gterm/gterm.h"
#include "pc/font.h"
#include "pc/video.h"

void CSIZE(int& ichw, int& ichh) {
  int w = pc::kFontW, h = pc::kFontH;
  disp_font_metrics(0, w, h);
  // Line pitch: one eighth more on the low-resolution CGA and EGA, a quarter elsewhere.
  int p = (gterm.idev == pc::kModeEga || gterm.idev == pc::kModeCga) ? h + h / 8 : h + h / 4;
  gterm.ichw = static_cast<std::int16_t>(w * gterm.ixpix);
  gterm.ichh = static_cast<std::int16_t>(p * gterm.iypix);
  ichw = gterm.ichw;
  ichh = gterm.ichh;
}

void CHRSIZ(int /*isize*/) {
  int w, h;
  CSIZE(w, h);
}
