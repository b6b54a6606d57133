// The pieces of tyxspin's pictures: boxes on a logarithmic frequency axis
// drawn with the graphics terminal in screen units, on the off-screen frame.
// The interactive program's views do not use them; the other programs beside
// it draw through src/chart.
#pragma once
#include <cmath>
#include <string>

namespace chart {

// Colours of the VGA palette.
constexpr int kFrame = 15, kGrid = 8, kText = 15;

// A data range on a screen extent; on the frequency axis the range is log10 of Hz.
struct Axis {
  double lo, hi;  // data range
  int u0, u1;     // screen units
  int at(double v) const { return u0 + static_cast<int>(std::lround((v - lo) / (hi - lo) * (u1 - u0))); }
};

int char_width();  // the terminal's character width, screen units
void line(int x0, int y0, int x1, int y1, int colour);
void text(int ix, int iy, const std::string& s, int colour);  // left end at ix (at least 0)
void text_centred(int ix, int iy, const std::string& s, int colour);
std::string hz_label(double f);  // 20, 500, 2k, 10k

// The frame of a box over fx's extent from y0 to y1, its lines at 1 … 9
// of every decade with the labels at 1, 2 and 5 under it, and ytitle above it.
void log_frequency_box(const Axis& fx, int y0, int y1, const std::string& ytitle);
// The lines across the box at every step of ya from its bottom, inside the
// frame, and their numbers (printf form format) left of x0.
void y_grid(const Axis& ya, int x0, int x1, double step, const char* format);

}  // namespace chart
