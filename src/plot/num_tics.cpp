// Automatic tick spacing.
#include <cmath>

#include "plot/axes.h"

// 10^e in float, by repeated products as an integer power is evaluated.
static float nt_pow10(int e) {
  float p = 1.0f;
  for (int i = 0; i < (e < 0 ? -e : e); ++i) p *= 10.0f;
  return e < 0 ? 1.0f / p : p;
}

// A float truncated toward zero, kept inside the int range so a huge quotient cannot overflow.
static int nt_int(float x) {
  if (!(x > -2.0e9f)) return x != x ? 0 : -2000000000;
  if (x > 2.0e9f) return 2000000000;
  return static_cast<int>(x);
}

void NUM_TICS(float a, float b, float& t0, float& dt) {
  float lo = std::fmin(a, b);
  float hi = std::fmax(a, b);
  float r = std::fabs(hi - lo);
  if (r == 0.0f || !std::isfinite(r)) {
    t0 = a;
    dt = 1.0f;
    return;
  }
  // leading digit of the range into 1..9, k counting the decades moved
  int k = 0;
  int m = nt_int(r);
  if (r < 1.0f) {
    while (m <= 0) {
      ++k;
      r *= 10.0f;
      m = nt_int(r);
    }
  } else {
    while (m >= 10) {
      --k;
      r /= 10.0f;
      m = nt_int(r);
    }
  }
  if (m == 2 || m == 3) m = 2;
  else if (m >= 4 && m <= 7) m = 5;
  else if (m >= 8) m = 10;
  dt = static_cast<float>(m) * nt_pow10(-k) / 10.0f;
  t0 = static_cast<float>(nt_int(lo / dt) + 1) * dt;
}
