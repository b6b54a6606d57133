// The graph's own loop delay, measured through a client of its own so that
// the program's ports, connections and process callback are left as they
// are: the probe's output wired to its own input, an impulse every eight
// periods, the arrival found in whole samples. Two arrivals in a row at the
// same place, with no xrun noticed from the first impulse to a few cycles
// after the second, make the measurement; anything else is taken again.
#include "daq/jack_probe.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

constexpr long kSpacing = 8;         // periods from one impulse to the next: more than any loop's lag
constexpr long kGiveUp = 64;         // impulses played before the probe gives up
constexpr unsigned long kQuiet = 4;  // cycles an xrun's notice may come late
constexpr double kWaitSeconds = 2.0; // no cycle for this long: the server is gone

struct Probe {
  jack_port_t *out = nullptr, *in = nullptr;
  // The callback's own.
  long every = 0;          // samples between impulses
  long t = 0;              // samples played since activation
  long prev = -1;          // where the last arrival lay after its impulse
  unsigned xr_seen = 0;    // xruns the callback has taken note of
  unsigned xr_first = 0;   // xruns noticed when the agreeing arrivals began
  jack_nframes_t nf_seen = 0;
  // Shared with the program's thread.
  std::atomic<unsigned> xruns{0};
  std::atomic<unsigned long> cycles{0};
  std::atomic<long> found{-1};         // the arrival two impulses agreed on
  std::atomic<long> found_period{0};   // the period they arrived at
  std::atomic<unsigned> found_xr{0};   // xruns noticed before the first of them
  std::atomic<unsigned long> found_at{0};  // the cycle of the second
  std::atomic<bool> again{false};      // the program's thread wants another pair

  void process(jack_nframes_t nframes) {
    // The buffers are fetched in the order the back end's callback fetches
    // them, output first: on PipeWire's JACK that order decides which cycle's
    // output a loop hands on (fetched the other way round, nothing comes
    // through after the first cycle). The input is read before the output
    // is written: wired to each other, the two ports may share one buffer.
    auto* o_buf = static_cast<float*>(jack_port_get_buffer(out, nframes));
    auto* i_buf = static_cast<const float*>(jack_port_get_buffer(in, nframes));
    unsigned x = xruns.load();
    if (x != xr_seen || nframes != nf_seen || again.exchange(false)) {
      xr_seen = x;
      nf_seen = nframes;
      prev = -1;
      found.store(-1);
    }
    for (jack_nframes_t i = 0; i < nframes; ++i) {
      if (!(std::fabs(i_buf[i]) > 0.25f)) continue;
      long d = (t + static_cast<long>(i)) % every;
      if (d == prev && found.load() < 0) {
        found_period.store(static_cast<long>(nframes));
        found_xr.store(xr_first);
        found_at.store(cycles.load());
        found.store(d);
      } else if (d != prev) {
        prev = d;
        xr_first = xr_seen;
      }
    }
    for (jack_nframes_t i = 0; i < nframes; ++i) o_buf[i] = (t + static_cast<long>(i)) % every == 0 ? 0.5f : 0.0f;
    t += nframes;
    cycles.fetch_add(1);
  }

  static int process_cb(jack_nframes_t nframes, void* arg) {
    static_cast<Probe*>(arg)->process(nframes);
    return 0;
  }
  static int xrun_cb(void* arg) {
    static_cast<Probe*>(arg)->xruns.fetch_add(1);
    return 0;
  }
};

}  // namespace

GraphLoop probe_graph_loop(const std::string& name) {
  GraphLoop g;
  const std::string suffix = "-probe";
  const std::size_t room = static_cast<std::size_t>(jack_client_name_size()) - 1 - suffix.size();
  jack_client_t* c = jack_client_open((name.substr(0, room) + suffix).c_str(), JackNoStartServer, nullptr);
  if (!c) return g;
  g.period = static_cast<long>(jack_get_buffer_size(c));
  Probe p;
  p.every = kSpacing * g.period;
  p.out = jack_port_register(c, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
  p.in = jack_port_register(c, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  if (!p.out || !p.in || jack_set_process_callback(c, Probe::process_cb, &p) != 0) {
    jack_client_close(c);
    return g;
  }
  jack_set_xrun_callback(c, Probe::xrun_cb, &p);
  if (jack_activate(c) != 0) {
    jack_client_close(c);
    return g;
  }
  if (jack_connect(c, jack_port_name(p.out), jack_port_name(p.in)) == 0) {
    using Clock = std::chrono::steady_clock;
    const unsigned long limit = static_cast<unsigned long>(kGiveUp * kSpacing);
    unsigned long last = 0;
    auto moved = Clock::now();
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      unsigned long cyc = p.cycles.load();
      if (cyc != last) {
        last = cyc;
        moved = Clock::now();
      } else if (std::chrono::duration<double>(Clock::now() - moved).count() > kWaitSeconds) {
        break;  // the server stopped calling
      }
      if (cyc > limit) break;
      long d = p.found.load();
      if (d < 0 || cyc < p.found_at.load() + kQuiet) continue;
      if (p.xruns.load() != p.found_xr.load()) {
        p.again.store(true);  // an xrun came near the pair: another pair
        continue;
      }
      jack_recompute_total_latencies(c);
      jack_latency_range_t cap{};
      jack_port_get_latency_range(p.in, JackCaptureLatency, &cap);
      g.period = p.found_period.load();
      g.arrival = d;
      g.reported = static_cast<long>(cap.max);
      g.measured = true;
      break;
    }
  }
  jack_deactivate(c);
  jack_client_close(c);
  return g;
}
