// What a calibration file costs a measurement, side by side in one run: the
// division of one recorded channel by its curve (cal_apply: FAST, the bins,
// FSST), the divisors worked out for a new length or clock (cal_divisors, once
// per length and clock), and, for scale, the device model's own record of
// both channels through a lowpass at the same length. n = 512 .. 2^20, a
// curve of 2001 points (400 a decade, 1 Hz to 100 kHz).
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "daq/calfile.h"
#include "daq/model.h"

namespace {

const CalCurve& curve() {
  static const CalCurve c = [] {
    Dut dut;
    std::string err;
    parse_dut("lp=2000,0.707", dut, err);
    std::string text;
    for (int i = 0; i <= 2000; ++i) {
      double f = std::pow(10.0, 5.0 * i / 2000);
      std::complex<double> h = dut.h(f);
      text += std::to_string(f) + " " + std::to_string(20 * std::log10(std::abs(h))) + " " +
              std::to_string(std::arg(h) * 180 / M_PI) + "\n";
    }
    CalCurve k;
    parse_calfile(text, k, err);
    return k;
  }();
  return c;
}

std::vector<std::int16_t> stimulus(int n) {
  std::vector<std::int16_t> out(n);
  for (int i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(16000.0 * std::sin(0.001 * i * i / n * 1000));
  return out;
}

void BM_cal_apply(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  auto div = cal_divisors(curve(), n, 50000.0 / n);
  std::vector<float> x(n), work(n + 2);
  auto out = stimulus(n);
  for (auto _ : st) {
    for (int i = 0; i < n; ++i) x[i] = out[i] * (10.0f / 32768.0f);
    cal_apply(x.data(), n, div, work.data());
    benchmark::DoNotOptimize(x.data());
  }
}

void BM_cal_divisors(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  for (auto _ : st) {
    auto div = cal_divisors(curve(), n, 50000.0 / n);
    benchmark::DoNotOptimize(div.data());
  }
}

void BM_model_record(benchmark::State& st) {
  const int n = static_cast<int>(st.range(0));
  Dut dut;
  std::string err;
  parse_dut("lp=2000,0.707", dut, err);
  DeviceModel m(dut);
  auto out = stimulus(n);
  std::vector<float> a(n), b(n);
  for (auto _ : st) {
    std::int16_t ierr = 1;
    m.play_record(1, 20, out.data(), a.data(), b.data(), n, ierr, 3);
    benchmark::DoNotOptimize(a.data());
  }
}

}  // namespace

BENCHMARK(BM_cal_apply)->RangeMultiplier(32)->Range(512, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_cal_divisors)->RangeMultiplier(32)->Range(512, 1 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_model_record)->RangeMultiplier(32)->Range(512, 1 << 20)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
