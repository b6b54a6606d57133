// A loudspeaker's directivity from its responses on two orbits: the set of
// responses read from a folder, brought to one frequency grid, and the
// curves and figures a speaker is judged by (on axis, listening window,
// early reflections and its parts, sound power, predicted in-room response,
// the directivity indices, the beam widths).
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

// One FRD file: "Hz dB [degrees]" lines, blanks, tabs or commas between the
// fields, lines beginning (after blanks) with *, # or " comments. The
// frequencies rise strictly, every number finite, the levels within +-3000 dB.
struct Frd {
  std::vector<double> f, db;
};
// false with the reason ("line 7: \"1e\" is not a number", "no points").
bool parse_frd(std::string_view bytes, Frd& out, std::string& why);

// The angles of an orbit, -170 .. 180 in 10 degree steps: index (deg + 170)/10.
constexpr int kAngles = 36;
inline int angle_of(int index) { return -170 + 10 * index; }
inline int index_of(int deg) { return (deg + 170) / 10; }

// The responses of the set on one grid, as pressure squared re 1 (10^(dB/10)).
struct SpinSet {
  std::string name;                 // NAME of NAME_H<deg>.frd
  std::vector<double> f;            // Hz, rising
  // [orbit 0 horizontal, 1 vertical][angle index][frequency]; the vertical
  // orbit's 0 and 180 degrees are the horizontal's.
  std::vector<std::vector<double>> p2[2];
  bool shared_grid = true;          // the inputs' own frequencies, not a log grid
};

struct SpinOptions {
  double from = 0, to = 0;  // Hz, 0: all
  int smooth = 0;           // N of 1/N-octave smoothing, 0 none
};

// Reads DIR's NAME_H<deg>.frd and NAME_V<deg>.frd into set; false with a
// one-line reason that names the file at fault, or the angles missing.
bool read_spin_set(const std::string& dir, const SpinOptions& o, SpinSet& set, std::string& why);

// The curves, dB re the inputs' own reference, one value per frequency.
struct SpinCurves {
  std::vector<double> f;
  std::vector<double> on_axis, listening_window, early_reflections, sound_power, predicted_in_room,
      early_reflections_di, sound_power_di, floor_bounce, ceiling_bounce, front_wall, side_wall, rear_wall;
};
SpinCurves spin_curves(const SpinSet& s);

// The sound-power weight of a response at deg degrees off axis on either orbit.
double sound_power_weight(int deg);

// The single figures: per octave midband (125 Hz .. 16 kHz within the grid)
// the -6 dB beam width on each orbit, the lowest frequency where the sound
// power DI rises through 6 dB, and the listening window's largest deviation
// from its straight-line trend in log frequency over 100 Hz .. 10 kHz.
struct SpinFigures {
  struct Beam {
    double hz;
    double horizontal, vertical;  // degrees; 360 when the level never falls 6 dB
  };
  std::vector<Beam> beams;
  bool di_crosses = false;
  double di_6db_hz = 0;
  bool deviation_found = false;
  double lw_deviation_db = 0, lw_slope_db_per_octave = 0;
};
SpinFigures spin_figures(const SpinSet& s, const SpinCurves& c);
// The level at angle index a of orbit o, dB re on axis, at f Hz (linear in log f between grid points).
double normalized_level(const SpinSet& s, int orbit, int a, double f);
