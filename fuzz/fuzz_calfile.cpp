// A calibration file (TYRAX_CAL_A, TYRAX_CAL_B) as the calibrated back end
// reads it: parsed, and when it is taken, the curve worked out on a record's
// grid at a few lengths and clocks and a record divided by it.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "daq/calfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  CalCurve curve;
  std::string err;
  if (!parse_calfile(text, curve, err)) return 0;
  for (double f : {0.0, 1e-300, 1.0, 1000.0, 1.0e300}) {
    (void)curve.db_at(f);
    (void)curve.deg_at(f);
  }
  std::vector<float> x(256), work(258);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = (i % 7 == 0) ? 1.0f : -0.25f;
  for (double df : {1.0, 97.65625, 1.0e5}) {
    auto div = cal_divisors(curve, 256, df);
    cal_apply(x.data(), 256, div, work.data());
  }
  return 0;
}
