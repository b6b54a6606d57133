// The curve of a spectrum on the log axes of the frequency-response page, in
// process on the vga display of the headless front end, at nfft = 512, 4096
// and 16384, drawn two ways in the same run: point by point through DRAWA
// (each vector's ends logged to clip them, turned back with exp, logged again
// to map them: the drawing as it was, kept here as `pltfast_pointwise`) and by
// PLTFAST as it is (one log per point, through draw_polyline). Both give the
// same pixels.
//   KeyToCurve_*: a whole Freq_rsp pass on the loop, from the command to the
//                 curve: stimulus, acquisition, transforms, the curve, the
//                 division by the stimulus, the busy notice taken away.
//   Curve_*:      the curve of one measured spectrum alone.
// The summary at the end gives per n both times (the fastest repetition when
// there are several) and new over old. On a shared machine run it as
//   bench_plot_bench --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/reset.h"
#include "common/grid.h"
#include "daq/backend.h"
#include "files/setup.h"
#include "gterm/gterm.h"
#include "measure/freq_rsp.h"
#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "pc/session.h"
#include "plot/axes.h"
#include "plot/curves.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

// PLTFAST as it drew before draw_polyline: one DRAWA per bin.
void pltfast_pointwise(const float* z, int n, float dt) {
  int ix0, iy0;
  ALPHCUR(ix0, iy0);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  int i1, i2;
  fastbins(n, dt, xmin, xmax, i1, i2);
  if (i1 <= i2) {
    const float df = grid_from_period(dt, n).df;
    auto mag = [z](int k) { return std::hypot(z[2 * (k - 1)], z[2 * (k - 1) + 1]) + 1.0e-35f; };
    MOVEA(static_cast<float>(i1 - 1) * df, mag(i1));
    for (int k = i1; k <= i2; ++k) DRAWA(static_cast<float>(k - 1) * df, mag(k));
  }
  MOVABS(ix0, iy0);
  ANMODE();
}

using Curve = void (*)(const float*, int, float);

// The simulated loop without its start-up notice.
class QuietLoop : public AcqBackend {
 public:
  void start(std::int16_t& ierr) override { ierr = 0; }
  void play_record(int navg, int iclk, const std::int16_t* out, float* xa, float* xb, int n,
                   std::int16_t& ierr, int iadflag) override {
    simulated_loop().play_record(navg, iclk, out, xa, xb, n, ierr, iadflag);
  }
};

// The program on the vga display, the defaults, the chirp of nfft points and
// the frequency-response page drawn: what MEASURE Freq_rsp finds.
class Page {
 public:
  explicit Page(int nfft) {
    ::setenv("ESI", "vga", 1);
    ::unsetenv("ESI_PS");
    pc::pc_start_with(pc::SessionConfig{});
    reset_program_state();
    reset_acquisition();
    set_acq_backend(&quiet_);
    std::int16_t ierr = 1;
    GETDAT(1, 25, sigbuf.idac2.data(), sigbuf.xa.data(), sigbuf.xb.data(), 512, ierr, 0);
    INITT(0);
    colors.ncolor = 15;
    rdfdef();
    nsgnl.nfft = static_cast<std::int16_t>(nfft);
    tyxdt();
    paxes.flo = nsgnl.df;
    globals.inoise = 1;
    ok = scratch_open(kUnitChirp);
    if (ok) make_chirp(nsgnl.nfft, sigbuf.xchirp, nsgnl.cpeak);
    SETCLR(colors.icolmap(17), 0, colors.icolmap(18));
    TYXAX();
  }
  ~Page() {
    scratch_close_all();
    set_acq_backend(nullptr);
    FINISH(0, 0);
    pc::pc_finish();
  }
  // One Freq_rsp pass as frpass makes it, with the curve drawn by `curve`.
  static void pass(Curve curve) {
    colors.icurve = 1;
    frstim();
    const Sampling s = sampling_now();
    Records r = records_now();
    acquire(s, r.idac.data(), r, static_cast<int>(s.mode));
    frscal(s, r);
    for (int ich = nsgnl.ich1; ich <= nsgnl.ich2; ++ich) {
      GCLR();
      curve(ich == 1 ? sigbuf.xa.data() : sigbuf.xb.data(), nsgnl.nfft, nsgnl.dt);
    }
    frdiv(s, r, true);
    UNWAIT_PLS();
  }
  bool ok = false;

 private:
  QuietLoop quiet_;
};

template <Curve C>
void BM_KeyToCurve(benchmark::State& state) {
  Page page(static_cast<int>(state.range(0)));
  if (!page.ok) state.SkipWithError("no scratch file");
  for (auto _ : state) Page::pass(C);
}

template <Curve C>
void BM_Curve(benchmark::State& state) {
  Page page(static_cast<int>(state.range(0)));
  if (!page.ok) state.SkipWithError("no scratch file");
  Page::pass(PLTFAST);  // a measured spectrum in xa
  for (auto _ : state) C(sigbuf.xa.data(), nsgnl.nfft, nsgnl.dt);
}

void lengths(benchmark::internal::Benchmark* b) {
  for (int n : {512, 4096, 16384}) b->Arg(n);
  b->Unit(benchmark::kMicrosecond);
  b->MinWarmUpTime(0.02);
  // the fastest repetition is the least disturbed one on a shared machine
  b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}
BENCHMARK_TEMPLATE(BM_KeyToCurve, pltfast_pointwise)->Name("KeyToCurve_old")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_KeyToCurve, PLTFAST)->Name("KeyToCurve_new")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Curve, pltfast_pointwise)->Name("Curve_old")->Apply(lengths);
BENCHMARK_TEMPLATE(BM_Curve, PLTFAST)->Name("Curve_new")->Apply(lengths);

// Keeps the console report and remembers each benchmark's time per n.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      bool fastest = r.run_type == Run::RT_Aggregate && r.aggregate_name == "min";
      if (r.run_type == Run::RT_Aggregate && !fastest) continue;
      auto& slot = t[r.run_name.function_name][std::stoi(r.run_name.args)];
      if (fastest || !slot.second) slot = {r.GetAdjustedRealTime(), fastest};
    }
  }
  // Per n: key to curve old, new (µs) and new / old; the same for the curve alone.
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%6s %10s %10s %6s %10s %10s %6s\n", "n", "key old", "key new", "ratio", "curve old",
                "curve new", "ratio");
    for (int n : {512, 4096, 16384}) {
      double ko = time("KeyToCurve_old", n), kn = time("KeyToCurve_new", n);
      double co = time("Curve_old", n), cn = time("Curve_new", n);
      std::printf("%6d %10.1f %10.1f %6.3f %10.1f %10.1f %6.3f\n", n, ko, kn, ko > 0 ? kn / ko : 0.0, co, cn,
                  co > 0 ? cn / co : 0.0);
    }
  }

 private:
  double time(const std::string& name, int n) const {
    auto f = t.find(name);
    if (f == t.end()) return 0.0;
    auto g = f->second.find(n);
    return g == f->second.end() ? 0.0 : g->second.first;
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
