// FAST / FSST against the single-precision real transforms of FFTW on the
// same data, n = 64 .. 16384. Both work in place on n + 2 floats (the packed
// layout of FAST is FFTW's in-place half-complex array). After the run a
// summary gives, per n, our time over FFTW's.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dsp/fft.h"

namespace {

std::vector<float> record(int n) {
  std::mt19937 gen(n);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> x(n + 2, 0.0f);
  for (int i = 0; i < n; ++i) x[i] = u(gen);
  return x;
}

// The forward/inverse pair, timed as one step so that the data stays the
// same from one iteration to the next (in place, FSST undoes FAST).
void BM_Tyrax(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  std::vector<float> b = record(n);
  for (auto _ : st) {
    FAST(b.data(), n);
    FSST(b.data(), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

void BM_Fftw(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  float* b = fftwf_alloc_real(n + 2);
  fftwf_complex* c = reinterpret_cast<fftwf_complex*>(b);
  fftwf_plan fwd = fftwf_plan_dft_r2c_1d(n, b, c, FFTW_MEASURE);
  fftwf_plan inv = fftwf_plan_dft_c2r_1d(n, c, b, FFTW_MEASURE);
  std::vector<float> x = record(n);  // planning wrote into b: fill it afterwards
  std::copy(x.begin(), x.end(), b);
  float scale = 1.0f / static_cast<float>(n);
  for (auto _ : st) {
    fftwf_execute(fwd);
    fftwf_execute(inv);
    // c2r is unscaled; FSST divides by n, so do the same here
    for (int i = 0; i < n; ++i) b[i] *= scale;
    benchmark::DoNotOptimize(b);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(fwd);
  fftwf_destroy_plan(inv);
  fftwf_free(b);
}

void lengths(benchmark::internal::Benchmark* b) {
  for (int n = 64; n <= 16384; n *= 2) b->Arg(n);
}

BENCHMARK(BM_Tyrax)->Apply(lengths);
BENCHMARK(BM_Fftw)->Apply(lengths);

// Keeps the console report and remembers the time per iteration of each run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      std::string name = r.benchmark_name();
      auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      int n = std::stoi(name.substr(slash + 1));
      double t = r.GetAdjustedRealTime();
      (name.rfind("BM_Tyrax", 0) == 0 ? ours : theirs)[n] = t;
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%8s %14s %14s %8s\n", "n", "FAST+FSST ns", "FFTW ns", "ratio");
    for (auto& [n, t] : ours) {
      auto it = theirs.find(n);
      if (it == theirs.end()) continue;
      std::printf("%8d %14.1f %14.1f %8.2f\n", n, t, it->second, t / it->second);
    }
  }

 private:
  std::map<int, double> ours, theirs;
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
