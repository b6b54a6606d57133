// The forms of a set's curves: OUT.spin.csv, OUT.spin.json, the summary on
// standard output, and the pictures OUT.spin.png and OUT.polar.png
// (or .svg, .pdf).
#pragma once
#include <string>

#include "chart/chart.h"
#include "tyxspin/spin.h"

// A header row of the curves' names, then one row per frequency (dB).
std::string spin_csv(const SpinCurves& c);
std::string spin_json(const SpinSet& s, const SpinCurves& c, const SpinFigures& g, const std::string& dir);
std::string spin_summary(const SpinSet& s, const SpinFigures& g, const std::string& dir);

// The curves in one box, the directivity indices in the box under it.
chart::Chart spin_chart(const SpinCurves& c, const std::string& title);
// Each orbit as a map of frequency across and angle up, the level re on axis
// in bands of 3 dB from hi down to lo (their edges the contours), the
// horizontal above the vertical.
chart::Chart polar_chart(const SpinSet& s, const std::string& title, double lo = -30, double hi = 0);
