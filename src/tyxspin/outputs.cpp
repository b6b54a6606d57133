// The forms of a set's curves (see outputs.h).
#include "tyxspin/outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "gterm/gterm.h"
#include "plot/chart.h"

namespace {

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

struct Named {
  const char* name;
  const std::vector<double> SpinCurves::*v;
  int colour;
};
const Named kCurves[] = {
    {"on_axis", &SpinCurves::on_axis, 15},
    {"listening_window", &SpinCurves::listening_window, 10},
    {"early_reflections", &SpinCurves::early_reflections, 11},
    {"sound_power", &SpinCurves::sound_power, 12},
    {"predicted_in_room", &SpinCurves::predicted_in_room, 14},
    {"early_reflections_di", &SpinCurves::early_reflections_di, 3},
    {"sound_power_di", &SpinCurves::sound_power_di, 4},
    {"floor_bounce", &SpinCurves::floor_bounce, 0},
    {"ceiling_bounce", &SpinCurves::ceiling_bounce, 0},
    {"front_wall", &SpinCurves::front_wall, 0},
    {"side_wall", &SpinCurves::side_wall, 0},
    {"rear_wall", &SpinCurves::rear_wall, 0},
};

constexpr int kX0 = 1500, kX1 = 14600;

void polyline(const std::vector<double>& f, const std::vector<double>& v, const chart::Axis& fx,
              const chart::Axis& ya, int colour) {
  SETCLR(colour, 0, 0);
  bool down = false;
  for (std::size_t k = 0; k < f.size(); ++k) {
    int ix = fx.at(std::log10(f[k])), iy = ya.at(std::clamp(v[k], ya.lo, ya.hi));
    if (down) DRWABS(ix, iy);
    else MOVABS(ix, iy);
    down = true;
  }
}

}  // namespace

std::string spin_csv(const SpinCurves& c) {
  std::string s = "frequency_hz";
  for (const Named& n : kCurves) s += std::string(",") + n.name;
  s += "\n";
  for (std::size_t k = 0; k < c.f.size(); ++k) {
    s += fmt("%.10g", c.f[k]);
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
  j += "  \"from_hz\": " + fmt("%.10g", c.f.front()) + ",\n  \"to_hz\": " + fmt("%.10g", c.f.back()) + ",\n";
  j += "  \"beam_width_6db_deg\": [";
  for (std::size_t i = 0; i < g.beams.size(); ++i)
    j += std::string(i ? ",\n" : "\n") + "    {\"octave_hz\": " + fmt("%g", g.beams[i].hz) +
         ", \"horizontal\": " + fmt("%.1f", g.beams[i].horizontal) + ", \"vertical\": " + fmt("%.1f", g.beams[i].vertical) + "}";
  j += g.beams.empty() ? "],\n" : "\n  ],\n";
  j += "  \"sound_power_di_6db_hz\": " + (g.di_crosses ? fmt("%.1f", g.di_6db_hz) : std::string("null")) + ",\n";
  j += "  \"listening_window_deviation_db\": " + (g.deviation_found ? fmt("%.2f", g.lw_deviation_db) : std::string("null")) + ",\n";
  j += "  \"listening_window_slope_db_per_octave\": " +
       (g.deviation_found ? fmt("%.3f", g.lw_slope_db_per_octave) : std::string("null")) + "\n}\n";
  return j;
}

std::string spin_summary(const SpinSet& s, const SpinFigures& g, const std::string& dir) {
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

pc::Image spin_png(const SpinCurves& c, const std::string& title) {
  reset_gterm_state();
  gterm_open_frame(kSpinPngWidth, kSpinPngHeight);
  chart::text_centred(8192, 16383 - 350, title, chart::kText);
  const int y0 = 1700, y1 = 14600;
  chart::Axis fx{std::log10(c.f.front()), std::log10(std::max(c.f.back(), c.f.front() * 1.01)), kX0, kX1};
  double top = -1e300;
  for (double v : c.on_axis) top = std::max(top, v);
  for (double v : c.listening_window) top = std::max(top, v);
  top = 5 * std::ceil(top / 5 + 1);
  chart::Axis ya{top - 50, top, y0, y1};
  chart::Axis di{-5, 45, y0, y1};
  chart::log_frequency_box(fx, y0, y1, "level (dB) left, directivity index (dB) right, against frequency (Hz)");
  chart::y_grid(ya, kX0, kX1, 5, "%.0f");
  for (int v = -5; v <= 45; v += 5) chart::text(kX1 + 150, di.at(v) - 70, fmt("%.0f", v), chart::kText);
  int lx = kX0 + 300, legend_y = y0 + 200;
  for (const Named& n : kCurves) {
    if (n.colour == 0) continue;
    const bool is_di = n.v == &SpinCurves::early_reflections_di || n.v == &SpinCurves::sound_power_di;
    polyline(c.f, c.*(n.v), fx, is_di ? di : ya, n.colour);
    const int width = static_cast<int>(std::string(n.name).size()) * chart::char_width();
    if (lx + width > kX1 - 300) {
      lx = kX0 + 300;  // the labels wrap upwards
      legend_y += 300;
    }
    chart::text(lx, legend_y, n.name, n.colour);
    lx += width + 2 * chart::char_width();
  }
  return pc::screen_image();
}

pc::Image polar_png(const SpinSet& s, const std::string& title) {
  reset_gterm_state();
  gterm_open_frame(kSpinPngWidth, kSpinPngHeight);
  chart::text_centred(8192, 16383 - 350, title, chart::kText);
  chart::Axis fx{std::log10(s.f.front()), std::log10(std::max(s.f.back(), s.f.front() * 1.01)), kX0, kX1};
  struct Map {
    int orbit, y0, y1;
    const char* name;
  } maps[] = {{0, 8900, 15200, "horizontal: angle (degrees) against frequency (Hz), level re on axis in 3 dB bands"},
              {1, 1100, 7400, "vertical: angle (degrees, negative below the axis) against frequency (Hz)"}};
  // The bands from 0 to -30 dB bright to dark, one line of screen units per
  // pixel row, each band's edge (a contour) black.
  static const int band_colours[] = {15, 14, 12, 13, 11, 10, 9, 3, 2, 5, 1};
  const double du = 16384.0 / kSpinPngWidth, dv = 16384.0 / kSpinPngHeight;
  for (const Map& m : maps) {
    const int cols = static_cast<int>((kX1 - kX0) / du), rows = static_cast<int>((m.y1 - m.y0) / dv);
    std::vector<int> prev(static_cast<std::size_t>(cols), -1), cur(static_cast<std::size_t>(cols));
    for (int r = 0; r < rows; ++r) {
      const double v = m.y0 + (r + 0.5) * dv, deg = -180 + 360.0 * (v - m.y0) / (m.y1 - m.y0);
      // The level between the two measured angles around deg, linear in angle.
      const double d0 = std::floor(deg / 10) * 10, t = (deg - d0) / 10;
      auto index = [](double d) {
        int di = static_cast<int>(std::lround(d));
        if (di <= -180) di += 360;
        return index_of(std::min(di, 180));
      };
      for (int c = 0; c < cols; ++c) {
        const double f = std::pow(10.0, fx.lo + (fx.hi - fx.lo) * (c + 0.5) / cols);
        const double l = (1 - t) * normalized_level(s, m.orbit, index(d0), f) +
                         t * normalized_level(s, m.orbit, index(d0 + 10), f);
        cur[static_cast<std::size_t>(c)] = std::clamp(static_cast<int>(std::floor(-l / 3.0)), 0, 10);
      }
      // Runs of one colour along the row.
      const int iy = static_cast<int>(std::lround(v));
      int start = 0, colour = -1;
      for (int c = 0; c <= cols; ++c) {
        int here = -2;
        if (c < cols) {
          const int b = cur[static_cast<std::size_t>(c)];
          const bool edge = (c > 0 && cur[static_cast<std::size_t>(c - 1)] != b) ||
                            (prev[static_cast<std::size_t>(c)] >= 0 && prev[static_cast<std::size_t>(c)] != b);
          here = edge ? 0 : band_colours[b];
        }
        if (here != colour) {
          if (colour >= 0)
            chart::line(kX0 + static_cast<int>(start * du), iy, kX0 + static_cast<int>((c - 1 + 0.999) * du), iy, colour);
          start = c;
          colour = here;
        }
      }
      prev = cur;
    }
    chart::log_frequency_box(fx, m.y0, m.y1, m.name);
    chart::Axis ay{-180, 180, m.y0, m.y1};
    chart::y_grid(ay, kX0, kX1, 30, "%.0f");
  }
  return pc::screen_image();
}
