// A calibration file holding the device model's own lowpass, for the tests
// that divide it out again (tyrax's views and exports, tyxsweep).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include "daq/model.h"

namespace support {

inline constexpr const char* kCalLowpass = "lp=2000,0.707";

// 400 points a decade from 1 Hz to 100 kHz, level and phase from the
// formula, after a comment and, when given, a sensitivity line.
inline std::string lowpass_calibration(const std::string& sensitivity_line = "") {
  Dut dut;
  std::string err;
  EXPECT_TRUE(parse_dut(kCalLowpass, dut, err)) << err;
  std::string text = "* the device model's " + std::string(kCalLowpass) + "\n" + sensitivity_line;
  for (int i = 0; i <= 2000; ++i) {
    double f = std::pow(10.0, 5.0 * i / 2000);
    std::complex<double> h = dut.h(f);
    char b[96];
    std::snprintf(b, sizeof b, "%.10g\t%.10g\t%.10g\n", f, 20 * std::log10(std::abs(h)), std::arg(h) * 180 / M_PI);
    text += b;
  }
  return text;
}

}  // namespace support
