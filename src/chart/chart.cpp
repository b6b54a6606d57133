// The chart piece (see chart.h): the page is laid out once into a list of
// strokes and texts, which cairo paints for PNG and PDF and which is written
// out as SVG elements of its own (texts as <text>, so that a reader can search
// and select them; no time or random name in it, so that the same data give
// the same file). Text is measured with cairo in the font both forms name.
#include "chart/chart.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace chart {
namespace {

// Measuring, painting and the SVG text must all name the same family, or labels fitted to a width
// in one font would run over in another.
constexpr const char* kFont = "DejaVu Sans";

// Components from 0 to 1, as cairo takes them.
struct Rgb {
  double r, g, b;
};
// Splits 0xRRGGBB: 0xff7f0e gives 255/255, 127/255 and 14/255.
Rgb hex(unsigned v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

// One theme's colours, each 0xRRGGBB: major and minor are the grid lines, zero the 0 dB line. The
// length of curves is repeated as the modulus in curve_colour, so the two must change together.
struct Palette {
  unsigned bg, frame, major, minor, text, zero;
  unsigned curves[12];
};
constexpr Palette kLight{0xffffff, 0x303030, 0xc4c4c4, 0xe8e8e8, 0x1a1a1a, 0x505050,
                         {0x1f77b4, 0xd62728, 0x2ca02c, 0xff7f0e, 0x9467bd, 0x8c564b, 0xe377c2, 0x17becf,
                          0x7f7f7f, 0xbcbd22, 0x393b79, 0x637939}};
constexpr Palette kDark{0x16181c, 0xb4b4b4, 0x4a4d55, 0x2a2d33, 0xe8e8e8, 0xa0a0a0,
                        {0x4fa3ff, 0xff6b6b, 0x5fd35f, 0xffb347, 0xc39bff, 0xd9a066, 0xff9ad5, 0x40e0f0,
                         0xbdbdbd, 0xe0e060, 0xa0c0ff, 0xb0e080}};

// A point in page pixels, with y growing downwards.
struct Pt {
  double x, y;
};

// The colour of band k of n of a field, bright at its top level to dark at
// its bottom, the same in both themes (a sequence of even lightness steps
// that reads in grey too).
unsigned band_colour(int k, int n) {
  // Six stops make five intervals, hence the factor 5 below.
  static const unsigned stops[] = {0xfde725, 0x7ad151, 0x22a884, 0x2a788e, 0x414487, 0x440154};
  // For k = 3 of n = 11, t is 3 / 10 * 5 = 1.5, which is half way between stops 1 and 2. A single
  // band takes the first stop.
  const double t = n > 1 ? static_cast<double>(k) / (n - 1) * 5 : 0;
  // The last band gives t = 5; capping i at 4 makes f = 1, which yields the last stop without
  // reading beyond the table.
  const int i = std::min(4, static_cast<int>(t));
  const double f = t - i;
  unsigned out = 0;
  // Red, green and blue are interpolated separately, at shifts 16, 8 and 0.
  for (int sh = 16; sh >= 0; sh -= 8) {
    const double a = (stops[i] >> sh) & 255, b = (stops[i + 1] >> sh) & 255;
    out |= static_cast<unsigned>(std::lround(a + (b - a) * f)) << sh;
  }
  return out;
}

// What is drawn, in page pixels.
struct Op {
  enum Kind { stroke, text, fill } kind = stroke;
  // A text has a single point: its anchor on the baseline.
  std::vector<Pt> pts;  // stroke: a polyline; fill: a rectangle's two corners
  unsigned colour = 0;
  double width = 1;
  bool dashed = false;
  // Not owned: the callers pass string literals. Besides naming the SVG class, the value "cell"
  // makes paint switch smoothing off.
  const char* cls = nullptr;  // the SVG element's class
  std::string s;              // text
  double size = 12;
  int anchor = 0;  // text: 0 left, 1 centre, 2 right of x
  bool bold = false;
};

// Text widths in the page's font.
class Measure {
 public:
  // The one-pixel surface is never drawn on; cairo just needs a context to measure text with.
  Measure() {
    surf_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cr_ = cairo_create(surf_);
  }
  ~Measure() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surf_);
  }
  // A copy would destroy the same surface and context a second time.
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  double width(const std::string& s, double size, bool bold) {
    cairo_select_font_face(cr_, kFont, CAIRO_FONT_SLANT_NORMAL, bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr_, s.c_str(), &e);
    // The pen's advance, not the inked width, so blanks at the ends of a text count too.
    return e.x_advance;
  }

 private:
  cairo_surface_t* surf_;
  cairo_t* cr_;
};

// A data range on a pixel extent; a log axis maps log10 of the value.
struct Map {
  // Pixel p0 belongs to lo and p1 to hi; p1 may be the smaller, as on the y axis. lo and hi must
  // differ, and be positive on a log axis. Values outside the range map outside the extent, which
  // the callers cut.
  double lo, hi, p0, p1;
  bool log;
  double at(double v) const {
    // With lo 20 and hi 20000 on a log axis, 200 gives (2.301 - 1.301) / 3, a third of the way.
    double t = log ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)) : (v - lo) / (hi - lo);
    return p0 + t * (p1 - p0);
  }
};

std::string number(double v, double step) {
  char b[32];
  const char* f = step >= 0.999 ? "%.0f" : step >= 0.0999 ? "%.1f" : step >= 0.00999 ? "%.2f" : "%g";
  // Adding 0.0 turns a negative zero into a plain one.
  std::snprintf(b, sizeof b, f, v + 0.0);
  std::string s = b;
  // A small negative value can still round to zero: -0.04 with one decimal prints as "-0.0" and
  // loses its sign here.
  if (s == "-0" || s == "-0.0" || s == "-0.00") s = s.substr(1);
  return s;
}

// The smallest round step that divides span into about the wanted number of intervals at most. For
// span 90 and 6 lines, 90 / 6 = 15 gives s = 10; a step of 10 needs 9 intervals, too many, and 20
// needs 4.5, so 20 is returned.
double nice_step(double span, double lines) {
  double s = std::pow(10.0, std::floor(std::log10(span / lines)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (span / (s * m) <= lines + 0.5) return s * m;
  return s * 10;
}

// The part of segment a-b inside the rectangle (Liang and Barsky); false when none.
bool clip(Pt& a, Pt& b, double x0, double y0, double x1, double y1) {
  // t0 and t1 bound the part kept, as fractions of the way from a to b.
  double t0 = 0, t1 = 1, dx = b.x - a.x, dy = b.y - a.y;
  // One entry for each of the left, right, top and bottom edges: the point at t is on the inner
  // side when t * p <= q.
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {a.x - x0, x1 - a.x, a.y - y0, y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this edge, so it is either wholly outside it or not limited by
    // it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    double r = q[i] / p[i];
    // A negative p means the segment comes in across this edge, otherwise it goes out. From x 0 to
    // 10 with edges at 2 and 8, the left edge gives t0 = 0.2 and the right one t1 = 0.8.
    if (p[i] < 0) t0 = std::max(t0, r);
    else t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  // Both ends are worked out from the old a before either is overwritten.
  Pt na{a.x + t0 * dx, a.y + t0 * dy}, nb{a.x + t1 * dx, a.y + t1 * dy};
  a = na;
  b = nb;
  return true;
}

// Turns a chart into the list ops, working down the page with all positions in pixels. The order
// of ops is the order of painting, so what is added later covers what came before. The chart and
// look are held by reference and must outlive the object, and run is to be called once, as it
// appends to ops.
class Layout {
 public:
  Layout(const Chart& c, const Look& look) : c_(c), look_(look), pal_(look.theme == Theme::dark ? kDark : kLight) {
    // Fonts, gaps and line widths scale with the tighter dimension against 1200x800, but not below
    // 0.45, which keeps small pages legible: 320x200 would give 0.25 and gets 0.45.
    s_ = std::max(0.45, std::min(look.width / 1200.0, look.height / 800.0));
  }
  std::vector<Op> ops;
  const Palette& palette() const { return pal_; }

  void run() {
    const double w = look_.width, h = look_.height;
    Op bg;
    bg.kind = Op::fill;
    bg.pts.push_back({0, 0});
    bg.pts.push_back({w, h});
    bg.colour = pal_.bg;
    ops.push_back(std::move(bg));
    double top = 8 * s_;
    // A title given in the look replaces the chart's own.
    const std::string title = look_.title.empty() ? c_.title : look_.title;
    if (!title.empty()) {
      top += 20 * s_;
      text(w / 2, top, fit(title, 17 * s_, true, w - 20 * s_), 17 * s_, 1, pal_.text, true);
      top += 6 * s_;
    }
    const double left = 76 * s_, right = w - 24 * s_;
    double total = 0;
    for (const Box& b : c_.boxes) total += b.share;
    // Each box: its header (title and legend rows), the frame, the numbers and title under it.
    std::vector<double> heads;
    // Heights that do not stretch: each header plus 44 units under the frame for the numbers and
    // the x title. The legend is only measured in this pass.
    double fixed = 0;
    for (const Box& b : c_.boxes) {
      heads.push_back(legend(b, left, right, 0, false));
      fixed += heads.back() + 44 * s_;
    }
    // What the frames share, at least 20 pixels. At 1200x800 with a title and two boxes with
    // headers of 24, it is 800 - 34 - 136 - 6 = 624; shares of 2 and 1 then give frames of 416 and
    // 208.
    double room = std::max(20.0, h - top - fixed - 6 * s_);
    double y = top;
    for (std::size_t i = 0; i < c_.boxes.size(); ++i) {
      const Box& b = c_.boxes[i];
      // Same box and same edges as in the measuring pass, so the rows break alike and fill exactly
      // heads[i].
      legend(b, left, right, y, true);
      y += heads[i];
      const double fh = room * b.share / total;
      // A box with a field gives up 78 units on the right for its colour scale.
      box(b, left, y, b.field.z.empty() ? right : right - 78 * s_, y + fh);
      y += fh + 44 * s_;
    }
  }

 private:
  const Chart& c_;
  const Look& look_;
  Palette pal_;
  double s_;
  Measure m_;

  // The box --range sets: the first in dB.
  const Box* first_level() const {
    for (const Box& b : c_.boxes)
      if (b.level) return &b;
    return nullptr;
  }
  // The double remainder also brings negative numbers into the table: 12 gives 0 and -1 gives 11.
  unsigned curve_colour(int k) const { return pal_.curves[((k % 12) + 12) % 12]; }

  // y is the baseline, which both cairo and SVG take as a text's position.
  void text(double x, double y, const std::string& s, double size, int anchor, unsigned colour, bool bold = false) {
    Op o;
    o.kind = Op::text;
    o.pts.push_back({x, y});
    o.colour = colour;
    o.s = s;
    o.size = size;
    o.anchor = anchor;
    o.bold = bold;
    ops.push_back(std::move(o));
  }
  void line(std::vector<Pt> pts, unsigned colour, double width, const char* cls = nullptr, bool dashed = false) {
    Op o;
    o.kind = Op::stroke;
    o.pts = std::move(pts);
    o.colour = colour;
    o.width = width;
    o.dashed = dashed;
    o.cls = cls;
    ops.push_back(std::move(o));
  }
  // s cut with an ellipsis to at most w pixels.
  std::string fit(std::string s, double size, bool bold, double w) {
    if (m_.width(s, size, bold) <= w) return s;
    // The ellipsis counts towards the width, so the result including it fits.
    while (!s.empty() && m_.width(s + "...", size, bold) > w) {
      s.pop_back();
      while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xc0) == 0x80) s.pop_back();
    }
    // If nothing of s fits, the bare ellipsis is returned, even where that is wider than w.
    return s + "...";
  }

  // The header above a box: its title on the left, the legend's entries in
  // rows from the right; its height. Nothing of it lies in the frame, so it
  // covers no curve.
  double legend(const Box& b, double left, double right, double y, bool draw) {
    const double ts = 13.5 * s_, ls = 12.5 * s_, row = 18 * s_, swatch = 22 * s_, gap = 14 * s_;
    double tw = m_.width(b.ytitle, ts, false);
    double avail = right - left;
    // The entries, laid out from the right edge leftwards, then wrapped into
    // rows above which the title's row is the first.
    std::vector<const Curve*> es;
    // A curve without a label is drawn but gets no entry.
    for (const Curve& c : b.curves)
      if (!c.label.empty()) es.push_back(&c);
    // Starts with one row, so the title's line is counted even when no curve has a label.
    std::vector<std::vector<std::pair<const Curve*, double>>> rows(1);
    double used = tw + 2 * gap;  // the first row shares its line with the title
    for (const Curve* c : es) {
      std::string label = fit(c->label, ls, false, avail * 0.45);
      double ew = swatch + 5 * s_ + m_.width(label, ls, false) + gap;
      // With 1100 available and a title of 200, the first row starts at 228; entries of 300 bring
      // it to 528 and 828, and a third would reach 1128, so it opens the next row. An entry too
      // wide for an empty row stays there, which keeps rows from being left empty.
      if (used + ew > avail && !rows.back().empty()) {
        rows.emplace_back();
        used = 0;
      }
      rows.back().push_back({c, ew});
      used += ew;
    }
    if (draw) {
      text(left, y + row - 4 * s_, b.ytitle, ts, 0, pal_.text);
      for (std::size_t r = 0; r < rows.size(); ++r) {
        double x = right, by = y + (r + 1) * row - 4 * s_;
        // Placed from the right edge leftwards, last entry first, so that they read from left to
        // right in the order of the curves.
        for (auto it = rows[r].rbegin(); it != rows[r].rend(); ++it) {
          const Curve* c = it->first;
          // The stored width includes a gap, left out here so the last entry ends flush with the
          // right edge; it is taken off after the entry is drawn.
          x -= it->second - gap;
          // Must be cut by the same rule as when the entry was measured, or it would not fill its
          // reserved width.
          std::string label = fit(c->label, ls, false, avail * 0.45);
          // The sample line copies the curve's dashes and width, but is at least 2 units thick so
          // that its colour can be told.
          line({{x, by - 4 * s_}, {x + swatch, by - 4 * s_}}, curve_colour(c->colour), std::max(2.0, c->width) * s_, "key",
               c->dashed);
          text(x + swatch + 5 * s_, by, label, ls, 0, curve_colour(c->colour));
          x -= gap;
        }
      }
    }
    return rows.size() * row + 6 * s_;
  }

  void box(const Box& b, double x0, double y0, double x1, double y1) {
    const double ns = 12 * s_;
    double ylo = b.ylo, yhi = b.yhi;
    // The addresses can be compared because b and first_level's result both refer to elements of
    // the chart's own list.
    if (b.level && look_.has_range && &b == first_level()) ylo = look_.range_lo, yhi = look_.range_hi;
    // An empty or reversed range is opened to one unit, because Map divides by its extent.
    if (!(yhi > ylo)) yhi = ylo + 1;
    double xlo = b.xlo, xhi = b.xhi;
    // Widened by a ratio, which suits a log axis; the small addend still separates the ends when
    // xlo is 0.
    if (!(xhi > xlo)) xhi = xlo * 1.26 + 1e-9;
    // The y map takes the bottom edge first, so that larger values lie higher on the page.
    Map mx{xlo, xhi, x0, x1, b.log_x}, my{ylo, yhi, y1, y0, false};
    // Before the grid and curves, which would otherwise be hidden under the cells.
    if (!b.field.z.empty()) field(b.field, mx, my, x0, y0, x1, y1);

    // The grid: the vertical lines, then the horizontal ones with their numbers.
    if (b.log_x) {
      const double span = std::log10(xhi / xlo);
      double last_end = -1e9;
      // Whole decades enclosing the range: 20 to 20000 runs d from 1 to 5, and the test below
      // drops the multiples outside.
      for (int d = static_cast<int>(std::floor(std::log10(xlo))); d <= static_cast<int>(std::ceil(std::log10(xhi))); ++d)
        for (int m = 1; m <= 9; ++m) {
          double f = m * std::pow(10.0, d);
          // The relative margin keeps a line that falls on a limit, though pow may miss it by a
          // rounding error.
          if (f < xlo * (1 - 1e-9) || f > xhi * (1 + 1e-9)) continue;
          bool major = m == 1 || m == 2 || m == 5;
          double x = mx.at(f);
          // No grid line within half a pixel of the sides, where the frame is drawn.
          if (x > x0 + 0.5 && x < x1 - 0.5) line({{x, y0}, {x, y1}}, major ? pal_.major : pal_.minor, 1, "grid");
          // On a range under 0.7 decade the minor lines may be numbered too, as 1, 2 and 5 alone
          // would leave few numbers: 1000 to 4000 spans 0.6, so 3k is also a candidate.
          if (major || span < 0.7) {
            std::string l = freq_label(f);
            double lw = m_.width(l, ns, false);
            // A number is dropped if it would come closer than 6 units to the one before it;
            // frequencies rise through the loops, so remembering one right end is enough.
            if (x - lw / 2 > last_end + 6 * s_) {
              text(x, y1 + 15 * s_, l, ns, 1, pal_.text);
              last_end = x + lw / 2;
            }
          }
        }
    } else {
      const double st = nice_step(xhi - xlo, 8);
      // Starts at the first multiple of the step inside the range. The small margins keep a limit
      // that is itself a multiple from being lost to rounding.
      for (double v = std::ceil(xlo / st - 1e-9) * st; v <= xhi + st * 1e-9; v += st) {
        double x = mx.at(v);
        if (x > x0 + 0.5 && x < x1 - 0.5) line({{x, y0}, {x, y1}}, pal_.major, 1, "grid");
        text(x, y1 + 15 * s_, number(v, st), ns, 1, pal_.text);
      }
    }
    double st = b.ystep;
    // A step set by the box wins. Otherwise levels get 5, 10 or 20 dB by range, so 60 dB is ruled
    // every 10.
    if (!(st > 0)) st = b.level ? (yhi - ylo <= 40 ? 5 : yhi - ylo <= 150 ? 10 : 20) : nice_step(yhi - ylo, 6);
    bool zero = false;
    for (double v = std::ceil(ylo / st - 1e-9) * st; v <= yhi + st * 1e-9; v += st) {
      double y = my.at(v);
      // v is a running sum and may miss zero slightly, so it is compared within a fraction of the
      // step.
      bool is_zero = b.level && std::fabs(v) < st * 1e-6;
      // The zero line is held back here and drawn once the grid is complete.
      if (y > y0 + 0.5 && y < y1 - 0.5 && !is_zero) line({{x0, y}, {x1, y}}, pal_.major, 1, "grid");
      zero = zero || is_zero;
      text(x0 - 6 * s_, y + 4 * s_, is_zero ? "0 dB" : number(v, st), ns, 2, pal_.text, is_zero);
    }
    text((x0 + x1) / 2, y1 + 32 * s_, b.xtitle, 13 * s_, 1, pal_.text);

    // The curves over the 0 dB line, cut at the frame.
    if (zero) line({{x0, my.at(0)}, {x1, my.at(0)}}, pal_.zero, 1.4 * s_, "zero");
    for (const Curve& c : b.curves) curve(c, mx, my, x0, y0, x1, y1);
    // Last, so that the frame covers the cut ends of curves and cells.
    line({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, pal_.frame, 1.2 * s_, "frame");
  }

  // A field's cells, each row's runs of one band as one rectangle, cut at
  // the frame; then its scale right of the frame, a swatch per band with the
  // levels at their edges.
  void field(const Field& f, const Map& mx, const Map& my, double x0, double y0, double x1, double y1) {
    const std::size_t nx = f.x.size(), ny = f.y.size();
    // The values are stored row by row, nx to a row; a field whose sizes disagree or whose range
    // or step is empty is left out along with its scale.
    if (nx == 0 || ny == 0 || f.z.size() != nx * ny || !(f.step > 0) || !(f.hi > f.lo)) return;
    // Rounded up, so the lowest band may be a partial one: 0 down to -40 in steps of 3 gives 14.
    // The margin keeps an exact 40 / 5 from becoming 9.
    const int bands = std::max(1, static_cast<int>(std::ceil((f.hi - f.lo) / f.step - 1e-9)));
    // Band 0 is the top one, and levels beyond hi or lo take the end bands. With hi 0 and step 3,
    // -7 falls in band 2.
    auto band = [&](double z) { return std::clamp(static_cast<int>(std::floor((f.hi - z) / f.step)), 0, bands - 1); };
    // Columns meet half way between their centres in pixels, so also on a log axis. The outer ones
    // extend as far outwards as inwards, and a lone column gets 4 units to each side.
    auto xedge = [&](std::size_t i) {  // the left edge of column i; i == nx: the right end
      if (i == 0) return mx.at(f.x[0]) - (nx > 1 ? (mx.at(f.x[1]) - mx.at(f.x[0])) / 2 : 4 * s_);
      if (i == nx) return mx.at(f.x[nx - 1]) + (nx > 1 ? (mx.at(f.x[nx - 1]) - mx.at(f.x[nx - 2])) / 2 : 4 * s_);
      return (mx.at(f.x[i - 1]) + mx.at(f.x[i])) / 2;
    };
    // As for the columns, but with the sign of the fixed 4 units reversed, since lower values have
    // larger pixel numbers.
    auto yedge = [&](std::size_t j) {  // the lower edge (in value) of row j; j == ny: the top
      if (j == 0) return my.at(f.y[0]) - (ny > 1 ? (my.at(f.y[1]) - my.at(f.y[0])) / 2 : -4 * s_);
      if (j == ny) return my.at(f.y[ny - 1]) + (ny > 1 ? (my.at(f.y[ny - 1]) - my.at(f.y[ny - 2])) / 2 : -4 * s_);
      return (my.at(f.y[j - 1]) + my.at(f.y[j])) / 2;
    };
    auto cell = [&](double ax, double ay, double bx, double by, unsigned colour) {
      // Puts the corners in order and cuts them at the frame; a cell wholly outside then has no
      // extent and is dropped.
      double l = std::max(x0, std::min(ax, bx)), r = std::min(x1, std::max(ax, bx));
      double t = std::max(y0, std::min(ay, by)), u = std::min(y1, std::max(ay, by));
      if (r - l <= 1e-9 || u - t <= 1e-9) return;
      Op o;
      o.kind = Op::fill;
      o.pts.push_back({l, t});
      o.pts.push_back({r, u});
      o.colour = colour;
      o.cls = "cell";
      ops.push_back(std::move(o));
    };
    for (std::size_t j = 0; j < ny; ++j) {
      const double ya = yedge(j), yb = yedge(j + 1);
      std::size_t start = 0;
      int run = -1;
      // Goes one step past the last column, where k is -1, to close the row's final run. Bands 2 2
      // 5 give one rectangle over columns 0 and 1 and another over column 2.
      for (std::size_t i = 0; i <= nx; ++i) {
        const double z = i < nx ? f.z[j * nx + i] : NAN;
        // A value that is not finite belongs to no band and leaves a gap through which the
        // background shows.
        const int k = std::isfinite(z) ? band(z) : -1;
        if (i < nx && k == run) continue;
        if (run >= 0) cell(xedge(start), ya, xedge(i), yb, band_colour(run, bands));
        start = i;
        run = k;
      }
    }
    const double ns = 12 * s_, sx = x1 + 14 * s_, sw = 16 * s_, bh = (y1 - y0) / bands;
    for (int k = 0; k < bands; ++k) {
      Op o;
      o.kind = Op::fill;
      o.pts.push_back({sx, y0 + k * bh});
      o.pts.push_back({sx + sw, y0 + (k + 1) * bh});
      o.colour = band_colour(k, bands);
      o.cls = "scale";
      ops.push_back(std::move(o));
    }
    // Numbers only every so many edges, to keep them about 16 units apart: 28 bands on 160 units
    // leave room for 10, so every third edge is numbered.
    const int every = std::max(1, static_cast<int>(std::ceil(bands / ((y1 - y0) / (16 * s_)))));
    // Includes the bottom edge, where a partial last band would pass lo: 14 bands of 3 from 0
    // reach -42, which is shown as -40.
    for (int k = 0; k <= bands; k += every)
      text(sx + sw + 4 * s_, y0 + k * bh + 4 * s_, number(std::max(f.lo, f.hi - k * f.step), f.step), ns, 0, pal_.text);
    line({{sx, y0}, {sx + sw, y0}, {sx + sw, y1}, {sx, y1}, {sx, y0}}, pal_.frame, 1 * s_, "scaleframe");
    text(sx + sw / 2, y0 - 6 * s_, f.unit, ns, 1, pal_.text);
  }

  void curve(const Curve& c, const Map& mx, const Map& my, double x0, double y0, double x1, double y1) {
    const unsigned col = curve_colour(c.colour);
    const double w = c.width * s_;
    // Joined segments are gathered into one polyline, so that dashes and rounded corners carry on
    // across the data points.
    std::vector<Pt> run;
    auto flush = [&] {
      if (run.size() >= 2) line(run, col, w, "curve", c.dashed);
      run.clear();
    };
    bool have = false;
    Pt prev{0, 0};
    double prev_y = 0;
    for (std::size_t i = 0; i < c.x.size() && i < c.y.size(); ++i) {
      const double xv = c.x[i], yv = c.y[i];
      // Such a point cannot be placed; it breaks the curve, and the next good point starts afresh
      // without a line to it.
      if (!std::isfinite(yv) || !std::isfinite(xv) || (mx.log && !(xv > 0))) {
        flush();
        have = false;
        continue;
      }
      Pt p{mx.at(xv), my.at(yv)};
      // On a wrapping curve a jump of more than 180 in the data, such as 170 to -175, is a turn of
      // the scale and gets no connecting line.
      if (have && !(c.wraps && std::fabs(yv - prev_y) > 180)) {
        // Copies, because clip moves the ends while prev must keep the uncut point.
        Pt a = prev, b = p;
        if (clip(a, b, x0, y0, x1, y1)) {
          // A segment entering the box does not begin where the last one ended, so it opens a new
          // polyline.
          if (run.empty() || std::hypot(run.back().x - a.x, run.back().y - a.y) > 1e-9) {
            flush();
            run.push_back(a);
          }
          run.push_back(b);
          if (b.x != p.x || b.y != p.y) flush();  // it left the box here
        } else {
          flush();
        }
      } else {
        flush();
      }
      // Remembered even when outside the box, so the next segment is cut where it really crosses
      // the frame.
      prev = p;
      prev_y = yv;
      have = true;
    }
    flush();
    // Crosses on the marked points, and on a curve of a single point.
    std::vector<int> marks = c.crossed;
    if (c.x.size() == 1) marks.push_back(0);
    const double r = 5 * s_;
    for (int i : marks) {
      if (i < 0 || static_cast<std::size_t>(i) >= c.x.size() || !std::isfinite(c.y[i])) continue;
      Pt p{mx.at(c.x[i]), my.at(c.y[i])};
      // A cross centred outside the frame is omitted altogether, not cut.
      if (p.x < x0 || p.x > x1 || p.y < y0 || p.y > y1) continue;
      line({{p.x - r, p.y - r}, {p.x + r, p.y + r}}, col, 1.6 * s_, "mark");
      line({{p.x - r, p.y + r}, {p.x + r, p.y - r}}, col, 1.6 * s_, "mark");
    }
  }
};

void set_rgb(cairo_t* cr, unsigned v) {
  Rgb c = hex(v);
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// Draws the list in order on any cairo target; PNG and PDF differ only in the surface behind cr.
void paint(cairo_t* cr, const std::vector<Op>& ops) {
  Measure m;
  for (const Op& o : ops) {
    set_rgb(cr, o.colour);
    if (o.kind == Op::fill) {
      // A field's cells meet edge to edge: painted without smoothing, so
      // that no seam of the background shows between them.
      const bool cell = o.cls && std::string(o.cls) == "cell";
      if (cell) cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
      cairo_rectangle(cr, o.pts[0].x, o.pts[0].y, o.pts[1].x - o.pts[0].x, o.pts[1].y - o.pts[0].y);
      cairo_fill(cr);
      if (cell) cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    } else if (o.kind == Op::stroke) {
      cairo_set_line_width(cr, o.width);
      cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
      // Three line widths drawn and two left open, the proportion svg writes as well.
      const double dash[2] = {6 * o.width / 2, 4 * o.width / 2};
      // Set for every stroke, as cairo keeps the last pattern; a count of 0 means a solid line.
      cairo_set_dash(cr, dash, o.dashed ? 2 : 0, 0);
      cairo_move_to(cr, o.pts[0].x, o.pts[0].y);
      for (std::size_t i = 1; i < o.pts.size(); ++i) cairo_line_to(cr, o.pts[i].x, o.pts[i].y);
      cairo_stroke(cr);
    } else {
      cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, o.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
      cairo_set_font_size(cr, o.size);
      // cairo draws rightwards from the current point, so centred and right-aligned texts are
      // shifted by their measured width. The SVG leaves this to its reader through text-anchor.
      double w = o.anchor ? m.width(o.s, o.size, o.bold) : 0;
      cairo_move_to(cr, o.pts[0].x - (o.anchor == 1 ? w / 2 : o.anchor == 2 ? w : 0), o.pts[0].y);
      cairo_show_text(cr, o.s.c_str());
    }
  }
}

// cairo's write callback: closure is the string that collects the output, piece by piece.
cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string colour_text(unsigned v) {
  // Room for "#", six digits and the terminating zero.
  char b[8];
  std::snprintf(b, sizeof b, "#%06x", v & 0xffffff);
  return b;
}
// Shortest form with up to two decimals: 12.50 becomes 12.5, 3.00 becomes 3 and -0.001 becomes 0.
// As the point is always printed, stripping stops there, and 100.00 keeps the zeros of 100.
std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v + 0.0);
  std::string s = b;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}
// Makes a text fit for XML content. Control characters become blanks, since XML 1.0 admits few of
// them, and bytes of UTF-8 sequences pass unchanged.
std::string escape(const std::string& s) {
  std::string r;
  for (char ch : s) {
    if (ch == '&') r += "&amp;";
    else if (ch == '<') r += "&lt;";
    else if (ch == '>') r += "&gt;";
    else if (ch == '"') r += "&quot;";
    else if (static_cast<unsigned char>(ch) < 0x20) r += ' ';
    else r += ch;
  }
  return r;
}

// Writes one element per op in list order, which in SVG is the order of painting too.
std::string svg(const std::vector<Op>& ops, int w, int h) {
  std::string o = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                  std::to_string(w) + "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " +
                  std::to_string(h) + "\">\n";
  for (const Op& p : ops) {
    if (p.kind == Op::fill) {
      o += "<rect";
      if (p.cls) o += std::string(" class=\"") + p.cls + "\"";
      o += " x=\"" + num(p.pts[0].x) + "\" y=\"" + num(p.pts[0].y) + "\" width=\"" + num(p.pts[1].x - p.pts[0].x) +
           "\" height=\"" + num(p.pts[1].y - p.pts[0].y) + "\" fill=\"" + colour_text(p.colour) + "\"/>\n";
    } else if (p.kind == Op::stroke) {
      o += "<path";
      if (p.cls) o += std::string(" class=\"") + p.cls + "\"";
      o += " d=\"M";
      // Pairs following the first after M are implied line-tos, so no L is needed.
      for (std::size_t i = 0; i < p.pts.size(); ++i) o += (i ? " " : "") + num(p.pts[i].x) + "," + num(p.pts[i].y);
      o += "\" fill=\"none\" stroke=\"" + colour_text(p.colour) + "\" stroke-width=\"" + num(p.width) +
           "\" stroke-linejoin=\"round\"";
      if (p.dashed) o += " stroke-dasharray=\"" + num(3 * p.width) + " " + num(2 * p.width) + "\"";
      o += "/>\n";
    } else {
      // Indexed by Op::anchor; the first is SVG's default and is not written out.
      static const char* const anchors[] = {"start", "middle", "end"};
      o += "<text x=\"" + num(p.pts[0].x) + "\" y=\"" + num(p.pts[0].y) + "\" font-family=\"" + kFont +
           ", sans-serif\" font-size=\"" + num(p.size) + "\"";
      if (p.anchor) o += std::string(" text-anchor=\"") + anchors[p.anchor] + "\"";
      if (p.bold) o += " font-weight=\"bold\"";
      o += " fill=\"" + colour_text(p.colour) + "\">" + escape(p.s) + "</text>\n";
    }
  }
  return o + "</svg>\n";
}

}  // namespace

// cairo's and fontconfig's caches of fonts, given back when the program
// ends, so that a leak checker sees only what the program itself left.
static void release_fonts() {
  // cairo's cached fonts hold fontconfig objects, so they must go before FcFini.
  cairo_debug_reset_static_data();
  FcFini();
}

// Fills bytes with the finished file; when cairo fails, returns false with its message in err. SVG
// needs cairo for the text measuring alone.
bool render(const Chart& c, const Look& look, Form form, std::string& bytes, std::string& err) {
  // A static, so the exit routine is registered on the first call and not again.
  static const bool released_at_exit = std::atexit(release_fonts) == 0;
  (void)released_at_exit;
  Layout lay(c, look);
  lay.run();
  bytes.clear();
  if (form == Form::svg) {
    bytes = svg(lay.ops, look.width, look.height);
    return true;
  }
  cairo_surface_t* surf = form == Form::png
                              ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, look.width, look.height)
                              : cairo_pdf_surface_create_for_stream(append, &bytes, look.width, look.height);
  // cairo reports a failed creation through an error surface, not a null pointer, so the status
  // has to be asked.
  if (cairo_surface_status(surf) != CAIRO_STATUS_SUCCESS) {
    err = cairo_status_to_string(cairo_surface_status(surf));
    cairo_surface_destroy(surf);
    return false;
  }
  if (form == Form::pdf) {
    const std::string title = look.title.empty() ? c.title : look.title;
    cairo_pdf_surface_set_metadata(surf, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(surf, CAIRO_PDF_METADATA_CREATOR, "tyrax chart");
  }
  cairo_t* cr = cairo_create(surf);
  paint(cr, lay.ops);
  // Drawing errors are held by the context, so its status is read before it is destroyed.
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  if (form == Form::png && st == CAIRO_STATUS_SUCCESS) st = cairo_surface_write_to_png_stream(surf, append, &bytes);
  // Finishing writes out the rest of a PDF through append, so the surface's status is checked once
  // more afterwards.
  cairo_surface_finish(surf);
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(surf);
  cairo_surface_destroy(surf);
  if (st != CAIRO_STATUS_SUCCESS) {
    err = cairo_status_to_string(st);
    // Drops whatever was written before the failure, so no partial file is passed on.
    bytes.clear();
    return false;
  }
  return true;
}

// Only the exact lower-case words are accepted; for others form stays as it was.
bool form_of_word(const std::string& w, Form& form) {
  if (w == "png") form = Form::png;
  else if (w == "svg") form = Form::svg;
  else if (w == "pdf") form = Form::pdf;
  else return false;
  return true;
}

bool form_of_name(const std::string& name, Form& form) {
  std::size_t dot = name.rfind('.'), slash = name.rfind('/');
  // A dot before the last slash belongs to a directory: "out.d/plot" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string e = name.substr(dot + 1);
  // Lowered first because form_of_word is exact, so "Plot.PDF" counts as pdf.
  for (char& ch : e) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return form_of_word(e, form);
}

const char* extension(Form form) { return form == Form::png ? ".png" : form == Form::svg ? ".svg" : ".pdf"; }

bool parse_size(const std::string& v, int& w, int& h) {
  std::size_t x = v.find('x');
  // One to four characters on each side of the x, which keeps atoi well within range.
  if (x == std::string::npos || x == 0 || x + 1 >= v.size() || x > 4 || v.size() - x - 1 > 4) return false;
  if (v.find_first_not_of("0123456789x") != std::string::npos || v.find('x', x + 1) != std::string::npos) return false;
  w = std::atoi(v.substr(0, x).c_str());
  h = std::atoi(v.substr(x + 1).c_str());
  // The limits are tested after w and h are set, so the two are meaningful only when true is
  // returned.
  return w >= 320 && h >= 200 && w <= 8000 && h <= 8000;
}

bool parse_range(const std::string& v, double& lo, double& hi) {
  // Searched from the second character, so LO cannot be empty.
  std::size_t c = v.find(':', 1);
  if (c == std::string::npos) return false;
  auto num_of = [](const std::string& s, double& d) {
    // strtod would also take exponents, hex, "inf" and "nan"; the character list shuts these out.
    if (s.empty() || s.find_first_not_of("0123456789.+-") != std::string::npos) return false;
    char* end = nullptr;
    d = std::strtod(s.c_str(), &end);
    // The whole text must be used up: "1-2" passes the character list but stops strtod at the
    // second sign.
    return end && *end == 0 && std::isfinite(d) && std::fabs(d) < 1000;
  };
  return num_of(v.substr(0, c), lo) && num_of(v.substr(c + 1), hi) && hi > lo;
}

bool parse_theme(const std::string& v, Theme& t) {
  if (v == "light") t = Theme::light;
  else if (v == "dark") t = Theme::dark;
  else return false;
  return true;
}

// Takes an option and its value from the command line: 0 when it is not one of these, with i
// untouched, 1 when accepted, -1 with the reason in why. i is left on the value, so the caller's
// loop goes on after it. --plot is known only when form is given.
int look_option(int argc, const char* const* argv, int& i, Look& look, std::string& why, Form* form) {
  const std::string a = argv[i];
  if (a != "--theme" && a != "--size" && a != "--title" && a != "--range" && !(form && a == "--plot")) return 0;
  std::string v;
  const bool has = i + 1 < argc;
  if (has) v = argv[++i];
  // A missing value goes on as null, so the wording of the error stays in one place.
  return look_value(a, has ? &v : nullptr, look, why, form);
}

// why must be empty on entry, because the result is judged by it.
int look_value(const std::string& a, const std::string* value, Look& look, std::string& why, Form* form) {
  if (a != "--theme" && a != "--size" && a != "--title" && a != "--range" && !(form && a == "--plot")) return 0;
  const bool has = value != nullptr;
  const std::string v = has ? *value : "";
  if (a == "--theme" && !(has && parse_theme(v, look.theme))) why = "--theme wants light or dark";
  if (a == "--size" && !(has && parse_size(v, look.width, look.height)))
    why = "--size wants WxH, from 320x200 to 8000x8000 pixels";
  if (a == "--title") {
    if (has) look.title = v;
    else why = "--title wants a text";
  }
  if (a == "--range") {
    // Set only by an accepted range, so the layout never uses limits from a refused one.
    look.has_range = has && parse_range(v, look.range_lo, look.range_hi);
    if (!look.has_range) why = "--range wants LO:HI in dB, LO below HI";
  }
  // form is not null here: without it the first test has already turned --plot away.
  if (a == "--plot" && !(has && form_of_word(v, *form))) why = "--plot wants png, svg or pdf";
  return why.empty() ? 1 : -1;
}

// 500 gives "500", 1000 "1k" and 2500 "2.5k".
std::string freq_label(double f) {
  char b[32];
  if (f >= 1000) std::snprintf(b, sizeof b, "%gk", f / 1000);
  else std::snprintf(b, sizeof b, "%g", f);
  return b;
}

}  // namespace chart
