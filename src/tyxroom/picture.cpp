// The picture of a room's figures (see picture.h).
#include "tyxroom/picture.h"

#include <algorithm>
#include <cmath>

namespace {

// This level is both the bottom of the decay axis and the point that ends the time axis, so a
// broadband curve that falls this far leaves the box at its lower right corner.
constexpr double kFloorDb = -80;

// The decay curves, as long as the broadband one takes to fall to the floor,
// each with its T30 line (T20 where there is none) dashed from 0 dB down.
chart::Box decays(const RoomResult& r) {
  chart::Box b;
  b.log_x = false;
  b.xtitle = "time after the onset (s)";
  b.ytitle = "decay (dB), with the T30 lines";
  b.level = true;
  b.ylo = kFloorDb;
  b.yhi = 5;  // the curves start at 0 dB, kept off the frame
  b.share = 1.4;
  // analyse_room appends the broadband row after the bands, so back() is that row. The rows must
  // not be empty here.
  const RoomRow& all = r.rows.back();
  // A curve that does not fall below the floor keeps its whole length as the span.
  double span = static_cast<double>(all.decay.edc.size()) / r.fs;
  for (std::size_t i = 0; i < all.decay.edc.size(); ++i)
    if (decay_level_db(all.decay, i) < kFloorDb) {
      span = static_cast<double>(i) / r.fs;
      break;
    }
  b.xlo = 0;
  // The 10 ms minimum keeps the axis from having no width when the broadband decay is empty.
  b.xhi = std::max(span, 0.01);
  for (std::size_t k = 0; k < r.rows.size(); ++k) {
    const RoomRow& row = r.rows[k];
    chart::Curve c;
    c.label = row.broadband ? "all" : chart::freq_label(row.band.nominal);
    c.colour = static_cast<int>(k);
    c.width = row.broadband ? 2.4 : 1.5;
    if (row.decay.found) {
      // The + 1 counts sample 0. At 48000 Hz and an axis of 0.5 s, n is 24001, the stride 12, and
      // 2001 points are drawn.
      const std::size_t n = std::min(row.decay.edc.size(), static_cast<std::size_t>(b.xhi * r.fs) + 1);
      const std::size_t stride = std::max<std::size_t>(1, n / 2000);
      for (std::size_t i = 0; i < n; i += stride) {
        c.x.push_back(static_cast<double>(i) / r.fs);
        c.y.push_back(decay_level_db(row.decay, i));
      }
    }
    b.curves.push_back(std::move(c));
    const DecayFit& f = row.fit_t30.found ? row.fit_t30 : row.fit_t20;
    // The line's end times come from a division by the slope, so a flat or rising fit gets no
    // line.
    if (row.decay.found && f.found && f.b < 0) {
      chart::Curve l;
      l.colour = static_cast<int>(k);
      l.dashed = true;
      l.width = 1.2;
      // The times where a + b t meets 0 dB and the floor: a = 3 dB and b = -60 dB/s give 0.05 s
      // and 1.383 s. With a below 0 the first would lie before the onset, so it is held at 0.
      const double t0 = std::max(0.0, -f.a / f.b), t1 = (kFloorDb - f.a) / f.b;
      l.x = {t0, t1};
      l.y = {f.a + f.b * t0, f.a + f.b * t1};
      b.curves.push_back(std::move(l));
    }
  }
  return b;
}

// The decay times against frequency; a figure not to be trusted crossed.
chart::Box times(const RoomResult& r) {
  chart::Box b;
  b.ytitle = "decay times (s), a figure not to be trusted crossed";
  double flo = 1e9, fhi = 0, most = 0;
  for (const RoomRow& row : r.rows) {
    if (row.broadband) continue;
    flo = std::min(flo, row.band.f1);
    fhi = std::max(fhi, row.band.f2);
    for (const Figure* g : {&row.edt, &row.t20, &row.t30})
      if (g->computed) most = std::max(most, g->value);
  }
  // With the broadband row alone the loop leaves the limits at their starting values, which make
  // no axis.
  if (!(fhi > 0)) flo = 20, fhi = 20000;
  b.xlo = flo;
  b.xhi = fhi;
  b.ylo = 0;
  b.yhi = most > 0 ? most * 1.15 : 1.0;
  struct Series {
    const char* name;
    // A pointer to member lets one loop read the three figures from each row.
    Figure RoomRow::*fig;
  };
  const Series series[] = {{"EDT", &RoomRow::edt}, {"T20", &RoomRow::t20}, {"T30", &RoomRow::t30}};
  int colour = 0;
  for (const Series& s : series) {
    chart::Curve c;
    c.label = s.name;
    c.colour = colour++;
    c.width = 2;
    for (const RoomRow& row : r.rows) {
      if (row.broadband) continue;
      const Figure& g = row.*(s.fig);
      c.x.push_back(row.band.fm);
      // NaN holds the band's place, so x and y stay the same length and the indexes in crossed
      // point at the right band.
      c.y.push_back(g.computed ? g.value : std::nan(""));
      if (g.computed && !g.valid) c.crossed.push_back(static_cast<int>(c.x.size() - 1));
    }
    b.curves.push_back(std::move(c));
  }
  return b;
}

}  // namespace

chart::Chart room_chart(const RoomResult& r, const std::string& title) {
  chart::Chart c;
  c.title = title;
  c.boxes = {decays(r), times(r)};
  return c;
}
