// Saved terminal states: one per plot panel, kept by the caller. The tables
// name the fields a state carries.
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

}  // namespace

TermState SVSTAT() {
  TermState state;
  for (auto f : kReals) state.saved.*f = gterm.*f;
  for (auto f : kInts) state.saved.*f = gterm.*f;
  return state;
}

void RESTAT(const TermState& state) {
  for (auto f : kReals) gterm.*f = state.saved.*f;
  for (auto f : kInts) gterm.*f = state.saved.*f;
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
