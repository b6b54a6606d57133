// The ten point symbols: regular polygons and stars of 3, 4, 6, 8 and 16
// vertices, a star's every second vertex at the centre, each in two turns.
#include <cmath>
#include <complex>

#include "plot/curves.h"

std::vector<Vtx> lablsym(int k, int ix, int iy, int h) {
  static const int nvx[5] = {3, 4, 6, 8, 16};
  static const float rot[10] = {0.25f, 0.125f, 0.25f, 0.0f, 0.0f, -0.25f, 0.0f, -0.25f, 0.125f, 0.0f};
  int m = ((k - 1) % 10 + 10) % 10 + 1;  // 1..10, also for k < 1
  int j = (m - 1) % 5 + 1;
  int n = nvx[j - 1];
  int s = n >= 6 ? n / 2 : 0;
  if (m == 5) n = 8, s = 0;
  float r = rot[m - 1];
  const float twopi = 6.28318531f;
  int count = s != 0 ? n : n + 1;
  std::vector<Vtx> v;
  v.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    float fi = static_cast<float>(i);
    std::complex<float> q = 1.0f + std::polar(1.0f, twopi * static_cast<float>(s) * fi / static_cast<float>(n));
    std::complex<float> dir = std::polar(1.0f, twopi * (fi / static_cast<float>(n) + r));
    std::complex<float> p = q * (static_cast<float>(h) * 0.5f) * dir;
    v.push_back({ix + static_cast<int>(std::lround(p.real())), iy + static_cast<int>(std::lround(p.imag()))});
  }
  return v;
}
