// The crosshair of the cursor readout and the editor: a cross over the plot
// on the screen, moved by the mouse or by keys in steps. Each pass of a
// crosshair loop reads the input (CrossInput) and turns it into one event
// (move, mark, exit or none); what a use answers to which input is its
// policy (CrossPolicy). With a mouse the keys still work as without one, so
// that a key typed meanwhile is not left waiting behind a loop that never
// reads it.
#pragma once
#include <cstdint>

#include "pc/mouse.h"

enum class CrossKind { none, move, mark, exit };

struct CrossEvent {
  CrossKind kind = CrossKind::none;
  int dx = 0, dy = 0;  // a move, screen units (dy downward, as the pixels run)
};

struct CrossPolicy {
  // Space and the left button put a marker and the right button exits,
  // asked only when the left was not pressed (a right press after a marker
  // still counts at the next pass); otherwise either button exits and Space
  // does nothing.
  bool marks = false;
  // Keys move in the eight keypad directions (Home, Up, PgUp, Left, Right,
  // End, Down, PgDn); otherwise along x only (Left, Right).
  bool keypad = false;
  // "+" and "-" change the step by two units, never below one unit.
  int unit = 1;
};
CrossPolicy cross_readout(int ixpix);  // the cursor readout's: steps of whole pixels
CrossPolicy cross_editor();            // the editor's: steps of screen units

// What one pass read: a whole key (0 none; extended keys as pc::kExtendedKey
// plus the scan code), the button presses since the last pass, the mouse's
// motion counts (pixels).
struct CrossInput {
  int key = 0;
  int nleft = 0, nright = 0;
  int mdx = 0, mdy = 0;
};

// The event of input in under policy p: buttons first, then the key, then
// the motion, in ixpix by iypix screen units a pixel. Keys move by the step
// isize (screen units); "+" and "-" change isize (cur_step) and give none,
// as do keys of no meaning and a move of nothing. Enter exits.
CrossEvent cross_event(const CrossPolicy& p, const CrossInput& in, int ixpix, int iypix, std::int16_t& isize);

// The cross on the screen (the display's crosshair, defined by the caller).
struct Crosshair {
  CrossPolicy policy;
  bool mouse = false;                              // a mouse driver is present
  int ixpix = 1, iypix = 1;                        // screen units per pixel
  int isymax = 0;                                  // the screen's top: yc counts down from it
  int ixmin = 0, ixmax = 0, iymin = 0, iymax = 0;  // the screen window it stays in
  int xc = 0, yc = 0;                              // where the cross is, screen units
  // The window holds the pointer while the cross is up: the cross follows
  // the mouse's motion, and a pointer left to wander would be where the
  // user looks and clicks instead of the cross.
  pc::MouseCapture capture{};

  // Waits for input and reads it in the order the policy asks the buttons;
  // the event, with the step globals.isize.
  CrossEvent next();
  void move(const CrossEvent& e);  // by the event's move, kept within the window
  void step_right();               // one screen unit right, within the window's x range
  void show();                     // the pixels under the cross put back, the cross at xc, yc
  void place();                    // the cross at xc, yc, nothing put back
  void hide();                     // the pixels under the cross put back
  void point(float& x, float& y) const;  // the plot point under the cross
};
// A crosshair in the terminal's screen window as it stands, at 0, 0.
Crosshair crosshair_in_window(const CrossPolicy& p, bool mouse);
