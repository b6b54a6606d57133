// Charts for the programs beside the instrument (tyxconv, tyxsweep, tyxroom,
// tyxspin): boxes stacked on one page, each with its axes, grid and
// curves, written as PNG, SVG or PDF. The instrument's screens and its plot
// file do not use it. Only this folder sees the drawing library.
#pragma once
#include <string>
#include <vector>

namespace chart {

enum class Form { png, svg, pdf };
enum class Theme { light, dark };

// How a page looks, as the command line sets it.
struct Look {
  Theme theme = Theme::light;
  int width = 1200, height = 800;  // pixels; points for a PDF
  std::string title;               // replaces the program's own title when not empty
  bool has_range = false;          // the level axes' window (--range LO:HI), dB
  double range_lo = 0, range_hi = 0;
};

// One curve: points (x, y); a NaN y breaks the line there. Points outside the
// box are cut at its frame, never drawn along it.
struct Curve {
  std::string label;  // the legend's entry; empty: none
  std::vector<double> x, y;
  int colour = 0;        // index into the theme's curve colours
  double width = 2.0;    // pixels
  bool dashed = false;
  bool wraps = false;    // degrees: a step of more than 180 is a wrap, not a line
  std::vector<int> crossed;  // indices of points marked with a cross (doubtful values)
};

// A filled map of a level over a grid (frequency across, an angle or another
// linear quantity up), in bands of step dB down from hi, with its colour
// scale right of the frame. Each grid point fills the cell reaching half way
// to its neighbours (on the log axis half way in log frequency); a level
// above hi is in the first band, one below lo in the last.
struct Field {
  std::vector<double> x, y;  // the grid
  std::vector<double> z;     // z[j * x.size() + i] at (x[i], y[j]), dB; NaN: left empty
  double lo = -30, hi = 0, step = 3;
  std::string unit = "dB";   // the scale's title
};

// One box of the page.
struct Box {
  bool log_x = true;  // frequency axis in Hz, labelled 20, 50, 100 ... 20k
  double xlo = 20, xhi = 20000;
  std::string xtitle = "frequency (Hz)";
  double ylo = 0, yhi = 1;
  double ystep = 0;    // 0: chosen from the span
  bool level = false;  // a level in dB: steps of 5 or 10 dB, 0 dB marked; --range sets the first
  std::string ytitle;  // with its unit
  double share = 1;    // relative height
  std::vector<Curve> curves;
  Field field;  // drawn under the curves when its z is not empty
};

struct Chart {
  std::string title;
  std::vector<Box> boxes;
};

// The page in the asked form into bytes; false with a reason in err.
// The SVG of the same chart is the same bytes on every run.
bool render(const Chart& c, const Look& look, Form form, std::string& bytes, std::string& err);

// The form of a file name's extension (.png, .svg, .pdf); false for another.
bool form_of_name(const std::string& name, Form& form);
// The form of a word (png, svg, pdf); false for another.
bool form_of_word(const std::string& word, Form& form);
const char* extension(Form form);  // ".png"

// The values of the command line's --size WxH, --range LO:HI and --theme;
// false for anything else (a size from 320x200 to 8000x8000).
bool parse_size(const std::string& v, int& w, int& h);
bool parse_range(const std::string& v, double& lo, double& hi);
bool parse_theme(const std::string& v, Theme& t);

// The picture's options of a command line at argv[i]: --theme, --size,
// --title, --range and, with form given, --plot png|svg|pdf. 1 when taken
// (i then at its value), 0 when argv[i] is none of them, -1 when its value
// is wrong or missing (why says so in one line).
int look_option(int argc, const char* const* argv, int& i, Look& look, std::string& why, Form* form = nullptr);
// The same for an option already parsed: its name and its value (null when missing).
int look_value(const std::string& name, const std::string* value, Look& look, std::string& why, Form* form = nullptr);

// The frequency label of the axis: 20, 500, 2k, 12.5k.
std::string freq_label(double f);

}  // namespace chart
