// FAST and FSST against the single-precision real transforms of FFTW
// (planned with FFTW_MEASURE) on the same data, n = 64 .. 16384. Both sides
// work in place on n + 2 floats (the packed layout of FAST is FFTW's in-place
// half-complex array) and start each iteration by copying the same input
// into the buffer. FFTW's inverse is unscaled, so its timed step includes
// the division by n that FSST does. The summary at the end gives, per n,
// our time over FFTW's (the fastest repetition when there are several), also
// for the portable code path of FAST / FSST and for the pass formulation.
// On a shared machine run it as
//   bench_fft_bench --benchmark_repetitions=25 --benchmark_min_time=0.01
//                   --benchmark_enable_random_interleaving=true
// so that a disturbance hits both sides of a ratio alike.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsp/fft.h"
#include "dsp/fft_passes.h"

namespace {

std::vector<float> record(int n) {
  std::mt19937 gen(n);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> x(n + 2, 0.0f);
  for (int i = 0; i < n; ++i) x[i] = u(gen);
  return x;
}

std::vector<float> spectrum(int n) {
  std::vector<float> x = record(n);
  FAST(x.data(), n);
  return x;
}

// The work buffer and its source in one aligned block, the source half a
// page off the buffer's page offset: the copy that restores the input each
// iteration then costs the same for everybody and stays small.
struct Buffers {
  int n;
  float* block;
  float* b;
  float* src;
  Buffers(int len, const std::vector<float>& x) : n(len) {
    int gap = ((n + 2 + 1023) / 1024) * 1024 + 512;
    block = fftwf_alloc_real(gap + n + 2);
    b = block;
    src = block + gap;
    std::memcpy(src, x.data(), (n + 2) * sizeof(float));
    refill();
  }
  ~Buffers() { fftwf_free(block); }
  void refill() { std::memcpy(b, src, (n + 2) * sizeof(float)); }
};

template <void (*F)(float*, int), bool Inverse>
void BM_Ours(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  Buffers buf(n, Inverse ? spectrum(n) : record(n));
  for (auto _ : st) {
    buf.refill();
    F(buf.b, n);
    benchmark::DoNotOptimize(buf.b);
    benchmark::ClobberMemory();
  }
}

// FAST / FSST held to the portable path.
template <void (*F)(float*, int), bool Inverse>
void BM_Portable(benchmark::State& st) {
  bool was = fft_portable(true);
  BM_Ours<F, Inverse>(st);
  fft_portable(was);
}

template <bool Inverse>
void BM_Fftw(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  Buffers buf(n, Inverse ? spectrum(n) : record(n));
  float* b = buf.b;
  fftwf_complex* c = reinterpret_cast<fftwf_complex*>(b);
  fftwf_plan pl = Inverse ? fftwf_plan_dft_c2r_1d(n, c, b, FFTW_MEASURE)
                          : fftwf_plan_dft_r2c_1d(n, b, c, FFTW_MEASURE);
  float scale = 1.0f / static_cast<float>(n);
  for (auto _ : st) {
    buf.refill();
    fftwf_execute(pl);
    if (Inverse)
      for (int i = 0; i < n; ++i) b[i] *= scale;
    benchmark::DoNotOptimize(b);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(pl);
}

void lengths(benchmark::internal::Benchmark* b) {
  for (int n = 64; n <= 16384; n *= 2) b->Arg(n);
  b->MinWarmUpTime(0.02);  // the first benchmark of a run would otherwise start on a cold core
  // the fastest repetition is the least disturbed one on a shared machine
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

BENCHMARK_TEMPLATE(BM_Ours, FAST, false)->Name("FAST")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Fftw, false)->Name("fftw_r2c")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Ours, FSST, true)->Name("FSST")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Fftw, true)->Name("fftw_c2r")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Portable, FAST, false)->Name("FAST_portable")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Portable, FSST, true)->Name("FSST_portable")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Ours, fast_passes, false)->Name("fast_passes")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Ours, fsst_passes, true)->Name("fsst_passes")->Apply(lengths);

// Keeps the console report and remembers each benchmark's time per n.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      std::string name = r.run_name.function_name;
      int n = std::stoi(r.run_name.args);
      auto& slot = t[name][n];
      if (median || slot.second == false) slot = {r.GetAdjustedRealTime(), median};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%7s %10s %10s %7s %10s %10s %7s %9s %9s %9s %9s\n", "n", "FAST ns", "r2c ns", "ratio",
                "FSST ns", "c2r ns", "ratio", "port./F", "port./I", "passes/F", "passes/I");
    for (auto& [n, fast] : t["FAST"]) {
      double r2c = t["fftw_r2c"][n].first, fsst = t["FSST"][n].first, c2r = t["fftw_c2r"][n].first;
      std::printf("%7d %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f %9.2f %9.2f %9.2f %9.2f\n", n, fast.first,
                  r2c, fast.first / r2c, fsst, c2r, fsst / c2r, t["FAST_portable"][n].first / r2c,
                  t["FSST_portable"][n].first / c2r, t["fast_passes"][n].first / r2c,
                  t["fsst_passes"][n].first / c2r);
    }
  }

 private:
  std::map<std::string, std::map<int, std::pair<double, bool>>> t;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  benchmark::Shutdown();
  return 0;
}
