// A response as tyxspin reads it: the FRD parsed and, when it is taken, made
// every one of a set's 70 responses (one of them 20 dB down, so that the
// averages differ), smoothed or not, its curves and figures worked out. A
// file that is taken and gives a curve or a figure that is not finite aborts.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tyxspin/spin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Frd r;
  std::string why;
  if (!parse_frd(bytes, r, why) || r.f.size() > 2000) return 0;
  SpinSet s;
  s.name = "fuzz";
  s.f = r.f;
  for (int orbit = 0; orbit < 2; ++orbit) {
    s.p2[orbit].resize(kAngles);
    for (int a = 0; a < kAngles; ++a)
      for (double db : r.db) s.p2[orbit][a].push_back(std::pow(10.0, (db - (a == 5 ? 20 : 0)) / 10.0));
  }
  SpinCurves c = spin_curves(s);
  SpinFigures g = spin_figures(s, c);
  for (const auto* v : {&c.on_axis, &c.listening_window, &c.early_reflections, &c.sound_power, &c.predicted_in_room,
                        &c.early_reflections_di, &c.sound_power_di, &c.floor_bounce, &c.ceiling_bounce, &c.front_wall,
                        &c.side_wall, &c.rear_wall})
    for (double x : *v)
      if (!std::isfinite(x)) std::abort();
  for (const auto& b : g.beams)
    if (!std::isfinite(b.horizontal) || !std::isfinite(b.vertical)) std::abort();
  if (!std::isfinite(g.di_6db_hz) || !std::isfinite(g.lw_deviation_db) || !std::isfinite(g.lw_slope_db_per_octave))
    std::abort();
  return 0;
}
