// tyxroom's filter bank on a 5 s response at 48 kHz in third octaves (the 29
// bands the rate allows), side by side in one run:
//   BM_ThirdOctaves/ours    our sections (src/tyxroom/filters.h) over every band
//   BM_ThirdOctaves/scipy   the same sections and the same response through
//                           scipy.signal.sosfilt: timed by bench/room_bench.py,
//                           started once by this program, one repetition of
//                           its own clock per iteration (manual time), the
//                           interpreter's start left out
//   BM_Analyse              the whole analysis: the bands, the decays, the figures
// On a shared machine run it as
//   bench_room_bench --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tyxroom/filters.h"
#include "tyxroom/room.h"

namespace {

constexpr double kRate = 48000, kSeconds = 5;

const WavData& response() {
  static WavData w = [] {
    WavData w;
    w.rate = kRate;
    std::mt19937_64 rng(1);
    std::normal_distribution<double> g;
    std::vector<double> x(static_cast<std::size_t>(kRate * kSeconds));
    for (std::size_t i = 0; i < x.size(); ++i)
      x[i] = g(rng) * std::exp(-3.0 * std::log(10.0) * static_cast<double>(i) / kRate / 1.5) + 1e-4 * g(rng);
    w.channels.push_back(x);
    return w;
  }();
  return w;
}

const std::vector<BandFilter>& bank() {
  static std::vector<BandFilter> b = [] {
    std::vector<BandFilter> b;
    for (const Band& band : band_set(3)) {
      std::string why;
      if (band_fits_rate(band, kRate, why)) b.push_back(design_band(band, kRate));
    }
    return b;
  }();
  return b;
}

void BM_ThirdOctavesOurs(benchmark::State& st) {
  const std::vector<double>& x = response().channels[0];
  for (auto _ : st) {
    for (const BandFilter& f : bank()) {
      std::vector<double> y = x;
      f.run(y);
      benchmark::DoNotOptimize(y.data());
    }
  }
  st.counters["bands"] = static_cast<double>(bank().size());
  st.counters["samples"] = static_cast<double>(x.size());
}
BENCHMARK(BM_ThirdOctavesOurs)->Name("BM_ThirdOctaves/ours")->Unit(benchmark::kMillisecond);

// scipy's times, seconds per pass over every band: the response and the
// sections written for bench/room_bench.py, which prints one time a line.
std::vector<double> scipy_times() {
  static std::vector<double> t = [] {
    std::vector<double> t;
    const std::string dir = "/tmp/tyrax_room_bench_" + std::to_string(::getpid());
    std::system(("mkdir -p " + dir).c_str());
    {
      std::ofstream x(dir + "/x.f64", std::ios::binary);
      const std::vector<double>& v = response().channels[0];
      x.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(double)));
      std::ofstream s(dir + "/sos.txt");
      s.precision(17);
      for (const BandFilter& f : bank()) {
        for (const Biquad& q : f.sections) s << q.b0 << " " << q.b1 << " " << q.b2 << " 1 " << q.a1 << " " << q.a2 << " ";
        s << "\n";
      }
    }
    std::string cmd = "/usr/bin/python3 " TYRAX_SOURCE_DIR "/bench/room_bench.py " + dir + " 40";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
      double v;
      while (std::fscanf(p, "%lf", &v) == 1) t.push_back(v);
      ::pclose(p);
    }
    std::system(("rm -rf " + dir).c_str());
    return t;
  }();
  return t;
}

void BM_ThirdOctavesScipy(benchmark::State& st) {
  const std::vector<double>& t = scipy_times();
  if (t.empty()) {
    st.SkipWithError("no times from bench/room_bench.py (python3-numpy and python3-scipy installed?)");
    return;
  }
  std::size_t k = 0;
  for (auto _ : st) st.SetIterationTime(t[k++ % t.size()]);
  st.counters["runs_timed"] = static_cast<double>(t.size());
}
BENCHMARK(BM_ThirdOctavesScipy)->Name("BM_ThirdOctaves/scipy")->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_Analyse(benchmark::State& st) {
  RoomOptions opt;
  opt.bands = 3;
  for (auto _ : st) {
    RoomResult r;
    std::string why;
    analyse_room(response(), opt, r, why);
    benchmark::DoNotOptimize(r.rows.data());
  }
}
BENCHMARK(BM_Analyse)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
