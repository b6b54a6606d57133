// FAST and FSST against the single-precision real transforms of FFTW
// (planned with FFTW_MEASURE) on the same data, n = 64 .. 16384. FFTW runs in
// both its forms: in place on n + 2 floats, as FAST and FSST do (their packed
// layout is FFTW's in-place half-complex array), and out of place into a
// separate array of n + 2 floats, mostly its faster form. Every side starts
// each iteration by copying the same input into its buffer. FFTW's inverse
// is unscaled, so its timed step includes the division by n that FSST does.
// The summary at the end gives, per n and direction, the times of ours and
// of both FFTW forms (the fastest repetition when there are several) and
// our time over the better FFTW form's; also that ratio for the portable
// code path of FAST / FSST and for the pass formulation.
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

// The work buffer, its source and an output array for the out-of-place
// transforms in one aligned block, the source half a page and the output a
// quarter page off the buffer's page offset: the copy that restores the input
// each iteration then costs the same for everybody and stays small, and no
// two arrays compete for the same cache sets.
struct Buffers {
  int n;
  float* block;
  float* b;
  float* src;
  float* out;
  Buffers(int len, const std::vector<float>& x) : n(len) {
    int gap = ((n + 2 + 1023) / 1024) * 1024 + 512;
    block = fftwf_alloc_real(2 * gap + 256 + n + 2);
    b = block;
    src = block + gap;
    out = block + 2 * gap + 256;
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

// FFTW in place on the buffer, or (OutOfPlace) from the buffer into the
// output array; the inverse destroys its input, which the next refill undoes.
template <bool Inverse, bool OutOfPlace>
void BM_Fftw(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  Buffers buf(n, Inverse ? spectrum(n) : record(n));
  float* b = buf.b;
  float* o = OutOfPlace ? buf.out : b;
  fftwf_plan pl = Inverse ? fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(b), o, FFTW_MEASURE)
                          : fftwf_plan_dft_r2c_1d(n, b, reinterpret_cast<fftwf_complex*>(o), FFTW_MEASURE);
  float scale = 1.0f / static_cast<float>(n);
  for (auto _ : st) {
    buf.refill();
    fftwf_execute(pl);
    if (Inverse)
      for (int i = 0; i < n; ++i) o[i] *= scale;
    benchmark::DoNotOptimize(o);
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
BENCHMARK_TEMPLATE(BM_Fftw, false, false)->Name("fftw_r2c")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Fftw, false, true)->Name("fftw_r2c_out")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Ours, FSST, true)->Name("FSST")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Fftw, true, false)->Name("fftw_c2r")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Fftw, true, true)->Name("fftw_c2r_out")->Apply(lengths);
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
      bool fastest = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
      if (r.run_type == Run::RT_Aggregate && !fastest) continue;
      std::string name = r.run_name.function_name;
      int n = std::stoi(r.run_name.args);
      auto& slot = t[name][n];
      if (fastest || slot.second == false) slot = {r.GetAdjustedRealTime(), fastest};
    }
  }
  // Per n: forward and inverse, each as ours, FFTW in place, FFTW out of
  // place (ns), ours over the better FFTW form; then that ratio for the
  // portable path and the passes (0 where a benchmark was left out).
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%6s %9s %9s %9s %6s %9s %9s %9s %6s %7s %7s %7s %7s\n", "", "FAST", "r2c in", "r2c out",
                "ratio", "FSST", "c2r in", "c2r out", "ratio", "port.F", "port.I", "pass.F", "pass.I");
    std::printf("%6s %9s %9s %9s %6s %9s %9s %9s %6s %7s %7s %7s %7s\n", "n", "ns", "ns", "ns", "", "ns", "ns",
                "ns", "", "ratio", "ratio", "ratio", "ratio");
    for (auto& [n, fast] : t["FAST"]) {
      double r2c = time("fftw_r2c", n), r2c_out = time("fftw_r2c_out", n);
      double c2r = time("fftw_c2r", n), c2r_out = time("fftw_c2r_out", n);
      double fwd = best(r2c, r2c_out), inv = best(c2r, c2r_out), fsst = time("FSST", n);
      std::printf("%6d %9.1f %9.1f %9.1f %6.2f %9.1f %9.1f %9.1f %6.2f %7.2f %7.2f %7.2f %7.2f\n", n,
                  fast.first, r2c, r2c_out, fast.first / fwd, fsst, c2r, c2r_out, fsst / inv,
                  time("FAST_portable", n) / fwd, time("FSST_portable", n) / inv, time("fast_passes", n) / fwd,
                  time("fsst_passes", n) / inv);
    }
  }

 private:
  // The time of benchmark name at n, 0 if it did not run.
  double time(const std::string& name, int n) const {
    auto f = t.find(name);
    if (f == t.end()) return 0.0;
    auto g = f->second.find(n);
    return g == f->second.end() ? 0.0 : g->second.first;
  }
  // The faster of two FFTW forms that ran.
  static double best(double a, double b) {
    if (a <= 0.0) return b;
    if (b <= 0.0) return a;
    return std::min(a, b);
  }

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
