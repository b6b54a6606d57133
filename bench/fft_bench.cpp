// FAST and FSST against the single-precision real transforms of FFTW
// (planned with FFTW_MEASURE, and again with FFTW_PATIENT) on the same data,
// n = 64 .. 2^20. FFTW runs in both its forms: in place on n + 2 floats, as FAST and FSST do (their packed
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
// The floor, in the summary's last lines: the transform needs a
// fixed count of single-precision additions (and subtractions) and of
// multiplications, the same on every code path (each value goes through the
// same operations). Packed 8 to a 256-bit instruction (AVX2) or 16 to a
// 512-bit one (AVX-512), they are the vector add/sub/mul instructions the
// transform needs. How many of those the processor issues per cycle is
// measured here at run time, at both widths, by throughput loops of fourteen
// independent chains: additions alone, multiplications alone, and the two
// mixed one to one (an addition may also run on a multiplier's pipe as a
// fused multiply-add by 1.0, which rounds as the addition does). The floor
// of a path is then the largest of adds / add rate, muls / mul rate and
// (adds + muls) / mixed rate, in cycles; at the clock measured here (a chain
// of dependent integer additions, one a cycle, timed on the thread's CPU
// clock) that is the floor in ns, and FAST's time over it says how far the
// kernels are from the arithmetic they cannot avoid. The rates printed are
// the evidence for the floor on the processor the run is on.
// FFTW's codelets: the SIMD set of its plans (the suffix of the codelet
// names its plan printer shows) is printed with the summary, since a build
// without AVX2 or AVX-512 codelets is a weaker anchor than its name says.
// On a shared machine run it as
//   bench_fft_bench --benchmark_repetitions=25 --benchmark_min_time=0.01
//                   --benchmark_enable_random_interleaving=true
// so that a disturbance hits both sides of a ratio alike.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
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

void lengths_to(benchmark::internal::Benchmark* b, int most) {
  for (int n = 64; n <= most; n *= 2) b->Arg(n);
  b->MinWarmUpTime(0.02);  // the first benchmark of a run would otherwise start on a cold core
  // the fastest repetition is the least disturbed one on a shared machine
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}
void lengths(benchmark::internal::Benchmark* b) { lengths_to(b, 1 << 20); }
// the pass formulation goes to 2^15
void pass_lengths(benchmark::internal::Benchmark* b) { lengths_to(b, 16384); }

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
BENCHMARK_TEMPLATE(BM_Ours, fast_passes, false)->Name("fast_passes")->Apply(pass_lengths);
BENCHMARK_TEMPLATE(BM_Ours, fsst_passes, true)->Name("fsst_passes")->Apply(pass_lengths);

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

// Vector instructions issued per cycle at one width (Zmm: 512 bits, else
// 256): fourteen independent chains of vaddps (Add), vmulps (Mul), or seven
// of each (Mixed), by 1.0 and onto 1.0 so the values stay finite and normal;
// the fastest of a few tries on the thread's CPU clock, over the clock hz.
enum class Mix { Add, Mul, Mixed };

#if defined(__x86_64__)
#define FB_OP(op, w, r) op " %%" w "15, %%" w #r ", %%" w #r "\n\t"
#define FB_SEVEN(op, w, a, b, c, d, e, f, g) \
  FB_OP(op, w, a) FB_OP(op, w, b) FB_OP(op, w, c) FB_OP(op, w, d) FB_OP(op, w, e) FB_OP(op, w, f) FB_OP(op, w, g)
#define FB_CHAINS(opa, opb, w) FB_SEVEN(opa, w, 0, 1, 2, 3, 4, 5, 6) FB_SEVEN(opb, w, 7, 8, 9, 10, 11, 12, 13)
#define FB_LOOP(opa, opb, w)                                                                                   \
  for (long i = 0; i < iters; ++i)                                                                             \
    asm volatile(FB_CHAINS(opa, opb, w) FB_CHAINS(opa, opb, w) FB_CHAINS(opa, opb, w) FB_CHAINS(opa, opb, w) :: \
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",  \
                       "xmm11", "xmm12", "xmm13");
#define FB_INIT(w)                                                                                          \
  asm volatile("vbroadcastss %0, %%" w "15\n\t"                                                             \
               "vmovaps %%" w "15, %%" w "0\n\tvmovaps %%" w "15, %%" w "1\n\tvmovaps %%" w "15, %%" w "2\n\t"  \
               "vmovaps %%" w "15, %%" w "3\n\tvmovaps %%" w "15, %%" w "4\n\tvmovaps %%" w "15, %%" w "5\n\t"  \
               "vmovaps %%" w "15, %%" w "6\n\tvmovaps %%" w "15, %%" w "7\n\tvmovaps %%" w "15, %%" w "8\n\t"  \
               "vmovaps %%" w "15, %%" w "9\n\tvmovaps %%" w "15, %%" w "10\n\tvmovaps %%" w "15, %%" w "11\n\t" \
               "vmovaps %%" w "15, %%" w "12\n\tvmovaps %%" w "15, %%" w "13\n\t"                              \
               :                                                                                            \
               : "m"(one)                                                                                   \
               : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9", "xmm10",       \
                 "xmm11", "xmm12", "xmm13", "xmm15")
#endif

double issue_rate(bool zmm, Mix mix, double hz) {
#if defined(__x86_64__)
  if (zmm ? !fft_has_path(FftPath::avx512) : !fft_has_path(FftPath::avx2)) return 0.0;
  auto cpu_now = [] {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec + 1e-9 * ts.tv_nsec;
  };
  const float one = 1.0f;
  const long iters = 2000000;
  double best = 0.0;
  for (int t = 0; t < 5; ++t) {
    double t0 = cpu_now();
    if (zmm) {
      FB_INIT("zmm");
      if (mix == Mix::Add) FB_LOOP("vaddps", "vaddps", "zmm")
      else if (mix == Mix::Mul) FB_LOOP("vmulps", "vmulps", "zmm")
      else FB_LOOP("vaddps", "vmulps", "zmm")
    } else {
      FB_INIT("ymm");
      if (mix == Mix::Add) FB_LOOP("vaddps", "vaddps", "ymm")
      else if (mix == Mix::Mul) FB_LOOP("vmulps", "vmulps", "ymm")
      else FB_LOOP("vaddps", "vmulps", "ymm")
    }
    double t1 = cpu_now();
    best = std::max(best, 56.0 * iters / ((t1 - t0) * hz));
  }
  asm volatile("vzeroupper");
  return best;
#else
  (void)zmm, (void)mix, (void)hz;
  return 0.0;
#endif
}

// The SIMD sets of the codelets FFTW's plans use at n (MEASURE, in place,
// forward): the suffixes of the codelet names in its printed plan, such as
// "avx" or "sse2"; "none" when it found only scalar ones.
std::string fftw_codelets(int n) {
  std::vector<float> b(n + 2);
  fftwf_plan pl = fftwf_plan_dft_r2c_1d(n, b.data(), reinterpret_cast<fftwf_complex*>(b.data()), FFTW_MEASURE);
  char* text = fftwf_sprint_plan(pl);
  std::string s = text ? text : "";
  std::free(text);
  fftwf_destroy_plan(pl);
  std::vector<std::string> sets;
  for (const char* set : {"sse2", "avx2", "avx512", "avx-128-fma", "avx", "kcvi", "neon", "vsx", "altivec"}) {
    std::string key = std::string("_") + set, found;
    for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + 1)) {
      char next = at + key.size() < s.size() ? s[at + key.size()] : ' ';
      if (std::isalnum(static_cast<unsigned char>(next)) || next == '-' || next == '_') continue;
      found = set;
      break;
    }
    if (!found.empty()) sets.push_back(found);
  }
  std::string out;
  for (const std::string& x : sets) out += (out.empty() ? "" : ", ") + x;
  return out.empty() ? "none" : out;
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
  // floors at 16384.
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
    std::printf("FFTW codelets at 16384: %s\n", fftw_codelets(16384).c_str());
    for (bool zmm : {false, true}) {
      const double ra = issue_rate(zmm, Mix::Add, hz), rm = issue_rate(zmm, Mix::Mul, hz),
                   rx = issue_rate(zmm, Mix::Mixed, hz);
      const int lanes = zmm ? 16 : 8;
      const char* width = zmm ? "zmm" : "ymm";
      if (ra <= 0.0) {
        std::printf("%s: not on this processor\n", width);
        continue;
      }
      std::printf("%s per cycle (measured): %.2f adds, %.2f muls, %.2f adds and muls mixed 1:1\n", width, ra, rm,
                  rx);
      for (bool inverse : {false, true}) {
        OpCount c = transform_ops(16384, inverse);
        const char* name = inverse ? "FSST" : "FAST";
        const double a = c.adds / lanes, m = c.muls / lanes;
        const double cycles = std::max({a / ra, m / rm, (a + m) / rx});
        const double ns = cycles / hz * 1e9;
        const std::string path = std::string(name) + (zmm ? "" : "_avx2");
        std::printf("%s floor at 16384: %.0f adds + %.0f muls = %.0f + %.0f %s instructions, %.0f cycles = %.1f ns; "
                    "%s %.1f ns = %.0f cycles = %.2fx the floor\n",
                    name, c.adds, c.muls, a, m, width, cycles, ns, path.c_str(), time(path, 16384),
                    time(path, 16384) * 1e-9 * hz, time(path, 16384) / ns);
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
