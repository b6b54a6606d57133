// Calibration files: the correction curve of a channel (a measurement
// microphone, a sound card's input), and what it does to a record.
//
// The file is plain text (UTF-8 or ASCII, a byte order mark allowed; UTF-16,
// UTF-32 and NUL bytes are refused as such), one point a line, lines ending
// in LF, CR LF or CR:
//   frequency dB [degrees]
// fields separated by blanks, tabs, ';' or commas (a run of them counts as
// one). A comma between two digits is a decimal comma on a line whose fields
// are apart by blanks, tabs or ';' (`1000<TAB>0,7`); on a line of commas
// alone it separates, unless the line has more than two fields and no
// decimal point (`1000,0,7`): that line is refused as ambiguous, as is one
// with both kinds of comma (`1000, 0,7`). Blank lines and lines whose first
// character other than a separator is `*`, `"` or `#` are comments. The first
// line that is not a comment may instead give a sensitivity in dB, added to
// every point: a line of one number, or the word `sensitivity` (any case) and
// a number. A header `Sens Factor =XdB` (quoted or not, its other fields such
// as AGain and SERNO passed over) before the points adds X dB to every point
// as well: the microphone's sensitivity lies X dB off its type's nominal.
// Frequencies are in Hz, above 0 and increasing; a point without degrees has
// 0. Levels, the sensitivity and Sens Factor included, lie within +-200 dB,
// phases within +-1e9 degrees; at least two points.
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
  double db = 0;   // the file's level plus the sensitivity and the Sens Factor
  double deg = 0;  // unwrapped
};

struct CalCurve {
  std::vector<CalPoint> points;  // two or more, f increasing
  bool has_sensitivity = false;
  double sensitivity = 0;        // dB, the sensitivity line, already in every point's db
  bool has_sens_factor = false;
  double sens_factor = 0;        // dB, the Sens Factor header, already in every point's db

  // Level (dB) and phase (degrees) at f Hz, f >= 0.
  double db_at(double f) const;
  double deg_at(double f) const;
};

// Parses the text of a file. A fault returns false with err "line N: why"
// (a field shown cut to 40 characters), or the encoding's reason.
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
