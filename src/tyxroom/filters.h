// The fractional-octave filter bank: base-10 midbands, Butterworth band-pass
// filters designed per band and rate, run as second-order sections.
#pragma once
#include <complex>
#include <string>
#include <vector>

// One band of an octave (b = 1) or third-octave (b = 3) set.
struct Band {
  double nominal;  // the label: 31.5, 63, 125 ...
  double fm;       // exact midband, 1000 * 10^(3x/(10 b)) Hz
  double f1, f2;   // band edges fm * G^(-1/(2b)), fm * G^(1/(2b)), G = 10^(3/10)
};

// The bands of a set (b = 1: 31.5 Hz .. 16 kHz, b = 3: 25 Hz .. 20 kHz).
std::vector<Band> band_set(int b);

// y = x0 + b1 x1 + b2 x2 - a1 y1 - a2 y2, Direct Form II transposed.
struct Biquad {
  double b0, b1, b2, a1, a2;
};

// The band-pass of one band at rate fs: a Butterworth low pass of order N
// moved to the band (edges prewarped, so that the digital filter is 3 dB
// down exactly at f1 and f2) and taken to z by the bilinear map; unit gain
// at fm. N is kLeastOrder, or more for a band near the Nyquist frequency,
// where the map widens the band on the analogue axis: the least N whose
// skirts fall at least as steeply as the analogue filter of kLeastOrder.
constexpr int kLeastOrder = 3, kMostOrder = 8;
struct BandFilter {
  Band band;
  double fs = 0;
  int order = 0;
  std::vector<Biquad> sections;
  std::complex<double> response(double f) const;  // at f Hz
  // x through the sections, in place (state from rest).
  void run(std::vector<double>& x) const;
};

BandFilter design_band(const Band& band, double fs);
// The same with the order given.
BandFilter design_band_order(const Band& band, double fs, int order);

// Whether a band's filter can be built at fs: its upper edge below the
// Nyquist frequency with room for the skirt (see filters.cpp); why not in why.
bool band_fits_rate(const Band& band, double fs, std::string& why);
