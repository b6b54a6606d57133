// The picture of a sweep's measurement: the fundamental in dB, the harmonics
// and their THD relative to it (in dB or in percent) and the fundamental's
// phase, against the excitation frequency.
#pragma once
#include <string>

#include "chart/chart.h"
#include "tyxsweep/analysis.h"

chart::Chart sweep_chart(const SweepPlan& p, const SweepResult& r, const std::string& title, bool percent = false);
