// The crosshair: its inputs turned into events, and the cross on the screen.
#include "views/crosshair.h"

#include <algorithm>

#include "gterm/gterm.h"
#include "pc/keyboard.h"
#include "state/state.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

// Reading input, deciding what it means and drawing are separate steps here. next() waits for
// input, collects one CrossInput and lets cross_event turn it into an event under the policy; a
// move takes effect through move(), and show() redraws the cross. The step size lives in
// globals.isize, which "+" and "-" change in place, so it outlasts a single Crosshair. Because yc
// counts down from isymax while the window limits count up, move() and point() both flip the y
// axis.
CrossPolicy cross_readout(int ixpix) { return {.marks = false, .keypad = true, .unit = ixpix}; }

CrossPolicy cross_editor() { return {.marks = true, .keypad = false, .unit = 1}; }

namespace {

// The direction keys: the sign of the step across and down; the keypad's
// diagonals and its up and down only where the policy has them.
struct ChDir {
  int scan, sx, sy;
  bool keypad;
};
constexpr ChDir kDirs[] = {
    {pc::kScanLeft, -1, 0, false}, {pc::kScanRight, 1, 0, false}, {pc::kScanHome, -1, -1, true},
    {pc::kScanUp, 0, -1, true},    {pc::kScanPgUp, 1, -1, true},  {pc::kScanEnd, -1, 1, true},
    {pc::kScanDown, 0, 1, true},   {pc::kScanPgDn, 1, 1, true},
};

CrossEvent ch_move(int dx, int dy) {
  if (dx == 0 && dy == 0) return {};
  return {CrossKind::move, dx, dy};
}

}  // namespace

CrossEvent cross_event(const CrossPolicy& p, const CrossInput& in, int ixpix, int iypix, std::int16_t& isize) {
  if (in.nleft >= 1) return {p.marks ? CrossKind::mark : CrossKind::exit};
  if (in.nright >= 1) return {CrossKind::exit};
  if (in.key != 0) {
    if (in.key == ' ' && p.marks) return {CrossKind::mark};
    if (in.key == pc::kKeyEnter) return {CrossKind::exit};
    if (in.key == '+' || in.key == '-') {
      isize = static_cast<std::int16_t>(cur_step(isize, static_cast<char>(in.key), p.unit));
      return {};
    }
    // With a step of 8, PgUp gives dx 8, dy -8; without the keypad policy only Left and Right
    // match, and other keys fall through to none.
    for (const ChDir& d : kDirs)
      if (in.key == pc::kExtendedKey + d.scan && (p.keypad || !d.keypad)) return ch_move(d.sx * isize, d.sy * isize);
    return {};
  }
  return ch_move(in.mdx * ixpix, in.mdy * iypix);
}

Crosshair crosshair_in_window(const CrossPolicy& p, bool mouse) {
  Crosshair c{.policy = p, .mouse = mouse};
  int ix0, ix1, iy0;
  SEESCN(ix0, ix1, iy0, c.isymax);
  SEESCL(c.ixpix, c.iypix);
  SEETW(c.ixmin, c.ixmax, c.iymin, c.iymax);
  return c;
}

CrossEvent Crosshair::next() {
  pc::wait_input();
  CrossInput in;
  if (!mouse) {
    in.key = pc::read_whole_key();
  } else {
    const bool waiting = pc::key_waiting();
    int px, py;
    disp_mouse_button(0, in.nleft, px, py);
    if (!policy.marks || in.nleft < 1) disp_mouse_button(1, in.nright, px, py);
    // A button outranks a key in cross_event, so a key read in the same pass would be lost; it is
    // left for a later pass instead.
    if (in.nleft < 1 && in.nright < 1) {
      if (waiting) in.key = pc::read_whole_key();
      else disp_mouse_motion(in.mdx, in.mdy);
    }
  }
  return cross_event(policy, in, ixpix, iypix, globals.isize);
}

void Crosshair::move(const CrossEvent& e) {
  xc = std::clamp(xc + e.dx, ixmin, ixmax);
  // With isymax 780 and a window of 100 to 400, yc stays within 380 to 680.
  yc = std::clamp(yc + e.dy, isymax - iymax, isymax - iymin);
}

void Crosshair::step_right() { xc = std::clamp(xc + 1, ixmin, ixmax); }

void Crosshair::show() {
  hide();
  place();
}

void Crosshair::place() {
  // Integer division drops the part of a pixel: at 4 units per pixel, xc 4 to 7 all show at pixel
  // 1.
  disp_cross_position(xc / ixpix, yc / iypix);
  disp_cross_draw(1);
}

void Crosshair::hide() { disp_cross_draw(0); }

void Crosshair::point(float& x, float& y) const { REVCOT(xc, isymax - yc, x, y); }
