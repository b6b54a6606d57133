// The exporters' picture pieces (see chart.h).
#include "plot/chart.h"

#include <algorithm>
#include <cstdio>

#include "gterm/gterm.h"

namespace chart {

int char_width() {
  int w, h;
  CSIZE(w, h);
  return w;
}

void line(int x0, int y0, int x1, int y1, int colour) {
  SETCLR(colour, 0, 0);
  MOVABS(x0, y0);
  DRWABS(x1, y1);
}

void text(int ix, int iy, const std::string& s, int colour) {
  SETCLR(colour, 0, 0);
  MOVABS(std::max(0, ix), iy);
  beam_text(s, TextDir::across);
}

void text_centred(int ix, int iy, const std::string& s, int colour) {
  // Starts half the text's width to the left: 4 characters 10 units wide centred on 100 start at
  // 80.
  text(ix - static_cast<int>(s.size()) * char_width() / 2, iy, s, colour);
}

std::string hz_label(double f) {
  char b[32];
  if (f >= 1000) std::snprintf(b, sizeof b, "%gk", f / 1000);
  else std::snprintf(b, sizeof b, "%g", f);
  return b;
}

void log_frequency_box(const Axis& fx, int y0, int y1, const std::string& ytitle) {
  const double flo = std::pow(10.0, fx.lo), fhi = std::pow(10.0, fx.hi);
  // Starts at the decade at or below the axis: with fx.lo = 1.3 dec begins at 10, which is
  // skipped, and 20 gets the first line.
  for (double dec = std::pow(10.0, std::floor(fx.lo)); dec <= fhi; dec *= 10)
    for (int d = 1; d <= 9; ++d) {
      double f = d * dec;
      // The relative margin also drops frequencies on the box edges, so they get neither grid line
      // nor label.
      if (f < flo * (1 + 1e-9) || f > fhi * (1 - 1e-9)) continue;
      int ix = fx.at(std::log10(f));
      line(ix, y0, ix, y1, kGrid);
      if (d == 1 || d == 2 || d == 5) text_centred(ix, y0 - 280, hz_label(f), kText);
    }
  // The line leaves the beam at its right end, from where the three draws close the frame in the
  // same colour.
  line(fx.u0, y0, fx.u1, y0, kFrame);
  DRWABS(fx.u1, y1);
  DRWABS(fx.u0, y1);
  DRWABS(fx.u0, y0);
  text(fx.u0, y1 + 150, ytitle, kText);
}

void y_grid(const Axis& ya, int x0, int x1, double step, const char* format) {
  // The slack lets v reach ya.hi despite accumulated rounding; step must be positive or the loop
  // does not advance.
  for (double v = ya.lo; v <= ya.hi + 1e-9; v += step) {
    int iy = ya.at(v);
    if (v > ya.lo + 1e-9 && v < ya.hi - 1e-9) line(x0, iy, x1, iy, kGrid);
    char b[32];
    std::snprintf(b, sizeof b, format, v);
    std::string s = b;
    text(x0 - 150 - static_cast<int>(s.size()) * char_width(), iy - 70, s, kText);
  }
}

}  // namespace chart
