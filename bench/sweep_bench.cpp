// tyxsweep's processing of a 9 s sweep at 48 kHz (20 Hz to 20 kHz after its
// lead-in of 0.9 s, a tail of 0.5 s: a record of 2^19 samples), side by
// side in one run:
//   BM_Deconvolve/ours   the deconvolution with FAST / FSST (src/dsp/deconv.h)
//   BM_Deconvolve/fftw   the same steps with FFTW's single-precision real
//                        transforms (planned once with FFTW_MEASURE, out of
//                        place), the same division, both inverse records
//   BM_Process           the whole processing: the deconvolutions (the
//                        latency's pass, the measurement, the harmonics'
//                        references), the windows, the responses on the
//                        grid, the figures
// Every iteration starts from the same record. On a shared machine run it as
//   bench_sweep_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cmath>
#include <string>
#include <vector>

#include "dsp/deconv.h"
#include "tyxsweep/analysis.h"
#include "tyxsweep/sweep.h"

namespace {

struct Take {
  SweepPlan plan;
  std::vector<float> x, y;
  DeconvBand band;
};

// The sweep and a device's answer to it: a square and cube law, a two-tap
// filter and a little noise.
const Take& take() {
  static Take t = [] {
    Take t;
    std::string why;
    sweep_plan(20, 20000, 9, 0.5, 48000, 1, 5, t.plan, why);
    t.x = sweep_signal(t.plan);
    t.y.assign(t.x.size(), 0.0f);
    unsigned s = 1;
    for (std::size_t j = 0; j < t.x.size(); ++j) {
      double v = t.x[j], prev = j ? t.x[j - 1] : 0.0;
      s = s * 1664525u + 1013904223u;
      t.y[j] = static_cast<float>(0.8 * v + 0.2 * prev + 0.01 * v * v + 0.001 * v * v * v +
                                  1e-4 * (static_cast<double>(s) / 4294967296.0 - 0.5));
    }
    t.band = DeconvBand{48000, 20, 20000, 0};
    return t;
  }();
  return t;
}

void BM_DeconvolveOurs(benchmark::State& st) {
  const Take& t = take();
  for (auto _ : st) {
    Deconvolved d = deconvolve(t.y.data(), t.x.data(), t.plan.nrec, t.band, 1e-9);
    benchmark::DoNotOptimize(d.r.data());
    benchmark::DoNotOptimize(d.above.data());
  }
  st.counters["n"] = t.plan.nrec;
}

void BM_DeconvolveFftw(benchmark::State& st) {
  const Take& t = take();
  const int n = t.plan.nrec;
  float* in = fftwf_alloc_real(n);
  float* out = fftwf_alloc_real(n);
  fftwf_complex* ys = fftwf_alloc_complex(n / 2 + 1);
  fftwf_complex* xs = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan fwd = fftwf_plan_dft_r2c_1d(n, in, ys, FFTW_MEASURE);
  fftwf_plan inv = fftwf_plan_dft_c2r_1d(n, ys, out, FFTW_MEASURE);
  std::vector<float> yspec(n + 2), xspec(n + 2), above(n + 2), r(n), ra(n);
  const double df = t.band.rate / n;
  for (auto _ : st) {
    // The two forward transforms; FFTW's half-complex output is FAST's packed layout.
    std::copy(t.y.begin(), t.y.end(), in);
    fftwf_execute_dft_r2c(fwd, in, ys);
    std::copy(t.x.begin(), t.x.end(), in);
    fftwf_execute_dft_r2c(fwd, in, xs);
    const float* yv = reinterpret_cast<const float*>(ys);
    const float* xv = reinterpret_cast<const float*>(xs);
    std::copy(yv, yv + n + 2, yspec.begin());
    std::copy(xv, xv + n + 2, xspec.begin());
    deconv_divide(yspec, xspec, n, t.band, 1e-9);
    for (int k = 0; k <= n / 2; ++k) {
      double keep = 1.0 - deconv_below(t.band, k * df);
      above[2 * k] = static_cast<float>(yspec[2 * k] * keep);
      above[2 * k + 1] = static_cast<float>(yspec[2 * k + 1] * keep);
    }
    // The two inverse transforms, unscaled in FFTW: the 1/n is ours to make.
    for (const auto& [spec, dst] : {std::pair{&yspec, &r}, std::pair{&above, &ra}}) {
      std::copy(spec->begin(), spec->end(), reinterpret_cast<float*>(ys));
      fftwf_execute_dft_c2r(inv, ys, out);
      const float s = 1.0f / n;
      for (int j = 0; j < n; ++j) (*dst)[j] = out[j] * s;
    }
    benchmark::DoNotOptimize(r.data());
    benchmark::DoNotOptimize(ra.data());
  }
  st.counters["n"] = n;
  fftwf_destroy_plan(fwd);
  fftwf_destroy_plan(inv);
  fftwf_free(in);
  fftwf_free(out);
  fftwf_free(ys);
  fftwf_free(xs);
}

void BM_Process(benchmark::State& st) {
  const Take& t = take();
  for (auto _ : st) {
    SweepResult r = sweep_analyse(t.plan, t.y, t.x);
    benchmark::DoNotOptimize(r.rows.data());
  }
}

}  // namespace

BENCHMARK(BM_DeconvolveOurs)->Name("BM_Deconvolve/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeconvolveFftw)->Name("BM_Deconvolve/fftw")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Process)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
