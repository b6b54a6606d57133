// Calibration files: the correction curve of a channel (a measurement
// microphone, a sound card's input), and what it does to a record.
//
// The file is plain text, one point a line:
//   frequency dB [degrees]
// fields separated by blanks, tabs or commas (a run of them counts as one);
// blank lines and lines whose first character other than a blank is `*`,
// `"` or `#` are comments. The first line that is not a comment may instead
// give a sensitivity in dB, added to every point: a line of one number, or
// the word `sensitivity` (any case) and a number. Frequencies are in Hz,
// above 0 and increasing; a point without degrees has 0. Levels, the
// sensitivity included, lie within +-200 dB; at least two points.
//
// The curve is the channel's response: a record is divided by it, bin by bin
// on the record's own frequency grid. Between points the level (dB) is
// interpolated linearly in log frequency and the phase linearly in
// frequency; beyond the first and last points their values hold. The phase
// is read as continuous: a step of more than 180 degrees between neighbours
// is taken as a wrap (a file's -179 after 179 is 181). A real record's DC and
// Nyquist bins take a real divisor: the curve's magnitude there, negative
// when its phase is nearer 180 than 0 degrees.
#pragma once
#include <complex>
#include <string>
#include <string_view>
#include <vector>

struct CalPoint {
  double f = 0;    // Hz
  double db = 0;   // the file's level plus the sensitivity
  double deg = 0;  // unwrapped
};

struct CalCurve {
  std::vector<CalPoint> points;  // two or more, f increasing
  bool has_sensitivity = false;
  double sensitivity = 0;        // dB, already in every point's db

  // Level (dB) and phase (degrees) at f Hz, f >= 0.
  double db_at(double f) const;
  double deg_at(double f) const;
};

// Parses the text of a file. A fault returns false with err "line N: why".
bool parse_calfile(std::string_view text, CalCurve& curve, std::string& err);

// Reads the file path names for the variable var (TYRAX_CAL_A, ...). Any
// fault returns false with a one-line err naming var, the file and, for a
// fault in its text, the line.
bool read_calfile(const std::string& var, const std::string& path, CalCurve& curve, std::string& err);

// The factors that divide a record of n samples (a power of two) at a bin
// spacing of df Hz by the curve: 1/H(k df) for k = 0 .. n/2, real at 0 and n/2.
std::vector<std::complex<float>> cal_divisors(const CalCurve& curve, int n, double df);

// x[0..n-1] divided by the curve through the factors of cal_divisors: FAST,
// bin by bin, FSST. work has room for n + 2 values. The record is periodic,
// so the circular division is the exact one.
void cal_apply(float* x, int n, const std::vector<std::complex<float>>& div, float* work);
