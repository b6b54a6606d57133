// One record through the JACK back end against a dummy server the benchmark
// starts itself (the loopback inside the server), at the server's own rate
// and resampled from 48 kHz. A record may take at most the time of the
// signal a device would need: (navg + 1) periods (one of settling) and the
// round trip, 25 % + 0.3 s more. `best` and `worst` are the measured times
// over that signal time: an xrun (the machine busy) costs a retake and shows
// in `worst` only, so the bound is held against the best of the runs.
// `best_rec` is the best time over the time of navg + 1 records: the loop in
// the graph has no device in it and does not settle (resampled, the way
// back's filter runs in and out on the played stream), so it can come below
// 1; what is left is the round trip, the wait for the first cycle and the
// back end's own work.
// A single take (tyxsweep's), of 2^12 to 2^20 samples at the server's rate
// and resampled: `wall` its best time over the signal's, `over_ms` what it
// took beyond the signal, `frames_over` the same on the server's frame
// clock (an xrun retakes the whole take and shows in the other run only).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "../tests/jack_server.h"
#include "daq/backend.h"
#ifdef TYRAX_HAVE_JACK
#include "daq/jack.h"

namespace {

struct Bench {
  explicit Bench(int rate) : srv(rate, 256, "", support::JackServer::Load::quiet) {
    if (!srv.ok()) return;
    ::setenv("JACK_DEFAULT_SERVER", srv.name().c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    ::setenv("TYRAX_JACK_OUT", "", 1);
    ::setenv("TYRAX_JACK_IN_A", "tyrax:out", 1);
    ::setenv("TYRAX_JACK_IN_B", "tyrax:out", 1);
    be = make_jack_backend();
  }
  support::JackServer srv;
  std::unique_ptr<AcqBackend> be;
};

// Arguments: server rate, nfft, navg. The program's clock is 50 kHz (iclk 20).
void BM_JackRecord(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0)), n = static_cast<int>(state.range(1)),
            navg = static_cast<int>(state.range(2));
  Bench b(rate);
  if (!b.be) {
    state.SkipWithError("jackd did not start");
    return;
  }
  std::vector<std::int16_t> out(n);
  for (int i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>((i * 7919) % 65535 - 32767);
  std::vector<float> xa(n + 2), xb(n + 2);
  const double signal = ((navg + 1) * n) / 50000.0 + 2 * 256.0 / rate;
  double worst = 0, best = 1e9;
  for (auto _ : state) {
    std::int16_t ierr = 1;
    auto t0 = std::chrono::steady_clock::now();
    b.be->play_record(navg, 20, out.data(), xa.data(), n < 16384 ? xb.data() : nullptr, n, ierr, n < 16384 ? 3 : 1);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    worst = std::max(worst, t);
    best = std::min(best, t);
    if (ierr != 0) state.SkipWithError("the record failed");
  }
  state.counters["signal_s"] = signal;
  state.counters["best_rec"] = best / ((navg + 1) * n / 50000.0);
  state.counters["best"] = best / signal;
  state.counters["worst"] = worst / signal;
  if (best > signal * 1.25 + 0.3) state.SkipWithError("slower than the signal allows");
}

BENCHMARK(BM_JackRecord)
    ->ArgsProduct({{50000, 48000}, {64, 512, 1024, 16384}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The same record as a caller makes it that does its own work between
// measurements (a redraw): each one started at another point of the
// server's cycle, a fraction (i/9) of a period after the last ended, so
// that the wait for the next cycle is seen at every phase; `mean_rec` and
// `best_rec` over the records' time alone. Arguments: server rate.
void BM_JackRecordSpaced(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0)), n = 512, navg = 1;
  Bench b(rate);
  if (!b.be) {
    state.SkipWithError("jackd did not start");
    return;
  }
  std::vector<std::int16_t> out(n);
  for (int i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>((i * 7919) % 65535 - 32767);
  std::vector<float> xa(n + 2), xb(n + 2);
  const double records = (navg + 1) * n / 50000.0, period = 256.0 / rate;
  double best = 1e9, sum = 0;
  int i = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::duration<double>(period * (i++ % 9) / 9.0));
    std::int16_t ierr = 1;
    auto t0 = std::chrono::steady_clock::now();
    b.be->play_record(navg, 20, out.data(), xa.data(), xb.data(), n, ierr, 3);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(t);
    best = std::min(best, t);
    sum += t;
    if (ierr != 0) state.SkipWithError("the record failed");
  }
  state.counters["best_rec"] = best / records;
  state.counters["mean_rec"] = sum / i / records;
}

BENCHMARK(BM_JackRecordSpaced)->Arg(50000)->Arg(48000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(18);

// Arguments: server rate, log2 of n, the take's rate.
void BM_JackOnce(benchmark::State& state) {
  const int fs = static_cast<int>(state.range(0)), n = 1 << state.range(1);
  const double rate = static_cast<double>(state.range(2));
  Bench b(fs);
  if (!b.be) {
    state.SkipWithError("jackd did not start");
    return;
  }
  std::vector<float> out(n), xa(n), xb(n);
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(5.0 * std::sin(0.01 * i) * std::sin(1e-5 * i));
  const double signal = n / rate;
  double best = 1e9;
  long frames = 0;
  for (auto _ : state) {
    std::int16_t ierr = 1;
    auto t0 = std::chrono::steady_clock::now();
    b.be->play_record_once(out.data(), n, rate, xa.data(), xb.data(), ierr);
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (t < best) best = t, frames = once_take_frames(*b.be);
    if (ierr != 0) state.SkipWithError(b.be->once_error().c_str());
  }
  state.counters["signal_s"] = signal;
  state.counters["wall"] = best / signal;
  state.counters["over_ms"] = (best - signal) * 1e3;
  state.counters["frames_over"] = static_cast<double>(frames) - static_cast<double>(n) * fs / rate;
  if (best > signal + 0.3) state.SkipWithError("longer than the signal and 0.3 s");
}

BENCHMARK(BM_JackOnce)
    ->ArgsProduct({{48000}, {12, 16, 20}, {48000, 44100}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
#endif

BENCHMARK_MAIN();
