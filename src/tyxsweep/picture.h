// The picture of a sweep's measurement: the fundamental and the harmonics in
// dB against the excitation frequency above the fundamental's phase, drawn by
// the graphics terminal on an off-screen frame.
#pragma once
#include <string>

#include "pc/video.h"
#include "tyxsweep/analysis.h"

constexpr int kSweepPngWidth = 1200, kSweepPngHeight = 800;

// The colour (VGA palette index) of H1 (k = 1) and of each harmonic.
int sweep_curve_colour(int k);

pc::Image sweep_png(const SweepPlan& p, const SweepResult& r, const std::string& title);
