// Decade ticks: one at every mantissa 1..9 of every decade inside the axis.
#include <cmath>

#include "plot/axes.h"

std::vector<Ltick> ltcks(int igt, float lo, float hi) {
  std::vector<Ltick> t;
  if (!(lo > 0.0f) || !(hi > lo) || !std::isfinite(hi)) return t;  // not a log axis
  float r;
  FLOOR(r, std::log10(lo));
  int e = static_cast<int>(r);
  CEIL(r, lo / std::pow(10.0f, static_cast<float>(e)));
  int m = static_cast<int>(r);
  for (;;) {
    float v = static_cast<float>(m) * std::pow(10.0f, static_cast<float>(e));
    if (!(v < hi)) break;
    if (m >= 10) {
      ++e;
      m = 1;
      continue;
    }
    bool main = m == 1 || m == 2 || m == 5;
    bool line = igt == 1 || igt == 2 || ((igt == 3 || igt == 4) && main);
    t.push_back({v, line});
    ++m;
  }
  return t;
}
