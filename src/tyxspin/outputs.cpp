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
  int lx = kX0 + 300;
  for (const Named& n : kCurves) {
    if (n.colour == 0) continue;
    const bool is_di = n.v == &SpinCurves::early_reflections_di || n.v == &SpinCurves::sound_power_di;
    polyline(c.f, c.*(n.v), fx, is_di ? di : ya, n.colour);
    chart::text(lx, y0 + 200, n.name, n.colour);
    lx += static_cast<int>(std::string(n.name).size() + 2) * chart::char_width();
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
  for (const Map& m : maps) {
    chart::log_frequency_box(fx, m.y0, m.y1, m.name);
    chart::Axis ay{-180, 180, m.y0, m.y1};
    chart::y_grid(ay, kX0, kX1, 30, "%.0f");
  }
  // The bands filled pixel by pixel in the finished frame, 0 to -30 dB from
  // bright to dark, each band edge a contour in black.
  pc::Image img = pc::screen_image();
  static const int band_colours[] = {15, 14, 12, 13, 11, 10, 9, 3, 2, 5, 1};
  auto px = [&](int u) { return static_cast<int>(static_cast<long long>(u) * img.width / 16384); };
  auto py = [&](int v) { return img.height - 1 - static_cast<int>(static_cast<long long>(v) * img.height / 16384); };
  for (const Map& m : maps) {
    const int x0 = px(kX0) + 1, x1 = px(kX1) - 1, ytop = py(m.y1) + 1, ybot = py(m.y0) - 1;
    std::vector<int> band(static_cast<std::size_t>((x1 - x0 + 1) * (ybot - ytop + 1)));
    for (int y = ytop; y <= ybot; ++y)
      for (int x = x0; x <= x1; ++x) {
        double lf = fx.lo + (fx.hi - fx.lo) * (x - px(kX0)) / static_cast<double>(px(kX1) - px(kX0));
        double deg = 180 - 360.0 * (y - py(m.y1)) / static_cast<double>(py(m.y0) - py(m.y1));
        // The level between the two measured angles around deg, linear in angle.
        double d0 = std::floor(deg / 10) * 10, t = (deg - d0) / 10;
        auto lvl = [&](double d) {
          int di = static_cast<int>(std::lround(d));
          if (di <= -180) di += 360;
          return normalized_level(s, m.orbit, index_of(di), std::pow(10.0, lf));
        };
        double l = (1 - t) * lvl(d0) + t * lvl(std::min(d0 + 10, 180.0));
        int b = std::clamp(static_cast<int>(std::floor(-l / 3.0)), 0, 10);
        band[static_cast<std::size_t>((y - ytop) * (x1 - x0 + 1) + (x - x0))] = b;
      }
    for (int y = ytop; y <= ybot; ++y)
      for (int x = x0; x <= x1; ++x) {
        int b = band[static_cast<std::size_t>((y - ytop) * (x1 - x0 + 1) + (x - x0))];
        bool edge = (x > x0 && band[static_cast<std::size_t>((y - ytop) * (x1 - x0 + 1) + (x - 1 - x0))] != b) ||
                    (y > ytop && band[static_cast<std::size_t>((y - 1 - ytop) * (x1 - x0 + 1) + (x - x0))] != b);
        img.px[static_cast<std::size_t>(y) * img.width + x] = edge ? pc::kStdColors[0] : pc::kStdColors[band_colours[b]];
      }
  }
  return img;
}
