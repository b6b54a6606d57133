// The terminal on a frame that no display shows.
#include "gterm/display.h"
#include "gterm/gterm.h"
#include "pc/video.h"

void gterm_open_frame(int width, int height) {
  gterm.idev = pc::kModeVga;
  gterm.icol = 7;
  gterm.icol2 = 0;
  gterm.ibkcol = 0;
  gterm.ipson = 0;
  disp_init(gterm.idev);
  disp_set_mode(gterm.idev, 0, 0);
  pc::set_offscreen_frame(width, height);
  disp_font_load("IBMROM", 0);
  RSET();
  // RSET scaled the units to the VGA screen; the frame has its own size.
  gterm.ixpix = static_cast<std::int16_t>(16383 / (width - 1) + 1);
  gterm.iypix = static_cast<std::int16_t>(16383 / (height - 1) + 1);
  disp_clip_rect(0, 0, width - 1, height - 1);
  disp_clip_on();
  int w, h;
  CSIZE(w, h);
  HOME();
}
