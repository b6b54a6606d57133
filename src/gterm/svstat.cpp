// Saved terminal states: one per plot panel, 60 floats owned by the caller.
// Elements 1-19 hold the float fields, 20-60 the integer fields as floats.
#include <iterator>

#include "gterm/display.h"
#include "gterm/gterm.h"
#include "gterm/module.h"

namespace {

float GtermState::* const kReals[] = {
    &GtermState::vxmin, &GtermState::vymin, &GtermState::vxmax, &GtermState::vymax,
    &GtermState::vxvis, &GtermState::vyvis, &GtermState::vxlast, &GtermState::vylast,
    &GtermState::xfac,  &GtermState::yfac,  &GtermState::logkey, &GtermState::xlog0,
    &GtermState::ylog0,
};
std::int16_t GtermState::* const kInts[] = {
    &GtermState::itrans, &GtermState::icol,   &GtermState::icol2,  &GtermState::ibkcol,
    &GtermState::idev,   &GtermState::iclpok, &GtermState::ibaud,  &GtermState::ivis,
    &GtermState::isxmin, &GtermState::isxmax, &GtermState::isymax, &GtermState::imode,
    &GtermState::idash,  &GtermState::ichw,   &GtermState::ichh,   &GtermState::icsize,
    &GtermState::ixpix,  &GtermState::iypix,  &GtermState::ixcur,  &GtermState::iycur,
    &GtermState::ipsmov, &GtermState::itxmin, &GtermState::itymin, &GtermState::itxmax,
    &GtermState::itymax, &GtermState::ipson,  &GtermState::ipsunit,
};
static_assert(std::size(kReals) <= 19 && std::size(kInts) <= 41);

}  // namespace

void SVSTAT(float state[60]) {
  for (int i = 0; i < 60; ++i) state[i] = 0.0f;
  for (std::size_t i = 0; i < std::size(kReals); ++i) state[i] = gterm.*kReals[i];
  for (std::size_t i = 0; i < std::size(kInts); ++i) state[19 + i] = static_cast<float>(gterm.*kInts[i]);
}

void RESTAT(const float state[60]) {
  for (std::size_t i = 0; i < std::size(kReals); ++i) gterm.*kReals[i] = state[i];
  for (std::size_t i = 0; i < std::size(kInts); ++i)
    gterm.*kInts[i] = static_cast<std::int16_t>(static_cast<int>(state[19 + i]));
  CHRSIZ(gterm.icsize);
  RECOVR();
  SETCLR(gterm.icol, gterm.icol2, gterm.ibkcol);
  gterm.iclpok = 0;
}

// Display and plot file follow the restored beam and mode; a dash mode is
// left for vector mode without a style record.
void RECOVR() {
  gterm.ipsmov = 0;
  int m = gterm.imode;
  int y = gterm.iycur;
  ALFMOD();
  VECMOD();
  if (gterm.ipson == 1) ps_move(gterm.ixcur, y);
  disp_text_cursor(pix_x(gterm.ixcur), pix_y(y));
  if (m == 0)
    ANMODE();
  else if (m == 2)
    PNTMOD();
}
