// The mouse driver: reset, press counts per button since the last query, and
// motion counters since the last query (one count = one pixel).
#pragma once

namespace pc {

int mouse_reset();                                   // -1 when a driver is present, else 0
void mouse_motion(int& dx, int& dy);                 // counts since the last call
void mouse_button(int button, int& count, int& px, int& py);  // 0 left, 1 right: presses since last call, pointer position
bool mouse_present();

}  // namespace pc
