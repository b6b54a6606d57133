// The Hamming window.
#include "dsp/ham.h"

#include <cmath>

void HAM(float* x, int n) {
  // A one-point window is its own middle (weight 1).
  if (n < 2) return;
  const float pi = 4.0f * std::atan(1.0f);
  float fn1 = static_cast<float>(n - 1);
  for (int i = 1; i <= n; ++i) {
    float w = 0.54f + 0.46f * std::cos(2.0f * pi * (static_cast<float>(i - 1) / fn1 - 0.5f));
    x[i - 1] = x[i - 1] * w;
  }
}
