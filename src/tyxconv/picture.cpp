// The picture of a conversion: magnitude above phase, both on a logarithmic
// frequency axis, drawn with the graphics terminal in screen units on an
// off-screen frame and taken as an image.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gterm/gterm.h"
#include "plot/chart.h"
#include "tyxconv/convert.h"

namespace {

// Screen units of the two plot boxes and their common x extent.
constexpr int kX0 = 1500, kX1 = 15900;
constexpr int kMagY0 = 9300, kMagY1 = 15200;
constexpr int kPhY0 = 1700, kPhY1 = 7600;

// Colours of the VGA palette.
int curve_colour(char name) { return name == 'A' ? 14 : 11; }

using chart::Axis;
using chart::char_width;
using chart::kText;
using chart::line;
using chart::text;
using chart::text_centred;

// One curve of a picture in a colour: its points (log10 Hz, dB, degrees or
// NaN where there is no phase; gap: the line breaks before the point) and
// the frequency span of its axis.
struct Pt {
  double lf, db, deg;
  bool gap;
};
struct Trace {
  std::vector<Pt> pts;
  double flo, fhi;  // Hz
  int colour;
  bool zma = false;
};

// A data file's channel: bins 1 ... nfft/2 - 1, the empty ones breaking the line.
Trace trace_of(const Conversion& c, const ConvChannel& ch, int colour) {
  Trace t{{}, c.fbin, c.fbin * (c.df.h.nfft / 2), colour};
  const int n = c.df.h.nfft;
  bool gap = false;
  for (int k = 1; k < n / 2; ++k) {
    double re = ch.h[2 * k], im = ch.h[2 * k + 1];
    if (conv_bin_empty(re, im)) {
      gap = true;
      continue;
    }
    t.pts.push_back({std::log10(k * c.fbin), conv_db(re, im), std::atan2(im, re) * 180.0 / 3.14159265358979323846, gap});
    gap = false;
  }
  return t;
}

// A text response: its own points, a ZMA as dB re 1 ohm; the phase wrapped
// into -180 ... 180 degrees. A single point gets a third of an octave on
// either side.
Trace trace_of(const ConvText& x, int colour) {
  Trace t{{}, x.f.front(), x.f.back(), colour, x.zma};
  if (!(t.fhi > t.flo)) t.flo /= 1.26, t.fhi *= 1.26;
  for (std::size_t i = 0; i < x.f.size(); ++i)
    t.pts.push_back({std::log10(x.f[i]), x.db(i), x.phase ? std::remainder(x.deg[i], 360.0) : std::nan(""), false});
  return t;
}

// The common axes of the traces: the frequencies of them all, and the dB
// window of whole tens around the curves, at most 100 dB, at least 20; a
// curve at a ten (0 dB) is kept off the frame.
struct Axes {
  Axis fx, my, py;
};
Axes axes_of(const std::vector<Trace>& ts) {
  double flo = 1e300, fhi = -1e300;
  double dmax = -1e300, dmin = 1e300;
  for (const Trace& t : ts) {
    flo = std::min(flo, t.flo);
    fhi = std::max(fhi, t.fhi);
    for (const Pt& p : t.pts) {
      dmax = std::max(dmax, p.db);
      dmin = std::min(dmin, p.db);
    }
  }
  if (dmax < dmin) dmax = dmin = 0;
  double top = std::ceil((dmax + 1) / 10) * 10;
  double bot = std::floor(dmin / 10) * 10;
  bot = std::min(std::max(bot, top - 100), top - 20);
  return {{std::log10(flo), std::log10(fhi), kX0, kX1}, {bot, top, kMagY0, kMagY1}, {-180, 180, kPhY0, kPhY1}};
}

// The magnitude box's title: an impedance is drawn as dB re 1 ohm.
std::string magnitude_title(const std::vector<Trace>& ts) {
  std::size_t z = 0;
  for (const Trace& t : ts) z += t.zma;
  if (z == 0) return "magnitude (dB)";
  return z == ts.size() ? "impedance (dB re 1 ohm)" : "magnitude (dB; impedance: dB re 1 ohm)";
}

// The title, the two boxes and their grids.
void frame(const Axes& ax, const std::string& title, const std::string& mag_title) {
  text_centred(8192, 16383 - 350, title, kText);
  const double top = ax.my.hi, bot = ax.my.lo;
  chart::log_frequency_box(ax.fx, kMagY0, kMagY1, mag_title);
  text_centred((kX0 + kX1) / 2, kMagY0 - 560, "frequency (Hz)", kText);
  chart::y_grid(ax.my, kX0, kX1, top - bot > 60 ? 20 : 10, "%.0f");
  chart::log_frequency_box(ax.fx, kPhY0, kPhY1, "phase (degrees)");
  text_centred((kX0 + kX1) / 2, kPhY0 - 560, "frequency (Hz)", kText);
  chart::y_grid(ax.py, kX0, kX1, 90, "%.0f");
}

// One pass per curve, so that every line starts where its own curve left the beam.
void curves(const Axes& ax, const std::vector<Trace>& ts) {
  for (const Trace& t : ts)
    for (int pass = 0; pass < 2; ++pass) {
      SETCLR(t.colour, 0, 0);
      bool down = false;
      double last = 0;
      for (const Pt& p : t.pts) {
        if (p.gap) down = false;
        if (pass == 1 && std::isnan(p.deg)) {  // a response without a phase
          down = false;
          continue;
        }
        int ix = ax.fx.at(p.lf);
        double v = pass == 0 ? std::clamp(p.db, ax.my.lo, ax.my.hi) : p.deg;
        int iy = pass == 0 ? ax.my.at(v) : ax.py.at(v);
        // On the phase a jump across +-180 degrees is a wrap, not a line to draw.
        if (down && (pass == 0 || std::fabs(v - last) < 180)) DRWABS(ix, iy);
        else MOVABS(ix, iy);
        down = true;
        last = v;
      }
    }
}

}  // namespace

pc::Image conv_png(const Conversion& c, const std::vector<const ConvChannel*>& chans) {
  reset_gterm_state();
  gterm_open_frame(kPngWidth, kPngHeight);
  std::vector<Trace> ts;
  for (const ConvChannel* ch : chans) ts.push_back(trace_of(c, *ch, curve_colour(ch->name)));
  Axes ax = axes_of(ts);

  std::string title = conv_label(c.df.title);
  if (title.empty()) title = c.source;
  frame(ax, title, magnitude_title(ts));

  int lx = kX1;
  for (auto it = chans.rbegin(); it != chans.rend(); ++it) {
    std::string s = std::string("CH ") + (*it)->name;
    lx -= static_cast<int>(s.size() + 2) * char_width();
    text(lx, kMagY1 + 150, s, curve_colour((*it)->name));
  }
  curves(ax, ts);
  return pc::screen_image();
}

pc::Image conv_png_overlay(const std::vector<ConvCurve>& cs) {
  reset_gterm_state();
  gterm_open_frame(kPngWidth, kPngHeight);
  std::vector<Trace> ts;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    const int colour = kOverlayColours[i % kOverlayMax];
    ts.push_back(cs[i].t ? trace_of(*cs[i].t, colour) : trace_of(*cs[i].c, *cs[i].ch, colour));
  }
  Axes ax = axes_of(ts);
  frame(ax, std::to_string(cs.size()) + " measurements", magnitude_title(ts));

  // The legend, in the band under the phase box: four rows, a second column
  // from the fifth file on (its labels cut to the column), each entry a
  // stroke of its colour and the label in it.
  // Screen units: 21 a pixel row; the first row's letters start 3 rows under
  // kLegendTop, the rows 12 pixels apart, the last ending 20 above the bottom.
  const int rows = kOverlayMax / 2, row_h = 12 * 21;
  const int legend_iy = 770;
  const int col2 = 8192 + 200;
  const std::size_t fit = cs.size() > static_cast<std::size_t>(rows)
                              ? static_cast<std::size_t>((col2 - 200 - kX0) / char_width() - 4)
                              : std::string::npos;
  for (std::size_t i = 0; i < cs.size(); ++i) {
    int ix = i < static_cast<std::size_t>(rows) ? kX0 : col2;
    int iy = legend_iy - static_cast<int>(i % rows) * row_h;
    int colour = kOverlayColours[i % kOverlayMax];
    for (int dy = 40; dy <= 100; dy += 20) line(ix, iy + dy, ix + 3 * char_width(), iy + dy, colour);
    text(ix + 4 * char_width(), iy, cs[i].label.substr(0, fit), colour);
  }
  curves(ax, ts);
  return pc::screen_image();
}

pc::Image conv_png_text(const ConvText& t) {
  reset_gterm_state();
  gterm_open_frame(kPngWidth, kPngHeight);
  std::vector<Trace> ts{trace_of(t, curve_colour('A'))};
  Axes ax = axes_of(ts);
  frame(ax, conv_label(t.source), magnitude_title(ts));
  curves(ax, ts);
  return pc::screen_image();
}
