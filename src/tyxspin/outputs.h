// The forms of a set's curves: OUT.spin.csv, OUT.spin.json, the summary on
// standard output, and the pictures OUT.spin.png and OUT.polar.png.
#pragma once
#include <string>

#include "pc/video.h"
#include "tyxspin/spin.h"

// A header row of the curves' names, then one row per frequency (dB).
std::string spin_csv(const SpinCurves& c);
std::string spin_json(const SpinSet& s, const SpinCurves& c, const SpinFigures& g, const std::string& dir);
std::string spin_summary(const SpinSet& s, const SpinFigures& g, const std::string& dir);

constexpr int kSpinPngWidth = 1200, kSpinPngHeight = 800;
// The curves on the left axis, the directivity indices on the right.
pc::Image spin_png(const SpinCurves& c, const std::string& title);
// Each orbit as a map of frequency across and angle up, the level re on axis
// in bands of 3 dB (their edges the contours), the horizontal above the vertical.
pc::Image polar_png(const SpinSet& s, const std::string& title);
