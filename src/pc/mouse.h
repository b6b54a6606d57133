// The mouse driver: reset, press counts per button since the last query, and
// motion counters since the last query (one count = one pixel).
#pragma once
#include <utility>

namespace pc {

int mouse_reset();                                   // -1 when a driver is present, else 0
void mouse_motion(int& dx, int& dy);                 // counts since the last call
void mouse_button(int button, int& count, int& px, int& py);  // 0 left, 1 right: presses since last call, pointer position
bool mouse_present();

// The pointer held by the window while something on the screen follows the
// mouse's motion (a crosshair): hidden and kept inside the window, so that
// the motion never runs out at the desktop's edge and the pointer never
// wanders off where the user would click; the counts are the mouse's own
// motion then. Headless nothing is held, only counted. Holds nest: each
// true is undone by one false, and the pointer is free when none is left.
void mouse_capture(bool on);
int mouse_captured();       // holds now (0: the pointer is free)
int mouse_captures_taken(); // holds taken since the session started

// One hold for the lifetime of the object, given up however the scope is
// left (a normal end, Escape, a break unwinding); a moved-from one holds nothing.
class MouseCapture {
 public:
  MouseCapture() { mouse_capture(true); }
  ~MouseCapture() {
    if (held_) mouse_capture(false);
  }
  MouseCapture(MouseCapture&& o) noexcept : held_(std::exchange(o.held_, false)) {}
  MouseCapture(const MouseCapture&) = delete;
  MouseCapture& operator=(const MouseCapture&) = delete;
  MouseCapture& operator=(MouseCapture&&) = delete;

 private:
  bool held_ = true;
};

}  // namespace pc
