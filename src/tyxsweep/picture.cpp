// The picture of a sweep's measurement (see picture.h): magnitude above
// phase on logarithmic frequency axes, in screen units on an off-screen frame.
#include "tyxsweep/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "gterm/gterm.h"

namespace {

// Screen units of the two plot boxes and their common x extent.
constexpr int kX0 = 1500, kX1 = 15900;
constexpr int kMagY0 = 6300, kMagY1 = 15200;
constexpr int kPhY0 = 1700, kPhY1 = 4900;
constexpr double kSpanDb = 120;  // the magnitude box's height

constexpr int kFrame = 15, kGrid = 8, kText = 15;

struct Axis {
  double lo, hi;  // data range (log10 of Hz on the frequency axis)
  int u0, u1;     // screen units
  int at(double v) const { return u0 + static_cast<int>(std::lround((v - lo) / (hi - lo) * (u1 - u0))); }
};

int chw() {
  int w, h;
  CSIZE(w, h);
  return w;
}

void line(int x0, int y0, int x1, int y1, int colour) {
  SETCLR(colour, 0, 0);
  MOVABS(x0, y0);
  DRWABS(x1, y1);
}

void text(int ix, int iy, const std::string& s, int colour) {
  SETCLR(colour, 0, 0);
  MOVABS(std::max(0, ix), iy);
  beam_text(s, TextDir::across);
}

void text_centred(int ix, int iy, const std::string& s, int colour) {
  text(ix - static_cast<int>(s.size()) * chw() / 2, iy, s, colour);
}

std::string hz_label(double f) {
  char b[32];
  if (f >= 1000) std::snprintf(b, sizeof b, "%gk", f / 1000);
  else std::snprintf(b, sizeof b, "%g", f);
  return b;
}

void box(const Axis& fx, int y0, int y1, const std::string& ytitle) {
  const double flo = std::pow(10.0, fx.lo), fhi = std::pow(10.0, fx.hi);
  for (double dec = std::pow(10.0, std::floor(fx.lo)); dec <= fhi; dec *= 10)
    for (int d = 1; d <= 9; ++d) {
      double f = d * dec;
      if (f < flo * (1 + 1e-9) || f > fhi * (1 - 1e-9)) continue;
      int ix = fx.at(std::log10(f));
      line(ix, y0, ix, y1, kGrid);
      if (d == 1 || d == 2 || d == 5) text_centred(ix, y0 - 280, hz_label(f), kText);
    }
  line(kX0, y0, kX1, y0, kFrame);
  DRWABS(kX1, y1);
  DRWABS(kX0, y1);
  DRWABS(kX0, y0);
  text(kX0, y1 + 150, ytitle, kText);
}

void y_grid(const Axis& ya, double step) {
  for (double v = ya.lo; v <= ya.hi + 1e-9; v += step) {
    int iy = ya.at(v);
    if (v > ya.lo + 1e-9 && v < ya.hi - 1e-9) line(kX0, iy, kX1, iy, kGrid);
    char b[32];
    std::snprintf(b, sizeof b, "%.0f", v);
    std::string s = b;
    text(kX0 - 150 - static_cast<int>(s.size()) * chw(), iy - 70, s, kText);
  }
}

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
  box(fx, kMagY0, kMagY1, "magnitude (dB) at the excitation frequency");
  y_grid(my, 20);
  box(fx, kPhY0, kPhY1, "phase of H1 (degrees)");
  y_grid(py, 90);
  text_centred((kX0 + kX1) / 2, kPhY0 - 560, "frequency (Hz)", kText);

  int lx = kX1;
  for (int k = p.harmonics; k >= 1; --k) {
    std::string s = "H" + std::to_string(k);
    lx -= static_cast<int>(s.size() + 2) * chw();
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
