// The picture of a room's figures (see picture.h), in screen units.
#include "tyxroom/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gterm/gterm.h"
#include "plot/chart.h"

namespace {

constexpr int kX0 = 1500, kX1 = 15900;
constexpr int kDecayY0 = 7600, kDecayY1 = 15000;
constexpr int kTimeY0 = 1700, kTimeY1 = 5600;
constexpr double kFloorDb = -80;

using chart::Axis;
using chart::kText;

int band_colour(std::size_t k) {
  static const int colours[] = {9, 10, 11, 12, 13, 14, 3, 6, 2, 5, 4, 1};
  return colours[k % 12];
}

// A step for about six grid lines over span.
double nice_step(double span) {
  double s = std::pow(10.0, std::floor(std::log10(span / 6.0)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (span / (s * m) <= 7.0) return s * m;
  return s * 10.0;
}

void frame(int x0, int y0, int x1, int y1) {
  chart::line(x0, y0, x1, y0, chart::kFrame);
  DRWABS(x1, y1);
  DRWABS(x0, y1);
  DRWABS(x0, y0);
}

// The decay curves: as long as the broadband one takes to fall to the floor.
void draw_decays(const RoomResult& r) {
  const RoomRow& all = r.rows.back();
  double span = static_cast<double>(all.decay.edc.size()) / r.fs;
  for (std::size_t i = 0; i < all.decay.edc.size(); ++i)
    if (decay_level_db(all.decay, i) < kFloorDb) {
      span = static_cast<double>(i) / r.fs;
      break;
    }
  span = std::max(span, 0.01);
  Axis tx{0, span, kX0, kX1};
  Axis ly{kFloorDb, 0, kDecayY0, kDecayY1};
  const double step = nice_step(span);
  for (double t = 0; t <= span * (1 + 1e-9); t += step) {
    int ix = tx.at(t);
    if (t > 0 && t < span * (1 - 1e-9)) chart::line(ix, kDecayY0, ix, kDecayY1, chart::kGrid);
    char b[32];
    std::snprintf(b, sizeof b, "%g", t);
    chart::text_centred(ix, kDecayY0 - 280, b, kText);
  }
  frame(kX0, kDecayY0, kX1, kDecayY1);
  chart::y_grid(ly, kX0, kX1, 10, "%.0f");
  chart::text(kX0, kDecayY1 + 150, "decay (dB) against time after the onset (s), with the T30 lines", kText);

  int lx = kX0 + 300, legend_y = kDecayY0 + 200;
  for (std::size_t k = 0; k < r.rows.size(); ++k) {
    const RoomRow& row = r.rows[k];
    const int colour = row.broadband ? chart::kText : band_colour(k);
    std::string label = row.broadband ? "all" : chart::hz_label(row.band.nominal);
    if (lx + static_cast<int>(label.size()) * chart::char_width() > kX1 - 300) {
      lx = kX0 + 300;  // the labels wrap upwards
      legend_y += 300;
    }
    chart::text(lx, legend_y, label, colour);
    lx += static_cast<int>(label.size() + 1) * chart::char_width();
    if (!row.decay.found) continue;
    SETCLR(colour, 0, 0);
    const std::size_t n = std::min(row.decay.edc.size(), static_cast<std::size_t>(span * r.fs) + 1);
    const std::size_t stride = std::max<std::size_t>(1, n / 2000);
    bool down = false;
    for (std::size_t i = 0; i < n; i += stride) {
      double v = std::max(decay_level_db(row.decay, i), kFloorDb);
      int ix = tx.at(static_cast<double>(i) / r.fs), iy = ly.at(v);
      if (down) DRWABS(ix, iy);
      else MOVABS(ix, iy);
      down = true;
    }
    const DecayFit& f = row.fit_t30.found ? row.fit_t30 : row.fit_t20;
    if (f.found) {
      // The line from 0 dB down to the floor, inside the box.
      double t0 = std::clamp(-f.a / f.b, 0.0, span), t1 = std::clamp((kFloorDb - f.a) / f.b, 0.0, span);
      chart::line(tx.at(t0), ly.at(std::clamp(f.a + f.b * t0, kFloorDb, 0.0)), tx.at(t1),
                  ly.at(std::clamp(f.a + f.b * t1, kFloorDb, 0.0)), colour);
    }
  }

}

// The decay times against frequency.
void draw_times(const RoomResult& r) {
  double flo = 1e9, fhi = 0, most = 0;
  for (const RoomRow& row : r.rows) {
    if (row.broadband) continue;
    flo = std::min(flo, row.band.f1);
    fhi = std::max(fhi, row.band.f2);
    for (const Figure* g : {&row.edt, &row.t20, &row.t30})
      if (g->computed) most = std::max(most, g->value);
  }
  if (fhi > 0) {
    Axis fx{std::log10(flo), std::log10(fhi), kX0, kX1};
    most = most > 0 ? most * 1.1 : 1.0;
    const double ts = nice_step(most);
    Axis ty{0, std::ceil(most / ts) * ts, kTimeY0, kTimeY1};
    chart::log_frequency_box(fx, kTimeY0, kTimeY1, "");
    chart::y_grid(ty, kX0, kX1, ts, ts < 0.1 ? "%.2f" : "%.1f");
    struct Series {
      const char* name;
      Figure RoomRow::*fig;
      int colour;
    };
    const Series series[] = {{"EDT", &RoomRow::edt, 10}, {"T20", &RoomRow::t20, 11}, {"T30", &RoomRow::t30, 14}};
    int sx = kX0;
    chart::text(sx, kTimeY1 + 150, "decay times (s), a figure not to be trusted crossed:  ", kText);
    sx += 55 * chart::char_width();
    for (const Series& s : series) {
      chart::text(sx, kTimeY1 + 150, s.name, s.colour);
      sx += 4 * chart::char_width();
      bool down = false;
      for (const RoomRow& row : r.rows) {
        const Figure& g = row.*(s.fig);
        if (row.broadband || !g.computed) {
          down = false;
          continue;
        }
        int ix = fx.at(std::log10(row.band.fm)), iy = ty.at(std::min(g.value, ty.hi));
        SETCLR(s.colour, 0, 0);
        if (down) DRWABS(ix, iy);
        else MOVABS(ix, iy);
        down = true;
        if (!g.valid) {
          chart::line(ix - 80, iy - 80, ix + 80, iy + 80, s.colour);
          chart::line(ix - 80, iy + 80, ix + 80, iy - 80, s.colour);
          SETCLR(s.colour, 0, 0);
          MOVABS(ix, iy);
        }
      }
    }
    chart::text_centred((kX0 + kX1) / 2, kTimeY0 - 560, "frequency (Hz)", kText);
  }
}

}  // namespace

pc::Image room_png(const RoomResult& r, const std::string& title) {
  reset_gterm_state();
  gterm_open_frame(kRoomPngWidth, kRoomPngHeight);
  chart::text_centred(8192, 16383 - 350, title, kText);
  draw_decays(r);
  draw_times(r);
  return pc::screen_image();
}
