// FAST and FSST against the single-precision real transforms of FFTW
// (planned with FFTW_MEASURE, and again with FFTW_PATIENT) on the same data,
// n = 64 .. 16384. FFTW runs in both its forms: in place on n + 2 floats, as FAST and FSST do (their packed
// layout is FFTW's in-place half-complex array), and out of place into a
// separate array of n + 2 floats, mostly its faster form. Every side starts
// each iteration by copying the same input into its buffer. FFTW's inverse
// is unscaled, so its timed step includes the division by n that FSST does.
// Times are the thread's CPU time per iteration (a process preempted by the
// other builds of a shared machine is not charged for the wait; both sides
// of a ratio are measured alike). The summary at the end gives, per n and
// direction, our time, the better FFTW form's under each planner (the
// fastest repetition when there are several) and our time over each; then
// our time over the better of all FFTW runs for the AVX2 and portable code
// paths of FAST / FSST (forced) and for the pass formulation.
//
// The compute limit, in the summary's last lines: the transform needs a
// fixed count of single-precision additions (and subtractions) and of
// multiplications, the same on every code path (each value goes through the
// same operations). Packed 8 to a 256-bit instruction (AVX2) or 16 to a
// 512-bit one (AVX-512), they are the vector add/sub/mul instructions the
// transform needs. The processor issues at most two vector additions and two
// vector multiplications per cycle (separate units, at either width), so no
// code path can take fewer than max(adds, muls) / 2 cycles; at the clock
// measured here (a chain of dependent integer additions, one a cycle, timed
// on the thread's CPU clock) that is the limit in ns, and FAST's time over it
// says how far the kernels are from the arithmetic they cannot avoid.
// Processors that run a 512-bit instruction as two 256-bit halves (the
// AVX-512 of this machine's kind does) add no arithmetic rate with it: there
// the AVX2 limit is the floor of both paths, and the AVX-512 one is not
// reached by any code.
// On a shared machine run it as
//   bench_fft_bench --benchmark_repetitions=25 --benchmark_min_time=0.01
//                   --benchmark_enable_random_interleaving=true
// so that a disturbance hits both sides of a ratio alike.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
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

// FAST / FSST held to the AVX2 path (left out where the processor lacks it).
template <void (*F)(float*, int), bool Inverse>
void BM_Avx2(benchmark::State& st) {
  if (!fft_has_path(FftPath::avx2)) {
    st.SkipWithError("no AVX2 on this processor");
    return;
  }
  FftPath was = fft_use_path(FftPath::avx2);
  BM_Ours<F, Inverse>(st);
  fft_use_path(was);
}

// FFTW in place on the buffer, or (OutOfPlace) from the buffer into the
// output array, planned with Flags; the inverse destroys its input, which
// the next refill undoes.
template <bool Inverse, bool OutOfPlace, unsigned Flags = FFTW_MEASURE>
void BM_Fftw(benchmark::State& st) {
  int n = static_cast<int>(st.range(0));
  Buffers buf(n, Inverse ? spectrum(n) : record(n));
  float* b = buf.b;
  float* o = OutOfPlace ? buf.out : b;
  fftwf_plan pl = Inverse ? fftwf_plan_dft_c2r_1d(n, reinterpret_cast<fftwf_complex*>(b), o, Flags)
                          : fftwf_plan_dft_r2c_1d(n, b, reinterpret_cast<fftwf_complex*>(o), Flags);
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
BENCHMARK_TEMPLATE(BM_Fftw, false, false, FFTW_PATIENT)->Name("fftw_r2c_patient")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Fftw, false, true, FFTW_PATIENT)->Name("fftw_r2c_out_patient")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Fftw, true, false, FFTW_PATIENT)->Name("fftw_c2r_patient")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Fftw, true, true, FFTW_PATIENT)->Name("fftw_c2r_out_patient")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Avx2, FAST, false)->Name("FAST_avx2")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Avx2, FSST, true)->Name("FSST_avx2")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Portable, FAST, false)->Name("FAST_portable")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Portable, FSST, true)->Name("FSST_portable")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Ours, fast_passes, false)->Name("fast_passes")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Ours, fsst_passes, true)->Name("fsst_passes")->Apply(lengths);

// The transform's single-precision additions (subtractions included) and
// multiplications at n, counted per value as the kernels compute them (the
// same on every code path): FAST, or (Inverse) FSST.
struct OpCount {
  double adds, muls;
};
OpCount transform_ops(int n, bool inverse) {
  const int N = n / 2;
  int lg = 0;
  while ((1 << lg) < N) ++lg;
  OpCount c{0, 0};
  int L = N;
  if (lg % 2 == 1) {  // radix 2: a + b, a - b, (a - b) W, N/2 times
    c.adds += 6.0 * N / 2;
    c.muls += 4.0 * N / 2;
    L /= 2;
  }
  for (; L >= 8; L /= 4) {  // radix 2^2 with twiddles: 8 complex sums, 3 products, N/4 times
    c.adds += 22.0 * N / 4;
    c.muls += 12.0 * N / 4;
  }
  if (L == 4) c.adds += 16.0 * N / 4;  // last stage, no twiddles
  // split (or join) of bins 1..N/2: sum and difference with the mirrored
  // bin, halved (or, inverse, the scaling of both), a complex product, the
  // two results
  c.adds += 10.0 * (N / 2) + 2;
  c.muls += 8.0 * (N / 2) + (inverse ? 2 : 0);
  return c;
}

// The processor's clock, Hz: a chain of dependent integer additions (one a
// cycle on every x86 of the last twenty years) on the thread's CPU clock,
// the fastest of a few tries.
double measured_clock_hz() {
  auto cpu_now = [] {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + 1e-9 * ts.tv_nsec;
  };
  double best = 0.0;
  for (int t = 0; t < 5; ++t) {
    std::uint64_t x = 0;
    const long iters = 20000000;
    double t0 = cpu_now();
    for (long i = 0; i < iters; ++i) {
#if defined(__x86_64__)
      asm volatile(
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\t"
          "add $1, %0\n\tadd $1, %0\n\tadd $1, %0\n\tadd $1, %0"
          : "+r"(x));
#else
      x += 8;
      benchmark::DoNotOptimize(x);
#endif
    }
    double t1 = cpu_now();
    best = std::max(best, 8.0 * iters / (t1 - t0));
  }
  return best;
}

// Keeps the console report and remembers each benchmark's time per n.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool fastest = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
      if (r.run_type == Run::RT_Aggregate && !fastest) continue;
      std::string name = r.run_name.function_name;
      int n = std::stoi(r.run_name.args);
      auto& slot = t[name][n];
      if (fastest || slot.second == false) slot = {r.GetAdjustedCPUTime(), fastest};
    }
  }
  // Per n and direction: ours, the better FFTW form planned with
  // FFTW_MEASURE and with FFTW_PATIENT (ns), ours over each; then over the
  // best of those four FFTW runs, the AVX2 path's, the portable path's and
  // the passes' times (0 where a benchmark was left out). Then the compute
  // limits at 16384.
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%6s %8s %8s %8s %5s %5s %8s %8s %8s %5s %5s %6s %6s %6s %6s %6s %6s\n", "", "FAST", "r2c M",
                "r2c P", "/M", "/P", "FSST", "c2r M", "c2r P", "/M", "/P", "avx2.F", "avx2.I", "port.F", "port.I",
                "pass.F", "pass.I");
    std::printf("%6s %8s %8s %8s %5s %5s %8s %8s %8s %5s %5s %6s %6s %6s %6s %6s %6s\n", "n", "ns", "ns", "ns",
                "", "", "ns", "ns", "ns", "", "", "ratio", "ratio", "ratio", "ratio", "ratio", "ratio");
    for (auto& [n, fast] : t["FAST"]) {
      double r2c_m = best(time("fftw_r2c", n), time("fftw_r2c_out", n));
      double r2c_p = best(time("fftw_r2c_patient", n), time("fftw_r2c_out_patient", n));
      double c2r_m = best(time("fftw_c2r", n), time("fftw_c2r_out", n));
      double c2r_p = best(time("fftw_c2r_patient", n), time("fftw_c2r_out_patient", n));
      double fwd = best(r2c_m, r2c_p), inv = best(c2r_m, c2r_p), fsst = time("FSST", n);
      std::printf("%6d %8.1f %8.1f %8.1f %5.2f %5.2f %8.1f %8.1f %8.1f %5.2f %5.2f %6.2f %6.2f %6.2f %6.2f %6.2f %6.2f\n",
                  n, fast.first, r2c_m, r2c_p, ratio(fast.first, r2c_m), ratio(fast.first, r2c_p), fsst, c2r_m,
                  c2r_p, ratio(fsst, c2r_m), ratio(fsst, c2r_p), ratio(time("FAST_avx2", n), fwd),
                  ratio(time("FSST_avx2", n), inv), ratio(time("FAST_portable", n), fwd),
                  ratio(time("FSST_portable", n), inv), ratio(time("fast_passes", n), fwd),
                  ratio(time("fsst_passes", n), inv));
    }
    if (t["FAST"].count(16384) == 0) return;
    const double hz = measured_clock_hz();
    std::printf("\nclock %.3f GHz (measured)\n", hz * 1e-9);
    for (bool inverse : {false, true}) {
      OpCount c = transform_ops(16384, inverse);
      const char* name = inverse ? "FSST" : "FAST";
      for (int lanes : {8, 16}) {
        double cycles = std::max(c.adds, c.muls) / lanes / 2.0;
        double ns = cycles / hz * 1e9;
        const char* path = lanes == 8 ? "avx2" : "avx512";
        std::printf("%s compute limit at 16384, %s: %.0f adds + %.0f muls = %.0f + %.0f instructions, "
                    "%.0f cycles = %.1f ns; %s %.1f ns = %.2fx, %s on the %s path %.1f ns = %.2fx\n",
                    lanes == 8 ? "AVX2" : "AVX-512", name, c.adds, c.muls, c.adds / lanes, c.muls / lanes, cycles,
                    ns, name, time(name, 16384), time(name, 16384) / ns, name, path,
                    time(std::string(name) + (lanes == 8 ? "_avx2" : ""), 16384),
                    time(std::string(name) + (lanes == 8 ? "_avx2" : ""), 16384) / ns);
      }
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
  // The faster of two FFTW runs that ran.
  static double best(double a, double b) {
    if (a <= 0.0) return b;
    if (b <= 0.0) return a;
    return std::min(a, b);
  }
  static double ratio(double ours, double theirs) { return theirs > 0.0 ? ours / theirs : 0.0; }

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
