// A key or a mouse button, and the bell.
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"
#include "ui/ui.h"

void M_GCHAR(char& key) {
  bool mouse = pc::mouse_reset() == -1;
  if (!mouse) {
    key = static_cast<char>(pc::read_key());
    return;
  }
  // A waiting key takes precedence over the buttons. The PC layer sleeps
  // until there is something to look at, so a menu costs no processor.
  for (;;) {
    pc::wait_input();
    bool waiting = pc::key_waiting();
    int nleft = 0, nright = 0, px, py;
    pc::mouse_button(0, nleft, px, py);
    pc::mouse_button(1, nright, px, py);
    if (waiting) {
      key = static_cast<char>(pc::read_key());
      return;
    }
    if (nleft > 0) {
      key = 1;
      return;
    }
    if (nright > 0) {
      key = 2;
      return;
    }
  }
}

void BELL() { pc::bell(); }
