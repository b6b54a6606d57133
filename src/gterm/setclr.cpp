// Drawing, mode and background colours.
#include "gterm/gterm.h"
#include "pc/video.h"

// A new mode colour or background takes effect by clearing the screen.
void SETCLR(int icol, int ib, int ibk) {
  if (ib != gterm.icol2 || ibk != gterm.ibkcol) {
    gterm.ibkcol = static_cast<std::int16_t>(ibk);
    gterm.icol2 = static_cast<std::int16_t>(ib);
    ERASE();
  }
  int k = icol;
  switch (gterm.idev) {
    case pc::kModeEga: case pc::kModeVga: case pc::kModeOrb640:  // 16 colours; 0 is the background
      if (k < 0) k = 1;
      while (k > 15) k -= 15;
      break;
    case pc::kModeCga:  // one bit per pixel: odd sets, even clears
      while (k > 3) k -= 3;
      break;
    case pc::kModeOrda: case pc::kModeHerc: case pc::kModeTech:
      k = 1;
      break;
    default:
      break;
  }
  gterm.icol = static_cast<std::int16_t>(k);
}

void SEECLR(int& icol, int& ib, int& ibk) {
  icol = gterm.icol;
  ib = gterm.icol2;
  ibk = gterm.ibkcol;
}
