// tyxlive's engine, two channels at 48 kHz, one frame per iteration: the
// windows, transforms, averages (a FIFO of 16), H1, coherence, the impulse
// response and the delay, the third-octave bands and the meters, for FFT
// sizes 2^10 .. 2^17, log mode off and on (/0, /1). Counters:
//   frames_per_s   frames the engine computes in a second of one core
//   core_share     the share of one core the engine takes at its own frame
//                  rate in real time (a hop every half FFT or 1/24 s):
//                  processor time per frame times frames per second
// The goal is 20 frames a second or more at 2^16 with under 15 % of a core.
// On a shared machine run it as
//   bench_live_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
#include <benchmark/benchmark.h>

#include <vector>

#include "tyxlive/engine.h"
#include "tyxlive/generator.h"

namespace {

void BM_Frame(benchmark::State& st) {
  LiveConfig c;
  c.fft = static_cast<int>(st.range(0));
  c.log = st.range(1) != 0;
  c.avg = LiveAvg::kFifo;
  c.avg_n = 16;
  LiveEngine e(c);
  GenConfig g;
  g.period = c.fft;
  Generator gen(g);
  const int hop = live_hop(c.fft, c.rate);
  std::vector<float> a(static_cast<std::size_t>(hop)), b(a.size());
  // Fill the history up to the first frame, untimed.
  std::size_t frames = 0;
  while (frames == 0) {
    gen.fill(b.data(), hop);
    for (int i = 0; i < hop; ++i) a[i] = 0.5f * b[i];
    frames += e.feed(a.data(), b.data(), hop, false, 0).size();
  }
  frames = 0;
  for (auto _ : st) {
    gen.fill(b.data(), hop);
    for (int i = 0; i < hop; ++i) a[i] = 0.5f * b[i];
    auto f = e.feed(a.data(), b.data(), hop, false, 0);
    frames += f.size();
    benchmark::DoNotOptimize(f.data());
  }
  st.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  // Processor seconds per frame times the frames a second of real time.
  st.counters["core_share"] = benchmark::Counter(static_cast<double>(frames) * hop / c.rate,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  st.counters["realtime_fps"] = c.rate / hop;
}

BENCHMARK(BM_Frame)->ArgsProduct({{1 << 10, 1 << 11, 1 << 12, 1 << 13, 1 << 14, 1 << 15, 1 << 16, 1 << 17}, {0, 1}});

}  // namespace

BENCHMARK_MAIN();
