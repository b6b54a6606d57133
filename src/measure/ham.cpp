// Small array routines: the Hamming window and clearing.
#include <cmath>

#include "measure/stimulus.h"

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

void ZERO(float* x, int n) {
  for (int i = 0; i < n; ++i) x[i] = 0.0f;
}

void IZERO(std::int16_t* ix, int n) {
  for (int i = 0; i < n; ++i) ix[i] = 0;
}
