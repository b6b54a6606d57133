// tyxspin --capture: the 70 responses measured one by one, each a gated
// sweep of tyxsweep, the speaker turned between them by hand or by a
// turntable's command; on the device model the angle goes to its piston.
#pragma once
#include <string>
#include <vector>

struct CaptureOptions {
  std::string dir;                 // where NAME_H<deg>.frd and NAME_V<deg>.frd go
  std::string name = "speaker";    // NAME
  std::string turn;                // --turn CMD, empty: ask the person
  std::vector<std::string> sweep;  // the options passed to tyxsweep
};

// The angles in the order they are measured: the horizontal orbit turned one
// way round (0 .. 180, then -170 .. -10), then the vertical the same way
// without 0 and 180. Each as its orbit letter ('H', 'V') and degrees.
struct CaptureAngle {
  char orbit;
  int deg;
};
std::vector<CaptureAngle> capture_order();
// NAME_H30.frd
std::string capture_file(const std::string& name, const CaptureAngle& a);

// Runs the capture; the exit status (0 all measured, 1 a measurement or a
// turn failed, 2 bad input, 130 stopped by Escape or Ctrl-C, the angles
// measured kept).
int run_capture(const CaptureOptions& o);
