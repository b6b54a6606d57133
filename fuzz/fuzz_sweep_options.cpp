// tyxsweep's command line on any words: parsed, then settled against a few
// back ends (rates of their own or none, full scales, resampling or not).
// A plan it accepts is one the sweep can be made of: its numbers finite and
// within the bounds the options promise.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tyxsweep/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The words: the bytes split at NUL and newline, at most 40 of them.
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size && words.size() <= 40; ++i) {
    char ch = static_cast<char>(data[i]);
    if (ch == '\0' || ch == '\n') words.emplace_back();
    else words.back().push_back(ch);
  }
  std::vector<const char*> argv{"tyxsweep"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  SweepOptions opt;
  std::string why;
  if (!parse_sweep_options(static_cast<int>(argv.size()), argv.data(), opt, why)) {
    if (why.empty()) std::abort();  // every refusal says why
    return 0;
  }
  const double rates[] = {0, 8000, 44100, 48000, 96000, 192000};
  const double scales[] = {1, 10, 0.25};
  for (double rate : rates)
    for (double fs : scales)
      for (bool resamples : {false, true}) {
        SweepPlan plan;
        std::string w;
        if (!settle_sweep_options(opt, rate, fs, plan, w, resamples)) {
          if (w.empty()) std::abort();
          continue;
        }
        const bool sane = std::isfinite(plan.f1) && std::isfinite(plan.f2) && plan.f1 > 0 && plan.f2 > plan.f1 &&
                          plan.f2 < plan.rate / 2 && plan.rate > 0 && plan.level > 0 && plan.level <= fs &&
                          plan.nsweep > 0 && plan.ntail >= 0 && plan.nrec >= plan.nsweep + plan.ntail &&
                          plan.nrec <= (1 << 20) && (plan.nrec & (plan.nrec - 1)) == 0 && plan.harmonics >= 1;
        if (!sane) std::abort();
      }
  return 0;
}
