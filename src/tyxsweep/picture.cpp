// The picture of a sweep's measurement (see picture.h): magnitude above
// phase on logarithmic frequency axes, in screen units on an off-screen frame.
#include "tyxsweep/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "gterm/gterm.h"
#include "plot/chart.h"

namespace {

// Screen units of the two plot boxes and their common x extent.
constexpr int kX0 = 1500, kX1 = 15900;
constexpr int kMagY0 = 6300, kMagY1 = 15200;
constexpr int kPhY0 = 1700, kPhY1 = 4900;
constexpr double kSpanDb = 120;  // the magnitude box's height

using chart::Axis;
using chart::char_width;
using chart::kText;
using chart::text;
using chart::text_centred;

double db(std::complex<double> h) { return 20.0 * std::log10(std::abs(h)); }

}  // namespace

int sweep_curve_colour(int k) {
  static const int colours[] = {14, 11, 10, 12, 13, 9, 15, 7, 6};  // H1 yellow, H2 light cyan, ...
  return colours[(k - 1) % 9];
}

pc::Image sweep_png(const SweepPlan& p, const SweepResult& r, const std::string& title) {
  reset_gterm_state();
  gterm_open_frame(kSweepPngWidth, kSweepPngHeight);
  Axis fx{std::log10(p.f1), std::log10(p.f2), kX0, kX1};

  // Whole tens above the fundamental, kSpanDb down: the harmonics below that
  // run along the bottom.
  double most = -1e300;
  for (const SweepRow& row : r.rows)
    if (std::abs(row.h1) > 0) most = std::max(most, db(row.h1));
  if (most < -1e299) most = 0;
  double top = std::ceil((most + 1) / 10) * 10;
  Axis my{top - kSpanDb, top, kMagY0, kMagY1};
  Axis py{-180, 180, kPhY0, kPhY1};

  text_centred(8192, 16383 - 350, title, kText);
  chart::log_frequency_box(fx, kMagY0, kMagY1, "magnitude (dB) at the excitation frequency");
  chart::y_grid(my, kX0, kX1, 20, "%.0f");
  chart::log_frequency_box(fx, kPhY0, kPhY1, "phase of H1 (degrees)");
  chart::y_grid(py, kX0, kX1, 90, "%.0f");
  text_centred((kX0 + kX1) / 2, kPhY0 - 560, "frequency (Hz)", kText);

  int lx = kX1;
  for (int k = p.harmonics; k >= 1; --k) {
    std::string s = "H" + std::to_string(k);
    lx -= static_cast<int>(s.size() + 2) * char_width();
    text(lx, kMagY1 + 150, s, sweep_curve_colour(k));
  }

  // One curve at a time, so that every line starts where its own curve left the beam.
  for (int k = 1; k <= p.harmonics; ++k) {
    SETCLR(sweep_curve_colour(k), 0, 0);
    bool down = false;
    for (const SweepRow& row : r.rows) {
      std::complex<double> h = row.h1;
      if (k > 1) {
        if (!row.hk[k - 2]) break;
        h = *row.hk[k - 2];
      }
      if (!(std::abs(h) > 0)) {
        down = false;
        continue;
      }
      int ix = fx.at(std::log10(row.f));
      int iy = my.at(std::clamp(db(h), my.lo, my.hi));
      if (down) DRWABS(ix, iy);
      else MOVABS(ix, iy);
      down = true;
    }
  }
  SETCLR(sweep_curve_colour(1), 0, 0);
  bool down = false;
  double last = 0;
  for (const SweepRow& row : r.rows) {
    double v = std::atan2(row.h1.imag(), row.h1.real()) * 180.0 / std::numbers::pi;
    int ix = fx.at(std::log10(row.f)), iy = py.at(v);
    // A jump across +-180 degrees is a wrap, not a line to draw.
    if (down && std::fabs(v - last) < 180) DRWABS(ix, iy);
    else MOVABS(ix, iy);
    down = true;
    last = v;
  }
  return pc::screen_image();
}
