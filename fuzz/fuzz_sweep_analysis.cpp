// tyxsweep's analysis of a take on any recorded samples: NaN, infinities,
// huge and tiny values, silence, on a small plan the first bytes choose (and
// against the stimulus or against a recorded reference). It must end, stay
// inside its buffers and give a result of the plan's shape.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tyxsweep/analysis.h"
#include "tyxsweep/sweep.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 6) return 0;
  // The plan: 8 kHz, f1 20 ... 275 Hz, f2 1 ... 3.55 kHz, a sweep of 0.05 ...
  // 0.56 s, a tail of 0.02 ... 0.53 s, K 2 ... 9 (records of at most 8192 samples).
  const double f1 = 20 + data[0], f2 = 1000 + 10.0 * data[1];
  const double seconds = 0.05 + data[2] / 500.0, tail = 0.02 + data[3] / 500.0;
  const int harmonics = 2 + data[4] % 8;
  const bool ref_recorded = data[5] & 1;
  SweepPlan plan;
  std::string why;
  if (!sweep_plan(f1, f2, seconds, tail, 8000, 1.0, harmonics, plan, why)) return 0;
  // The samples: the rest of the bytes as floats, repeated to fill the record
  // (the reference from the second half of them when it is recorded).
  const std::size_t nf = (size - 6) / 4;
  std::vector<float> v(nf);
  if (nf) std::memcpy(v.data(), data + 6, nf * 4);
  const std::size_t n = static_cast<std::size_t>(plan.nrec);
  std::vector<float> y(n, 0.0f), ref = sweep_signal(plan);
  if (nf) {
    const std::size_t half = ref_recorded && nf > 1 ? nf / 2 : nf;
    for (std::size_t i = 0; i < n; ++i) y[i] = v[i % half];
    if (ref_recorded && nf > 1)
      for (std::size_t i = 0; i < n; ++i) ref[i] = v[half + i % (nf - half)];
  }
  SweepResult r = sweep_analyse(plan, y, ref);
  // A latency the record cannot hold is a fault with its reason, and
  // nothing else is set.
  if (!r.fault.empty()) {
    if (!r.rows.empty()) std::abort();
    return 0;
  }
  if (r.rows.size() != sweep_grid(plan.f1, plan.f2).size() || r.win.size() != static_cast<std::size_t>(plan.harmonics))
    std::abort();
  for (const SweepRow& row : r.rows) {
    if (row.hk.size() + 1 != static_cast<std::size_t>(plan.harmonics)) std::abort();
    row_thd(row);
  }
  return 0;
}
