// Settling and synchronous averaging of a periodic recording.
#include "daq/syncavg.h"

#include <cmath>
#include <vector>

int settle_periods(double period, double need) {
  int k = static_cast<int>(std::ceil(need / period - 1e-9));
  return k < 1 ? 1 : k;
}

void sync_average(const float* stream, std::size_t offset, int period, int navg, double scale, float* out) {
  if (navg < 1) navg = 1;
  std::vector<double> sum(static_cast<std::size_t>(period), 0.0);
  for (int j = 0; j < navg; ++j) {
    const float* p = stream + offset + static_cast<std::size_t>(j) * period;
    for (int i = 0; i < period; ++i) sum[i] += p[i];
  }
  double f = scale / navg;
  for (int i = 0; i < period; ++i) out[i] = static_cast<float>(sum[i] * f);
}
