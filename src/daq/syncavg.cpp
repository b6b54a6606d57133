// Settling and synchronous averaging of a periodic recording.
#include "daq/syncavg.h"

#include <algorithm>
#include <cmath>
#include <vector>

std::size_t settle_start(int n, double ratio, double need, int least) {
  // The 1e-9 keeps a product that rounding left a hair above a whole number from costing an extra
  // sample: 480.0000000001 gives 480, not 481.
  const double at = std::ceil(need * ratio - 1e-9);
  return static_cast<std::size_t>(least) * static_cast<std::size_t>(n) + static_cast<std::size_t>(at > 0 ? at : 0);
}

void sync_average(const float* stream, std::size_t offset, int period, int navg, double scale, float* out) {
  std::vector<std::size_t> starts;
  // A navg of zero or less still averages one period, so the stream must hold at least that one.
  for (int j = 0; j < std::max(navg, 1); ++j) starts.push_back(offset + static_cast<std::size_t>(j) * period);
  sync_average_at(stream, starts, period, scale, out);
}

void sync_average_at(const float* stream, const std::vector<std::size_t>& starts, int period, double scale,
                     float* out) {
  std::vector<double> sum(static_cast<std::size_t>(period), 0.0);
  for (std::size_t at : starts) {
    const float* p = stream + at;
    for (int i = 0; i < period; ++i) sum[i] += p[i];
  }
  // With no starts the factor is 0, so out is filled with zeros instead of dividing by zero.
  double f = starts.empty() ? 0.0 : scale / static_cast<double>(starts.size());
  for (int i = 0; i < period; ++i) out[i] = static_cast<float>(sum[i] * f);
}

std::vector<std::size_t> good_periods(std::size_t offset, int navg, int period, int limit,
                                      const std::vector<std::pair<double, double>>& spoiled) {
  std::vector<std::size_t> starts;
  for (int j = 0; j < limit && static_cast<int>(starts.size()) < navg; ++j) {
    const std::size_t at = offset + static_cast<std::size_t>(j) * period;
    double a = static_cast<double>(at), b = a + period;
    bool ok = true;
    // Both intervals are half-open, so touching ends do not clash: with period 100, a spoiled
    // [150, 160) leaves the period at 50 good and rejects the one at 150.
    for (const auto& [from, to] : spoiled) ok = ok && (to <= a || from >= b);
    if (ok) starts.push_back(at);
  }
  return starts;
}
