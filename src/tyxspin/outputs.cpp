// The forms of a set's curves (see outputs.h).
#include "tyxspin/outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>


namespace {

// The text is cut at 63 characters, so callers format one figure at a time and join the pieces
// themselves.
std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// One row drives both the CSV and the chart, the pointer to member picking the curve out of a
// SpinCurves, so a curve added here reaches both without further code. The row's name is the CSV
// column as well as the chart label.
struct Named {
  const char* name;
  const std::vector<double> SpinCurves::*v;
  int colour;  // the chart's curve colour; -1: not drawn
};
// The order is the order of the CSV columns. A directivity index shares its colour number with the
// curve it is derived from, 2 for early reflections and 3 for sound power, as the two are drawn in
// separate boxes.
const Named kCurves[] = {
    {"on_axis", &SpinCurves::on_axis, 0},
    {"listening_window", &SpinCurves::listening_window, 1},
    {"early_reflections", &SpinCurves::early_reflections, 2},
    {"sound_power", &SpinCurves::sound_power, 3},
    {"predicted_in_room", &SpinCurves::predicted_in_room, 4},
    {"early_reflections_di", &SpinCurves::early_reflections_di, 2},
    {"sound_power_di", &SpinCurves::sound_power_di, 3},
    {"floor_bounce", &SpinCurves::floor_bounce, -1},
    {"ceiling_bounce", &SpinCurves::ceiling_bounce, -1},
    {"front_wall", &SpinCurves::front_wall, -1},
    {"side_wall", &SpinCurves::side_wall, -1},
    {"rear_wall", &SpinCurves::rear_wall, -1},
};

}  // namespace

// Needs each curve in the table to hold as many values as c.f, since the rows index them together
// without a check.
std::string spin_csv(const SpinCurves& c) {
  std::string s = "frequency_hz";
  for (const Named& n : kCurves) s += std::string(",") + n.name;
  s += "\n";
  for (std::size_t k = 0; k < c.f.size(); ++k) {
    s += fmt("%.10g", c.f[k]);
    // The comma is part of the format, so a row ends without a trailing separator.
    for (const Named& n : kCurves) s += fmt(",%.4f", (c.*(n.v))[k]);
    s += "\n";
  }
  return s;
}

std::string spin_json(const SpinSet& s, const SpinCurves& c, const SpinFigures& g, const std::string& dir) {
  auto quoted = [](const std::string& t) {
    std::string q = "\"";
    for (char ch : t) {
      if (ch == '"' || ch == '\\') q += '\\';
      if (static_cast<unsigned char>(ch) < 0x20) q += fmt("\\u%04x", static_cast<unsigned char>(ch));
      else q += ch;
    }
    return q + "\"";
  };
  std::string j = "{\n  \"folder\": " + quoted(dir) + ",\n  \"name\": " + quoted(s.name) + ",\n";
  // The ends of the grid that was kept, which may lie inside the --from and --to asked for; c.f
  // must not be empty.
  j += "  \"from_hz\": " + fmt("%.10g", c.f.front()) + ",\n  \"to_hz\": " + fmt("%.10g", c.f.back()) + ",\n";
  j += "  \"beam_width_6db_deg\": [";
  // The separator goes before each entry, a bare line break for the first and a comma for the
  // later ones, so no comma is left after the last. With no beams the list closes at once as [].
  for (std::size_t i = 0; i < g.beams.size(); ++i)
    j += std::string(i ? ",\n" : "\n") + "    {\"octave_hz\": " + fmt("%g", g.beams[i].hz) +
         ", \"horizontal\": " + fmt("%.1f", g.beams[i].horizontal) + ", \"vertical\": " + fmt("%.1f", g.beams[i].vertical) + "}";
  j += g.beams.empty() ? "],\n" : "\n  ],\n";
  // A figure that could not be found is written as null, so a reader can tell it from a measured
  // 0.
  j += "  \"sound_power_di_6db_hz\": " + (g.di_crosses ? fmt("%.1f", g.di_6db_hz) : std::string("null")) + ",\n";
  j += "  \"listening_window_deviation_db\": " + (g.deviation_found ? fmt("%.2f", g.lw_deviation_db) : std::string("null")) + ",\n";
  j += "  \"listening_window_slope_db_per_octave\": " +
       (g.deviation_found ? fmt("%.3f", g.lw_slope_db_per_octave) : std::string("null")) + "\n}\n";
  return j;
}

std::string spin_summary(const SpinSet& s, const SpinFigures& g, const std::string& dir) {
  // The 96 in this text is typed by hand and has to follow kLogGridPerOctave in spin.cpp.
  std::string t = "tyxspin: " + dir + " (" + s.name + "), " + fmt("%g", s.f.front()) + " .. " + fmt("%g", s.f.back()) +
                  " Hz, " + std::to_string(s.f.size()) + " points" + (s.shared_grid ? "" : " (log grid, 96 per octave)") + "\n";
  t += "  octave    -6 dB width horizontal  vertical\n";
  for (const auto& b : g.beams)
    t += fmt("  %6.0f Hz", b.hz) + fmt("  %18.0f", b.horizontal) + fmt("  %8.0f\n", b.vertical);
  t += "  sound power DI reaches 6 dB at: " + (g.di_crosses ? fmt("%.0f Hz", g.di_6db_hz) : std::string("-")) + "\n";
  t += "  listening window within +-" + (g.deviation_found ? fmt("%.2f dB", g.lw_deviation_db) : std::string("- dB")) +
       " of its trend (100 Hz .. 10 kHz)\n";
  return t;
}

chart::Chart spin_chart(const SpinCurves& c, const std::string& title) {
  chart::Chart ch;
  ch.title = title;
  chart::Box lv, di;
  lv.xlo = di.xlo = c.f.front();
  // Keeps the axis at least 1 % wide when the set has a single frequency, for example 1000 .. 1010
  // Hz.
  lv.xhi = di.xhi = std::max(c.f.back(), c.f.front() * 1.01);
  lv.level = di.level = true;
  lv.ytitle = "level (dB)";
  di.ytitle = "directivity index (dB)";
  lv.share = 2;
  // The index axis starts from 0 .. 10 dB and only widens from there, so small indices do not fill
  // the whole box.
  double top = -1e300, dlo = 0, dhi = 10;
  for (double v : c.on_axis) top = std::max(top, v);
  for (double v : c.listening_window) top = std::max(top, v);
  for (double v : c.early_reflections_di) dlo = std::min(dlo, v), dhi = std::max(dhi, v);
  for (double v : c.sound_power_di) dlo = std::min(dlo, v), dhi = std::max(dhi, v);
  // Rounds up to a multiple of 5 with 5 to 10 dB of headroom: a top of 87 dB gives 5 * ceil(18.4)
  // = 95, and the axis then runs from 45 to 95.
  lv.yhi = 5 * std::ceil(top / 5 + 1);
  lv.ylo = lv.yhi - 50;
  // The limits of -30 and 60 dB keep an extreme index from flattening the rest. With the usual
  // start of 0 and 10 the axis becomes -5 .. 15.
  di.ylo = 5 * std::floor(std::max(dlo, -30.0) / 5) - 5;  // a DI of 0 dB clear of the frame
  di.yhi = 5 * std::ceil(std::min(dhi, 60.0) / 5 + 0.5);
  for (const Named& n : kCurves) {
    if (n.colour < 0) continue;
    const bool is_di = n.v == &SpinCurves::early_reflections_di || n.v == &SpinCurves::sound_power_di;
    chart::Curve k;
    k.label = n.name;
    k.x = c.f;
    k.y = c.*(n.v);
    k.colour = n.colour;
    k.width = n.v == &SpinCurves::on_axis || is_di ? 2.2 : 1.8;
    k.dashed = n.v == &SpinCurves::predicted_in_room;
    (is_di ? di : lv).curves.push_back(std::move(k));
  }
  ch.boxes.push_back(std::move(lv));
  ch.boxes.push_back(std::move(di));
  return ch;
}

chart::Chart polar_chart(const SpinSet& s, const std::string& title, double lo, double hi) {
  chart::Chart ch;
  ch.title = title;
  const char* names[] = {"horizontal: angle (degrees)", "vertical: angle (degrees, negative below the axis)"};
  for (int orbit = 0; orbit < 2; ++orbit) {
    chart::Box b;
    b.xlo = s.f.front();
    b.xhi = std::max(s.f.back(), s.f.front() * 1.01);
    b.ylo = -180;
    b.yhi = 180;
    b.ystep = 30;
    b.ytitle = names[orbit];
    chart::Field& fl = b.field;
    fl.lo = lo;
    fl.hi = hi;
    fl.step = 3;
    fl.unit = "dB";
    fl.x = s.f;
    // Every 2 degrees, the level between the two measured angles around it
    // linear in angle, so that the bands' edges (the contours) run smoothly.
    auto index = [](int d) {
      // The set stores its angles as -170 .. 180, so -180 is looked up as 180 and the map's top
      // and bottom rows are the same response.
      if (d <= -180) d += 360;
      return index_of(std::min(d, 180));
    };
    for (int deg = -180; deg <= 180; deg += 2) {
      fl.y.push_back(deg);
      // Floor, not truncation, so that negative angles also find the measured angle below them:
      // -14 gives d0 = -20 and t = 0.6, that is 0.4 of the level at -20 plus 0.6 of that at -10.
      const int d0 = static_cast<int>(std::floor(deg / 10.0)) * 10;
      const double t = (deg - d0) / 10.0;
      for (double f : s.f) {
        const double l0 = normalized_level(s, orbit, index(d0), f);
        // The rows are appended angle by angle, each with one value per frequency. At a measured
        // angle the second lookup is skipped, which also keeps 180 from asking for 190.
        fl.z.push_back(t == 0 ? l0 : (1 - t) * l0 + t * normalized_level(s, orbit, index(d0 + 10), f));
      }
    }
    ch.boxes.push_back(std::move(b));
  }
  return ch;
}
