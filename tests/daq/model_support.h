// What the device model's tests share: a description parsed (a fault is a
// test failure) and the double-precision DFT their answers are checked by.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "daq/model.h"

namespace model_support {

using cplx = std::complex<double>;

inline Dut parsed(const std::string& text) {
  Dut d;
  std::string err;
  EXPECT_TRUE(parse_dut(text, d, err)) << text << ": " << err;
  return d;
}

// X_k = sum_j x_j e^(-2 pi i jk/n), k = 0..n/2, in double precision.
inline std::vector<cplx> dft(const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<cplx> X(n / 2 + 1);
  for (int k = 0; k <= n / 2; ++k) {
    cplx s = 0.0;
    for (int j = 0; j < n; ++j) s += static_cast<double>(x[j]) * std::polar(1.0, -2.0 * M_PI * ((long)j * k % n) / n);
    X[k] = s;
  }
  return X;
}

}  // namespace model_support
