// The time view's settings, kept from one use of the view to the next.
#pragma once
#include "gterm/gterm.h"
#include "state/command.h"

// The time view's own settings, kept between uses of the view. Times in
// seconds, values in buffer units (volts times fscal); index 0 is channel A.
struct Tview {
  float tmin[2] = {}, tmax[2] = {};  // shown time range per channel, s
  float ymin[2] = {}, ymax[2] = {};  // shown value range per channel, buffer units
  bool lauto[2] = {true, true};      // the value range follows the data
  bool llog = true;                  // logarithmic value axis (kept between uses)
  bool lenv = false;                 // the envelope is shown
  bool ldb = false;                  // values shown in dB
  bool ltime = true;                 // Time_resp (true) or stimUlus (false)
  Command cmd = Command::none;       // the command that opened the view: Time_resp or stimUlus
  TermState state[2];                // saved terminal state of each channel's plot
};
extern Tview tview;
void reset_views_state();  // back to the program-start settings

// Times as the time-domain views' questions show them: seconds to and from
// milliseconds.
inline float to_ms(float s) { return 1000.0f * s; }
inline float from_ms(float ms) { return ms / 1000.0f; }

