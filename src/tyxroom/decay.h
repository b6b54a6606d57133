// The decay of one band's (or the whole response's) energy: Schroeder's
// backward integral with the noise found, truncated and compensated as
// Lundeby et al. do it, the regressions of the decay times and the energy
// ratios.
#pragma once
#include <vector>

// e: the squared response from its onset (sample 0 = time 0), fs its rate.
struct Decay {
  double fs = 0;
  bool found = false;       // a decay was found (a falling line above the noise)
  double noise = 0;         // the noise power per sample
  double cross_s = 0;       // where the late decay meets the noise, s after the onset
  double line_a = 0;        // the late decay: level a + b t dB (per sample), t in s
  double line_b = 0;
  double range_db = 0;      // the decay's level at the onset above the noise
  int iterations = 0;       // of the truncation point
  std::vector<double> edc;  // the energy left from each sample on, the compensation included
  double ts_s = 0;          // the centre time
};

Decay analyse_decay(const std::vector<double>& e, double fs);

// The level of the decay curve at sample i, dB below the whole energy.
double decay_level_db(const Decay& d, std::size_t i);

// The least-squares line through the decay curve from where it first falls
// to hi_db to where it first falls to lo_db (hi_db > lo_db, both <= 0).
struct DecayFit {
  bool found = false;  // the curve reaches lo_db within the response
  double t60 = 0;      // -60 / slope, s
  double r = 0;        // the correlation of the points with the line (-1 for a straight decay)
  double t_hi = 0, t_lo = 0;  // the fitted span, s after the onset
  double a = 0, b = 0;        // the line, dB = a + b t
};
DecayFit fit_decay(const Decay& d, double hi_db, double lo_db);

// 10 lg of the energy before t over the energy after it (C50, C80).
double decay_clarity_db(const Decay& d, double t);
// The share of the energy before t (D50).
double decay_definition(const Decay& d, double t);
