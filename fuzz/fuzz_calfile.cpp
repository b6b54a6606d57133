// A calibration file (TYRAX_CAL_A, TYRAX_CAL_B) as the calibrated back end
// reads it: parsed, and when it is taken, the curve worked out on a record's
// grid at a few lengths and clocks and a record divided by it. A file that
// is taken must give a finite curve, finite divisors and a finite record:
// anything else aborts.
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "daq/calfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CalCurve curve;
  std::string err;
  if (!parse_calfile(text, curve, err)) {
    if (err.size() > 400) std::abort();  // a message is one short line, whatever the file holds
    return 0;
  }
  for (double f : {0.0, 1e-300, 1.0, 1000.0, 1.0e300}) {
    double db = curve.db_at(f), deg = curve.deg_at(f);
    if (!std::isfinite(db) || !std::isfinite(deg) || std::fabs(db) > 200.0) std::abort();
  }
  std::vector<float> x(256), work(258);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = (i % 7 == 0) ? 1.0f : -0.25f;
  for (double df : {1.0, 97.65625, 1.0e5}) {
    auto div = cal_divisors(curve, 256, df);
    for (const auto& d : div)
      if (!std::isfinite(d.real()) || !std::isfinite(d.imag())) std::abort();
    std::vector<float> y = x;
    cal_apply(y.data(), 256, div, work.data());
    for (float v : y)
      if (!std::isfinite(v)) std::abort();
  }
  return 0;
}
