// The JACK back end against a real server of the test's own (dummy driver):
// the loopback inside the server's graph reads back exactly the volts played,
// sample for sample, at the server's rate and through the resampler; xruns,
// a server that goes away and no server at all. Plus the arithmetic of
// settling and synchronous averaging on streams built here.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <filesystem>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/program_end.h"
#include "daq/syncavg.h"
#include "dsp/fft.h"
#include "jack_server.h"
#include "pipewire_server.h"
#include "measure/stimulus.h"
#include "pc/keyboard.h"
#include "pc/session.h"
#include "support.h"
#ifdef TYRAX_HAVE_JACK
#include <jack/jack.h>

#include "daq/jack.h"
#include "daq/jack_probe.h"
#include "tyxsweep/run.h"
#endif

namespace {

// The first record starts after the settling, not rounded up to whole
// records; a device gets a record more, a loop in the graph none.
TEST(SyncAverage, SettleStart) {
  struct Case {
    int n;
    double ratio, need;
    int least;
    std::size_t first;
  } cases[] = {
      {64, 1.0, 512, 1, 576},               // nfft 64: a period and a round trip of 256 each, a record
      {64, 1.0, 513, 1, 577},               // one sample more is one sample later, not a record
      {16384, 1.0, 512, 1, 16896},
      {64, 1.0, 0, 1, 64},                  // no latency at all: still the record
      {512, 1.0, 0, 0, 0},                  // the graph's loop at the server's rate: none
      {512, 50.0 / 48.0, 192, 0, 200},      // ... resampled from 48 kHz: the reach, 192 at 48 kHz
      {1024, 50.0 / 48.0, 2304, 1, 3424},   // 2304 samples at 48 kHz are 2400 at 50 kHz
      {1024, 50.0 / 44.1, 100.5, 0, 114},   // 113.95...: a sample part is a whole one
  };
  for (const auto& c : cases)
    EXPECT_EQ(settle_start(c.n, c.ratio, c.need, c.least), c.first) << c.n << " " << c.need;
}

// A stream as a device gives it: `lag` samples before the record arrives,
// then periods that each carry the record plus a disturbance that changes
// sign from one period to the next (so an even number of them averages it out
// exactly), and a different first period (the device not yet settled).
//
//   | lag: 9 9 9 | settle: junk | r+d | r-d | r+d | r-d | ...
TEST(SyncAverage, AlignedPeriodsAverageToTheRecord) {
  const int n = 8, lag = 3, navg = 4;
  const float rec[n] = {1, -2, 3, -4, 0.5f, 0.25f, -0.125f, 7};
  std::vector<float> s(lag, 9.0f);
  for (int i = 0; i < n; ++i) s.push_back(100.0f);  // settling
  for (int j = 0; j < navg; ++j)
    for (int i = 0; i < n; ++i) s.push_back(rec[i] + ((j % 2) ? -0.75f : 0.75f) * (i + 1));
  std::vector<float> out(n, -1.0f);
  sync_average(s.data(), lag + n, n, navg, 2.0, out.data());
  for (int i = 0; i < n; ++i) EXPECT_FLOAT_EQ(out[i], 2.0f * rec[i]) << i;
  // Three periods leave one disturbance over three: (r + d)/3 + 2r/3... = r + d/3.
  sync_average(s.data(), lag + n, n, 3, 1.0, out.data());
  for (int i = 0; i < n; ++i) EXPECT_NEAR(out[i], rec[i] + 0.25f * (i + 1), 1e-6) << i;
  // One sample off and the result is a different record.
  sync_average(s.data(), lag + n + 1, n, 2, 1.0, out.data());
  EXPECT_NE(out[0], rec[0]);
}

// Records spoiled by xruns are left out and later ones taken instead; a
// spoiled interval that only touches a period's edge leaves it good.
//
//   periods of 10 from 10:  0 settle | 1 | 2 | 3 | 4 | 5 | 6 | 7 ...
TEST(SyncAverage, GoodPeriodsSkipSpoiledRecords) {
  using S = std::vector<std::pair<double, double>>;
  using P = std::vector<std::size_t>;
  struct Case {
    S spoiled;
    int limit;
    P starts;
  } cases[] = {
      {{}, 7, {10, 20, 30}},
      {{{25, 31}}, 7, {10, 40, 50}},           // 2 and 3 spoiled
      {{{20, 30}}, 7, {10, 30, 40}},           // exactly period 2
      {{{0, 10}, {55, 56}}, 7, {10, 20, 30}},  // the settling and a later one: nothing asked for
      {{{12, 13}, {44, 70}}, 7, {20, 30, 70}},
      {{{12, 13}, {44, 70}}, 6, {20, 30}},     // not enough within the stream
  };
  for (const auto& c : cases) EXPECT_EQ(good_periods(10, 3, 10, c.limit, c.spoiled), c.starts);
  // From an offset that is no whole number of periods: the stream's own phase.
  EXPECT_EQ(good_periods(7, 2, 10, 5, {{18, 20}}), (std::vector<std::size_t>{7, 27}));
}

#ifdef TYRAX_HAVE_JACK

// Deterministic full-scale noise in DAC counts: every sample different.
std::vector<std::int16_t> noise_counts(int n, std::uint32_t seed) {
  std::vector<std::int16_t> v(n);
  for (int i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    v[i] = static_cast<std::int16_t>(static_cast<int>(seed >> 16) % 65535 - 32767);
  }
  return v;
}

// A headless PC whose keys come from a script, for the polls the back end
// makes while it waits; ended with the scope.
struct KeySession {
  explicit KeySession(const std::string& keys) {
    pc::SessionConfig cfg;
    cfg.script = keys;
    pc::pc_start_with(cfg);
  }
  ~KeySession() { pc::pc_finish(); }
};

// What the back end told the person, in order.
struct Told {
  std::vector<std::string> busy, warn;
  void listen(AcqBackend& be) {
    be.notices.busy = [this](const std::string& w) { busy.push_back(w); };
    be.notices.warn = [this](const std::string& w) { warn.push_back(w); };
  }
};

class JackBackendTest : public ::testing::Test {
 protected:
  // A server at `rate` and a client with the loopback: out feeds nothing
  // outside, both inputs come from our own out (or B from `in_b`).
  void start(int rate, const std::string& in_b = "tyrax:out", int period = 256) {
    srv_ = std::make_unique<support::JackServer>(rate, period);
    ASSERT_TRUE(srv_->ok()) << "jackd did not start:\n" << srv_->log();
    ::setenv("JACK_DEFAULT_SERVER", srv_->name().c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    ::setenv("TYRAX_JACK_OUT", "", 1);
    ::setenv("TYRAX_JACK_IN_A", "tyrax:out", 1);
    ::setenv("TYRAX_JACK_IN_B", in_b.c_str(), 1);
    be_ = make_jack_backend();
  }
  // Records navg x n of noise, A and B; ierr of the measurement. The buffers
  // hold the record, or -99 where nothing was written.
  std::int16_t measure(int n, int navg, std::vector<float>& xa, std::vector<float>& xb) {
    auto out = noise_counts(n, 11);
    xa.assign(n + 2, -99.0f);
    xb.assign(n + 2, -99.0f);
    std::int16_t ierr = 1;
    be_->play_record(navg, 20, out.data(), xa.data(), xb.data(), n, ierr, 3);
    return ierr;
  }
  // Whether xa and xb are the record of measure(n, ...) sample for sample.
  static int misses(int n, const std::vector<float>& xa, const std::vector<float>& xb) {
    auto out = noise_counts(n, 11);
    int bad = 0;
    for (int i = 0; i < n; ++i)
      bad += std::fabs(xa[i] - out[i] * 10.0 / 32767.0) > 1e-5 || std::fabs(xb[i] - out[i] * 10.0 / 32767.0) > 1e-5;
    return bad;
  }
  static bool untouched(const std::vector<float>& x) {
    return std::all_of(x.begin(), x.end(), [](float v) { return v == -99.0f; });
  }
  // The server stopped (SIGSTOP) after `after_ms` and let go again after
  // `for_ms` (never, when 0: the test's end resumes it).
  std::thread freeze(int after_ms, int for_ms) {
    pid_t pid = srv_->pid();
    return std::thread([pid, after_ms, for_ms] {
      std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
      ::kill(pid, SIGSTOP);
      if (!for_ms) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(for_ms));
      ::kill(pid, SIGCONT);
    });
  }
  void TearDown() override {
    if (srv_ && srv_->pid() > 0) ::kill(srv_->pid(), SIGCONT);
    be_.reset();
    srv_.reset();
    for (const char* v : {"JACK_DEFAULT_SERVER", "TYRAX_JACK_OUT", "TYRAX_JACK_IN_A", "TYRAX_JACK_IN_B", "TYRAX_VFS"})
      ::unsetenv(v);
  }
  std::unique_ptr<support::JackServer> srv_;
  std::unique_ptr<AcqBackend> be_;
};

// At the server's own rate every sample comes back exactly where it was
// played, whatever the record length and averaging. (How long a record
// takes against the signal it plays is bench/jack_bench.cpp's to show.)
TEST_F(JackBackendTest, LoopbackIsSampleExact) {
  ASSERT_NO_FATAL_FAILURE(start(50000));
  struct Case {
    int n, navg, iadflag;
    bool with_b;
  } cases[] = {{64, 1, 3, true}, {1024, 3, 4, true}, {4096, 1, 2, true}, {16384, 2, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + " navg " + std::to_string(c.navg));
    auto out = noise_counts(c.n, c.n);
    std::vector<float> xa(c.n + 2, -99.0f), xb(c.n + 2, -99.0f);
    std::int16_t ierr = 1;
    be_->play_record(c.navg, 20, out.data(), xa.data(), c.with_b ? xb.data() : nullptr, c.n, ierr, c.iadflag);
    ASSERT_EQ(ierr, 0);
    int bad_a = 0, bad_b = 0;
    for (int i = 0; i < c.n; ++i) {
      double v = out[i] * 10.0 / 32767.0;
      if (c.iadflag != 2) bad_a += std::fabs(xa[i] - v) > 1e-5;
      if (c.with_b && c.iadflag != 1) bad_b += std::fabs(xb[i] - v) > 1e-5;
    }
    EXPECT_EQ(bad_a, 0);
    EXPECT_EQ(bad_b, 0);
    if (c.iadflag == 2) {
      EXPECT_EQ(xa[0], -99.0f);  // the channel not asked for is left alone
    }
    if (c.iadflag == 1) {
      EXPECT_EQ(xb[0], -99.0f);
    }
    EXPECT_EQ(xa[c.n], -99.0f);                    // nothing written past the record
  }
}

// Channel B from the dummy's capture port (silence, 256 samples of reported
// latency) while A is the loopback: each input is aligned on its own.
TEST_F(JackBackendTest, EachInputHasItsOwnSource) {
  ASSERT_NO_FATAL_FAILURE(start(50000, "system:capture_1"));
  const int n = 512;
  auto out = noise_counts(n, 7);
  std::vector<float> xa(n + 2), xb(n + 2, -99.0f);
  std::int16_t ierr = 1;
  be_->play_record(2, 20, out.data(), xa.data(), xb.data(), n, ierr, 3);
  ASSERT_EQ(ierr, 0);
  for (int i = 0; i < n; ++i) {
    ASSERT_NEAR(xa[i], out[i] * 10.0 / 32767.0, 1e-5) << i;
    ASSERT_EQ(xb[i], 0.0f) << i;
  }
}

// The probe of the graph's own loop on jackd: the loop comes exactly one
// period late with nothing reported, so nothing extra is taken off, at every
// period; with the probe's client closed again and the program's connections
// as they were.
TEST_F(JackBackendTest, ProbeFindsNoExtraDelayOnJackd) {
  for (int period : {64, 256, 1024}) {
    SCOPED_TRACE(period);
    ASSERT_NO_FATAL_FAILURE(start(50000, "tyrax:out", period));
    GraphLoop g = probe_graph_loop("tyrax");
    ASSERT_TRUE(g.measured);
    EXPECT_EQ(g.period, period);
    EXPECT_EQ(g.arrival, period);
    EXPECT_EQ(g.reported, 0);
    EXPECT_EQ(g.extra(), 0);
    jack_client_t* c = jack_client_open("looker", JackNoStartServer, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(jack_port_by_name(c, "tyrax-probe:out"), nullptr);
    const char** fed = jack_port_get_all_connections(c, jack_port_by_name(c, "tyrax:in_b"));
    ASSERT_NE(fed, nullptr);
    EXPECT_STREQ(fed[0], "tyrax:out");
    EXPECT_EQ(fed[1], nullptr);
    jack_free(fed);
    jack_client_close(c);
    TearDown();
  }
}

// A client that listens to tyrax:out and keeps the largest sample it saw.
struct Listener {
  Listener() {
    c = jack_client_open("listener", JackNoStartServer, nullptr);
    if (!c) return;
    in = jack_port_register(c, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(c, cb, this);
    jack_activate(c);
    jack_connect(c, "tyrax:out", "listener:in");
  }
  ~Listener() {
    if (c) jack_client_close(c);
  }
  static int cb(jack_nframes_t nf, void* p) {
    auto* l = static_cast<Listener*>(p);
    auto* x = static_cast<const float*>(jack_port_get_buffer(l->in, nf));
    for (jack_nframes_t i = 0; i < nf; ++i)
      if (std::fabs(x[i]) > l->peak.load()) l->peak.store(std::fabs(x[i]));
    return 0;
  }
  jack_client_t* c = nullptr;
  jack_port_t* in = nullptr;
  std::atomic<float> peak{0};
};

// TYRAX_VFS volts are digital full scale on the way out and on the way in:
// 5 V at 2.5 V full scale is the sample 2.0 on the port and 5 V read back.
// A value that is no positive number ends the start with status 2.
TEST_F(JackBackendTest, FullScaleSetsTheLevels) {
  ::setenv("TYRAX_VFS", "2.5", 1);
  ASSERT_NO_FATAL_FAILURE(start(50000));
  Listener l;
  ASSERT_NE(l.c, nullptr);
  const int n = 256;
  std::vector<std::int16_t> out(n, 16383);  // 16383 * 10/32767 = 4.99985 V
  std::vector<float> xa(n + 2), xb(n + 2);
  std::int16_t ierr = 1;
  be_->play_record(1, 20, out.data(), xa.data(), xb.data(), n, ierr, 3);
  ASSERT_EQ(ierr, 0);
  const double v = 16383 * 10.0 / 32767.0;
  EXPECT_NEAR(l.peak.load(), v / 2.5, 1e-6);
  EXPECT_NEAR(xa[0], v, 1e-5);
  EXPECT_NEAR(xb[n - 1], v, 1e-5);
  be_.reset();
  for (const char* bad : {"0", "-1", "ten", "2V", ""}) {
    ::setenv("TYRAX_VFS", bad, 1);
    SCOPED_TRACE(bad);
    ProgramEnd e = support::expect_end([] { make_jack_backend(); }, 2);
    EXPECT_EQ(e.message, std::string("TYRAX_VFS must be the volts of digital full scale, a number above 0, not ") + bad);
  }
}

// A 48 kHz server under a 50 kHz program clock: both ways through the
// resampler. The chirp's response is flat to 0.1 dB and of zero phase to
// 20 kHz (one sample of timing error would turn 20 kHz by 2.5 rad), and the
// person is told once per clock that the card stops at 24 kHz.
TEST_F(JackBackendTest, ResampledLoopbackIsFlatAndOnTime) {
  ASSERT_NO_FATAL_FAILURE(start(48000));
  EXPECT_EQ(be_->measure_notice(20), " WARNING: the sound card stops at 24.0 kHz. ");
  EXPECT_EQ(be_->measure_notice(20), "");
  EXPECT_EQ(be_->measure_notice(21), "");  // 23.8 kHz: within reach
  for (int n : {1024, 64}) {
    SCOPED_TRACE(n);
    std::vector<float> chirp(n + 2), xa(n + 2), xs(n + 2);
    float peak = 0;
    DFSWEEP(chirp.data(), n, 32767.0f, peak);
    std::vector<std::int16_t> out(n);
    for (int i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(chirp[i] * 0.5f);
    std::int16_t ierr = 1;
    be_->play_record(2, 20, out.data(), xa.data(), nullptr, n, ierr, 1);
    ASSERT_EQ(ierr, 0);
    for (int i = 0; i < n; ++i) xs[i] = out[i] * 10.0f / 32767.0f;
    FAST(xa.data(), n);
    FAST(xs.data(), n);
    double df = 50000.0 / n, worst_db = 0, worst_ph = 0;
    for (int k = 1; k * df <= 20000.0; ++k) {
      std::complex<double> r = std::complex<double>(xa[2 * k], xa[2 * k + 1]) /
                               std::complex<double>(xs[2 * k], xs[2 * k + 1]);
      worst_db = std::max(worst_db, std::fabs(20 * std::log10(std::abs(r))));
      worst_ph = std::max(worst_ph, std::fabs(std::arg(r)));
    }
    EXPECT_LT(worst_db, 0.1);
    EXPECT_LT(worst_ph, 0.05);
  }
}

// Resampled, the first record after the settling is already the steady
// one: a single record reads what the average of six does (the loop is
// the same arithmetic every period once settled; a start of the way out or
// back still in a record shows as a difference far above float rounding),
// for records shorter and longer than the settling.
TEST_F(JackBackendTest, ResampledFirstRecordIsSettled) {
  for (int rate : {48000, 44100}) {
    SCOPED_TRACE(rate);
    ASSERT_NO_FATAL_FAILURE(start(rate));
    for (int n : {512, 64, 1024}) {
      SCOPED_TRACE(n);
      std::vector<float> one, xb, six;
      ASSERT_EQ(measure(n, 1, one, xb), 0);
      ASSERT_EQ(measure(n, 6, six, xb), 0);
      double worst = 0;
      for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(static_cast<double>(one[i]) - six[i]));
      EXPECT_LT(worst, 2e-5);  // volts, of records reaching 10 V
    }
    TearDown();
  }
}

// In the graph's own loop what comes back is what was played, so a
// resampled record waits for no filter reach on the way back: its take
// lasts the cycles a record needs at the server's rate (the record at the
// server's clock and the loop's arrival of one period, rounded up to whole
// periods; a cycle more where the program was slow to stop), not the
// reach's 192 server samples either side more. Read on the server's frame
// clock, not on a watch.
TEST_F(JackBackendTest, ResampledRecordInTheGraphWaitsForNoReach) {
  ASSERT_NO_FATAL_FAILURE(start(48000));
  const long period = 256;
  for (int n : {512, 1024}) {
    SCOPED_TRACE(n);
    std::vector<float> xa, xb;
    ASSERT_EQ(measure(n, 1, xa, xb), 0);
    const long cycles = static_cast<long>(std::ceil((n * 48000.0 / 50000.0 + period) / period));
    EXPECT_LE(record_take_frames(*be_), (cycles + 1) * period);
    EXPECT_GE(record_take_frames(*be_), cycles * period);
  }
}

// A client that plays a constant on its out, mixed into our input A
// beside our own out (the server sums what an input is fed).
struct Constant {
  explicit Constant(float v) : v(v) {
    c = jack_client_open("dc", JackNoStartServer, nullptr);
    if (!c) return;
    out = jack_port_register(c, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(c, cb, this);
    ok = jack_activate(c) == 0 && jack_connect(c, "dc:out", "tyrax:in_a") == 0;
  }
  ~Constant() {
    if (c) jack_client_close(c);
  }
  static int cb(jack_nframes_t nf, void* p) {
    auto* d = static_cast<Constant*>(p);
    auto* y = static_cast<float*>(jack_port_get_buffer(d->out, nf));
    for (jack_nframes_t i = 0; i < nf; ++i) y[i] = d->v;
    return 0;
  }
  float v;
  bool ok = false;
  jack_client_t* c = nullptr;
  jack_port_t* out = nullptr;
};

// An input fed from our out and from another client as well gives more
// than was played, so the way back's reach is recorded for it, not taken
// from the played stream: the single record is the settled one (what the
// average of six reads) and holds the other client's constant, 0.05 of
// full scale, 0.5 V.
TEST_F(JackBackendTest, ResampledInputWithAnotherSourceIsRecordedWhole) {
  ASSERT_NO_FATAL_FAILURE(start(48000));
  Constant dc(0.05f);
  ASSERT_TRUE(dc.ok);
  const int n = 512;
  std::vector<float> one, six, xb;
  ASSERT_EQ(measure(n, 1, one, xb), 0);
  ASSERT_EQ(measure(n, 6, six, xb), 0);
  auto out = noise_counts(n, 11);
  double worst = 0, mean = 0;
  for (int i = 0; i < n; ++i) {
    worst = std::max(worst, std::fabs(static_cast<double>(one[i]) - six[i]));
    mean += (one[i] - out[i] * 10.0 / 32767.0) / n;
  }
  EXPECT_LT(worst, 2e-5);
  EXPECT_NEAR(mean, 0.5, 1e-3);
}

// A device with a memory, as a client of the server: in -> an FIR of
// `taps` decaying taps (gain about 1) -> out.
struct Device {
  explicit Device(int taps) : h(taps), hist(taps, 0.0f) {
    for (int m = 0; m < taps; ++m) h[m] = 0.03f * std::pow(0.97f, static_cast<float>(m));
    c = jack_client_open("device", JackNoStartServer, nullptr);
    if (!c) return;
    in = jack_port_register(c, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    out = jack_port_register(c, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(c, cb, this);
    jack_activate(c);
  }
  ~Device() {
    if (c) jack_client_close(c);
  }
  static int cb(jack_nframes_t nf, void* p) {
    auto* d = static_cast<Device*>(p);
    auto* x = static_cast<const float*>(jack_port_get_buffer(d->in, nf));
    auto* y = static_cast<float*>(jack_port_get_buffer(d->out, nf));
    const std::size_t taps = d->h.size();
    for (jack_nframes_t i = 0; i < nf; ++i) {
      d->at = (d->at + taps - 1) % taps;
      d->hist[d->at] = x[i];
      float acc = 0.0f;
      for (std::size_t m = 0; m < taps; ++m) acc += d->h[m] * d->hist[(d->at + m) % taps];
      y[i] = acc;
    }
    return 0;
  }
  std::vector<float> h, hist;
  std::size_t at = 0;
  jack_client_t* c = nullptr;
  jack_port_t *in = nullptr, *out = nullptr;
};

// Through a device with a memory of 200 samples the first record after the
// settling is the steady one too, at the server's rate and resampled, for
// records longer than the memory: the device's client closes a cycle in the
// graph, which the server breaks with a period's delay it does not report,
// and the settling's server period covers it; then a record for the
// memory (only the loop in the graph, which has no memory, settles for less).
TEST_F(JackBackendTest, DeviceWithMemoryIsSettled) {
  for (int rate : {50000, 48000}) {
    SCOPED_TRACE(rate);
    srv_.reset();
    srv_ = std::make_unique<support::JackServer>(rate, 256);
    ASSERT_TRUE(srv_->ok()) << "jackd did not start:\n" << srv_->log();
    ::setenv("JACK_DEFAULT_SERVER", srv_->name().c_str(), 1);
    ::setenv("JACK_NO_START_SERVER", "1", 1);
    Device dev(200);
    ASSERT_NE(dev.c, nullptr);
    ::setenv("TYRAX_JACK_OUT", "device:in", 1);
    ::setenv("TYRAX_JACK_IN_A", "device:out", 1);
    ::setenv("TYRAX_JACK_IN_B", "device:out", 1);
    be_ = make_jack_backend();
    for (int n : {512, 256}) {
      SCOPED_TRACE(n);
      std::vector<float> one, xb, six;
      ASSERT_EQ(measure(n, 1, one, xb), 0);
      ASSERT_EQ(measure(n, 6, six, xb), 0);
      double worst = 0, size = 0;
      for (int i = 0; i < n; ++i) {
        worst = std::max(worst, std::fabs(static_cast<double>(one[i]) - six[i]));
        size = std::max(size, std::fabs(static_cast<double>(six[i])));
      }
      EXPECT_GT(size, 0.5);  // the device's answer came back
      EXPECT_LT(worst, 2e-5);
    }
    be_.reset();
  }
}

// A client that holds up the server's cycle when asked: the server counts
// an xrun for the graph, as a busy machine would make it. It listens to
// tyrax:out and counts the samples of signal played there (those not 0), so
// that a stall has its place in the stream: once `at` of them were played.
struct Staller {
  explicit Staller(int ms_each) : ms(ms_each) {
    c = jack_client_open("staller", JackNoStartServer, nullptr);
    if (!c) return;
    in = jack_port_register(c, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(c, cb, this);
    jack_set_xrun_callback(c, xcb, this);
    jack_activate(c);
    jack_connect(c, "tyrax:out", "staller:in");
  }
  ~Staller() {
    if (c) jack_client_close(c);
  }
  static int cb(jack_nframes_t nf, void* p) {
    auto* s = static_cast<Staller*>(p);
    auto* x = static_cast<const float*>(jack_port_get_buffer(s->in, nf));
    long m = 0;
    for (jack_nframes_t i = 0; i < nf; ++i) m += x[i] != 0.0f;
    const long played = s->played.fetch_add(m) + m, at = s->at.load();
    const bool once = at > 0 && played >= at && s->at.exchange(0) > 0;
    if (s->every.load() || once) std::this_thread::sleep_for(std::chrono::milliseconds(s->ms));
    return 0;
  }
  static int xcb(void* p) {
    static_cast<Staller*>(p)->xruns.fetch_add(1);
    return 0;
  }
  jack_client_t* c = nullptr;
  jack_port_t* in = nullptr;
  int ms;
  std::atomic<bool> every{false};
  std::atomic<long> at{0}, played{0};
  std::atomic<int> xruns{0};
};

// An xrun in the middle of a record: that record is taken again and the
// average comes back whole. Xruns in every record: ierr 3 after three retakes.
TEST_F(JackBackendTest, XrunRetakesTheRecord) {
  ASSERT_NO_FATAL_FAILURE(start(50000));
  Staller st(40);
  ASSERT_NE(st.c, nullptr);
  const int n = 8192;
  auto out = noise_counts(n, 3);
  std::vector<float> xa(n + 2), xb(n + 2);
  std::int16_t ierr = 1;
  // The loop in the graph needs no settling: the two records in periods 0
  // and 1; the stall a quarter into period 1 spoils the second, and a
  // period 2 is played for it.
  //
  //   | 0 | 1 stall | 2 retake |
  st.at.store(n + n / 4);
  be_->play_record(2, 20, out.data(), xa.data(), xb.data(), n, ierr, 3);
  ASSERT_EQ(ierr, 0) << st.xruns.load() << " xruns";
  EXPECT_GE(st.xruns.load(), 1) << "the stall made no xrun: nothing was tested";
  EXPECT_GT(st.played.load(), 2 * n + n / 2) << "no record was taken again";
  int bad = 0;
  for (int i = 0; i < n; ++i) bad += std::fabs(xa[i] - out[i] * 10.0 / 32767.0) > 1e-5;
  EXPECT_EQ(bad, 0);

  // Xruns in every record: taken again and again, the person told why after
  // a few, until Escape gives up; the buffers keep what they held.
  st.every.store(true);
  Told told;
  told.listen(*be_);
  {
    KeySession keys("<Idle 500><Esc>");  // Escape after some 500 polls: several takes
    std::fill(xa.begin(), xa.end(), -99.0f);
    std::fill(xb.begin(), xb.end(), -99.0f);
    ierr = 1;
    int x0 = st.xruns.load();
    be_->play_record(1, 20, out.data(), xa.data(), xb.data(), 4096, ierr, 3);
    EXPECT_EQ(ierr, kAcqAbandoned) << st.xruns.load() - x0 << " xruns";
  }
  EXPECT_TRUE(untouched(xa) && untouched(xb));
  EXPECT_EQ(std::count(told.busy.begin(), told.busy.end(), "xruns, retaking; Esc stops"), 1);
  EXPECT_TRUE(told.warn.empty());
  // Once the machine is quiet again the next measurement is good.
  st.every.store(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_EQ(measure(1024, 2, xa, xb), kAcqOk);
  EXPECT_EQ(misses(1024, xa, xb), 0);
}

// The server ended while the program runs: the back end says so once and
// leaves the buffers as they were; a server started again under the same
// name is found by the next measurement, which is whole.
TEST_F(JackBackendTest, ServerGoneLeavesTheDataAndIsSoughtAgain) {
  ASSERT_NO_FATAL_FAILURE(start(50000));
  const std::string name = srv_->name();
  Told told;
  told.listen(*be_);
  std::vector<float> xa, xb;
  ASSERT_EQ(measure(1024, 1, xa, xb), kAcqOk);
  srv_.reset();
  EXPECT_EQ(measure(1024, 1, xa, xb), kAcqGone);
  EXPECT_TRUE(untouched(xa) && untouched(xb));
  EXPECT_EQ(told.warn, std::vector<std::string>{" The sound server is gone; the data are kept."});
  // No server at all: the same line again, and no end of the program.
  EXPECT_EQ(measure(1024, 1, xa, xb), kAcqGone);
  EXPECT_EQ(told.warn.size(), 2u);

  srv_ = std::make_unique<support::JackServer>(50000, 256, name);
  ASSERT_TRUE(srv_->ok()) << srv_->log();
  ASSERT_EQ(measure(4096, 2, xa, xb), kAcqOk);
  EXPECT_EQ(misses(4096, xa, xb), 0);
  EXPECT_EQ(told.warn.size(), 2u);
}

// A server that stops for 2 s in the middle of a record (SIGSTOP) and goes
// on: waited for, the person told, and the record comes back whole.
TEST_F(JackBackendTest, FrozenServerIsWaitedFor) {
  ASSERT_NO_FATAL_FAILURE(start(50000));
  Told told;
  told.listen(*be_);
  std::vector<float> xa, xb;
  std::thread t = freeze(300, 2000);
  std::int16_t ierr = measure(8192, 6, xa, xb);
  t.join();
  ASSERT_EQ(ierr, kAcqOk);
  EXPECT_EQ(misses(8192, xa, xb), 0);
  ASSERT_FALSE(told.busy.empty());
  EXPECT_EQ(told.busy[0], "server silent; Esc stops");
  EXPECT_TRUE(told.warn.empty());
}

// A server that stays stopped past the silence limit costs the measurement
// with a line of its own (it may be hung rather than gone): the buffers as
// they were, the person told which it was.
TEST_F(JackBackendTest, ServerSilentPastTheLimitIsSaidSo) {
  ASSERT_NO_FATAL_FAILURE(start(50000));
  Told told;
  told.listen(*be_);
  std::vector<float> xa, xb;
  std::thread t = freeze(300, 0);
  std::int16_t ierr = measure(16384 / 2, 20, xa, xb);
  t.join();
  EXPECT_EQ(ierr, kAcqGone);
  EXPECT_TRUE(untouched(xa) && untouched(xb));
  EXPECT_EQ(told.warn, std::vector<std::string>{" The sound server was silent for 10 s; the data are kept."});
}

// Escape while the server is stopped gives up at once: the buffers as they
// were; once the server goes on, the next measurement is whole.
TEST_F(JackBackendTest, EscapeGivesUpTheWaitForAFrozenServer) {
  ASSERT_NO_FATAL_FAILURE(start(50000));
  std::vector<float> xa, xb;
  std::thread t = freeze(300, 0);
  {
    KeySession keys("<Esc>");
    EXPECT_EQ(measure(16384 / 2, 20, xa, xb), kAcqAbandoned);
  }
  t.join();
  EXPECT_TRUE(untouched(xa) && untouched(xb));
  ::kill(srv_->pid(), SIGCONT);
  ASSERT_EQ(measure(1024, 2, xa, xb), kAcqOk);
  EXPECT_EQ(misses(1024, xa, xb), 0);
}

// A break (Ctrl-C) waiting in the keys is seen while the record is taken,
// not after it: the wait pumps the front end. The take unwinds with the
// buffers untouched, and the next measurement is whole.
TEST_F(JackBackendTest, BreakIsSeenDuringTheRecord) {
  ASSERT_NO_FATAL_FAILURE(start(50000));
  std::vector<float> xa, xb;
  {
    KeySession keys("<C-c>x");
    const unsigned long p0 = pc::pump_count();
    EXPECT_THROW(measure(8192, 20, xa, xb), BreakRestart);
    EXPECT_GT(pc::pump_count(), p0);
    EXPECT_TRUE(pc::key_waiting());  // the key after the break is still there
    EXPECT_EQ(pc::read_whole_key(), 'x');
  }
  EXPECT_TRUE(untouched(xa) && untouched(xb));
  ASSERT_EQ(measure(1024, 2, xa, xb), kAcqOk);
  EXPECT_EQ(misses(1024, xa, xb), 0);
}

// A signal of volts for a single take: noise of the given peak (every
// sample different), or, for a take through the resampler, a sum of sines
// below `fmax` of `rate` that rises and falls over 256 samples: it passes
// the resampler's band untouched, and one sample late it would differ from
// itself by more than half its peak.
std::vector<float> take_signal(int n, double peak, double rate = 0, double fmax = 0) {
  std::vector<float> v(n);
  std::uint32_t seed = 12345u + static_cast<std::uint32_t>(n);
  if (rate == 0) {
    for (int j = 0; j < n; ++j) {
      seed = seed * 1664525u + 1013904223u;
      v[j] = static_cast<float>(peak * ((seed >> 8) / 8388608.0 - 1.0));
    }
    return v;
  }
  const double pi = 3.14159265358979323846;
  const int tones = 7, ramp = 256;
  for (int j = 0; j < n; ++j) {
    double x = 0;
    for (int t = 1; t <= tones; ++t) x += std::sin(2 * pi * fmax * t / tones * j / rate + t * t);
    double w = std::min({1.0, (j + 0.5) / ramp, (n - j - 0.5) / ramp});
    v[j] = static_cast<float>(peak / tones * x * w * w);
  }
  return v;
}

// The largest difference of a recorded take from the signal played.
double worst_miss(const std::vector<float>& played, const std::vector<float>& got) {
  double worst = 0;
  for (std::size_t j = 0; j < played.size(); ++j) worst = std::max(worst, std::fabs(double(got[j]) - played[j]));
  return worst;
}

// Single takes through a loopback made in the graph (both inputs fed from
// tyrax:out, or A only), at a server rate of fs: every sample back where it
// was played, within the float rounding of the full-scale scaling at the
// server's rate, and within 1e-3 of the peak through the resampler both
// ways (there one sample late would miss by half the peak). The server's
// own clock shows that each took its signal and at most 0.3 s more.
struct TakeCase {
  int n;
  double rate;
  bool with_b;
};
void expect_takes(AcqBackend& be, double fs, double peak, const std::vector<TakeCase>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + " at " + std::to_string(c.rate));
    const bool same = c.rate == fs;
    auto out = same ? take_signal(c.n, peak) : take_signal(c.n, peak, c.rate, 0.35 * std::min(c.rate, fs));
    std::vector<float> xa(c.n + 1, -99.0f), xb(c.n + 1, -99.0f);
    std::int16_t ierr = 1;
    be.play_record_once(out.data(), c.n, c.rate, xa.data(), c.with_b ? xb.data() : nullptr, ierr);
    ASSERT_EQ(ierr, kAcqOk) << be.once_error();
    EXPECT_EQ(be.once_error(), "");
    const double bound = same ? peak * 2e-7 : peak * 1e-3;
    EXPECT_LE(worst_miss(out, xa), bound);
    if (c.with_b) {
      EXPECT_LE(worst_miss(out, xb), bound);
    }
    EXPECT_EQ(xa[c.n], -99.0f);  // nothing written past the take
    EXPECT_EQ(xb[c.with_b ? c.n : 0], -99.0f);
    const long frames = once_take_frames(be);
    EXPECT_GT(frames, c.n * fs / c.rate);
    EXPECT_LE(frames, c.n * fs / c.rate + 0.3 * fs) << frames << " frames";
  }
}

// On jackd, with no start(): lengths from 2 to one longer than the rings
// hold (2^18: it streams through them), at the server's rate and at rates
// above and below it; TYRAX_VFS is the full scale.
TEST_F(JackBackendTest, SingleTakeIsTheLoopsAnswer) {
  ::setenv("TYRAX_VFS", "2.5", 1);
  ASSERT_NO_FATAL_FAILURE(start(48000));
  EXPECT_EQ(be_->native_rate(), 48000.0);
  EXPECT_EQ(be_->full_scale(), 2.5);
  expect_takes(*be_, 48000, 2.4,
               {{2, 48000, true}, {4096, 48000, true}, {1 << 18, 48000, false}, {8192, 50000, true},
                {4096, 44100, false}, {1 << 14, 96000, true}});
}

// The same on PipeWire's JACK (its loop in the graph a quantum later than
// jackd's): this test program again, under pw-jack, runs the takes in
// JackOnPipeWire.TakesInTheChild beside busy cores.
TEST(JackOnPipeWire, SingleTakeIsTheLoopsAnswer) {
  support::BusyCores busy(support::BusyCores::last_cores(2));
  support::PipeWireServer pw;
  ASSERT_TRUE(pw.ok()) << "pipewire did not start:\n" << pw.log();
  const std::string log = pw.runtime_dir() + "/child.log";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("XDG_RUNTIME_DIR", pw.runtime_dir().c_str(), 1);
    ::setenv("TYRAX_PW_CHILD", "1", 1);
    ::setenv("PIPEWIRE_QUANTUM", "256/48000", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);  // the JACK client library keeps a few blocks to the end
    if (std::FILE* f = std::freopen(log.c_str(), "w", stdout)) ::dup2(::fileno(f), 2);
    ::execl("/usr/bin/pw-jack", "pw-jack", self.c_str(), "--gtest_filter=JackOnPipeWire.TakesInTheChild",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  int st = 0;
  ASSERT_EQ(::waitpid(pid, &st, 0), pid);
  const std::string said = support::read_text(log);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << said;
  EXPECT_NE(said.find("[       OK ] JackOnPipeWire.TakesInTheChild"), std::string::npos) << said;
  EXPECT_EQ(said.find("SKIPPED"), std::string::npos) << said;
}

TEST(JackOnPipeWire, TakesInTheChild) {
  if (!std::getenv("TYRAX_PW_CHILD")) GTEST_SKIP() << "run under pw-jack by JackOnPipeWire.SingleTakeIsTheLoopsAnswer";
  ::setenv("JACK_NO_START_SERVER", "1", 1);
  ::setenv("TYRAX_JACK_OUT", "", 1);
  ::setenv("TYRAX_JACK_IN_A", "tyrax:out", 1);
  ::setenv("TYRAX_JACK_IN_B", "tyrax:out", 1);
  auto be = make_jack_backend();
  ASSERT_EQ(be->native_rate(), 48000.0);
  expect_takes(*be, 48000, 9.0, {{4096, 48000, true}, {1 << 16, 48000, false}, {4096, 44100, true}, {8192, 50000, false}});
}

// What a single take refuses, with its reason and the buffers left alone:
// a length that is no power of two from 2 to 2^20, a rate out of reach,
// a sample beyond full scale (10 V).
TEST_F(JackBackendTest, SingleTakeRefusesWhatItCannotPlay) {
  ASSERT_NO_FATAL_FAILURE(start(50000));
  struct Case {
    int n;
    double rate;
    float sample;
    const char* why;
  } cases[] = {
      {1000, 50000, 1, "the take's length must be a power of two from 2 to 1048576, not 1000"},
      {1, 50000, 1, "the take's length must be a power of two from 2 to 1048576, not 1"},
      {1 << 21, 50000, 1, "the take's length must be a power of two from 2 to 1048576, not 2097152"},
      {64, 0, 1, "the take's rate must be 1000 to 768000 Hz, not 0"},
      {64, NAN, 1, "the take's rate must be 1000 to 768000 Hz, not nan"},
      {64, 50000, 10.5f, "sample 63 of the take, 10.5 V, is beyond the full scale of 10 V (TYRAX_VFS)"},
      {64, 50000, NAN, "sample 63 of the take, nan V, is beyond the full scale of 10 V (TYRAX_VFS)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<float> out(64, 1.0f), xa(64, -99.0f);
    out[63] = c.sample;
    std::int16_t ierr = 1;
    be_->play_record_once(out.data(), c.n, c.rate, xa.data(), nullptr, ierr);
    EXPECT_EQ(ierr, kAcqFailed);
    EXPECT_EQ(be_->once_error(), c.why);
    EXPECT_TRUE(untouched(xa));
  }
  std::vector<float> out = take_signal(64, 9.0), xa(64);
  std::int16_t ierr = 1;
  be_->play_record_once(out.data(), 64, 50000, xa.data(), nullptr, ierr);
  ASSERT_EQ(ierr, kAcqOk) << be_->once_error();
  EXPECT_LE(worst_miss(out, xa), 9.0 * 2e-7);
}

// An xrun in the middle of a single take: the whole take again, and it
// comes back whole; xruns throughout: retaken, the person told why after a
// few, until Escape. The server gone: kAcqGone and why; started again, the
// next take finds it.
TEST_F(JackBackendTest, SingleTakeRetakesAndSurvivesTheServer) {
  ASSERT_NO_FATAL_FAILURE(start(50000));
  const std::string name = srv_->name();
  auto stall = std::make_unique<Staller>(40);  // gone before its server
  Staller& st = *stall;
  ASSERT_NE(st.c, nullptr);
  const int n = 1 << 15;
  auto out = take_signal(n, 9.0);
  std::vector<float> xa(n, -99.0f), xb(n, -99.0f);
  st.at.store(n / 2);  // the stall half-way through the signal
  std::int16_t ierr = 1;
  be_->play_record_once(out.data(), n, 50000, xa.data(), xb.data(), ierr);
  ASSERT_EQ(ierr, kAcqOk) << be_->once_error() << "; " << st.xruns.load() << " xruns";
  EXPECT_GE(st.xruns.load(), 1) << "the stall made no xrun: nothing was tested";
  EXPECT_GT(st.played.load(), n + n / 4) << "the take was not taken again";
  EXPECT_LE(worst_miss(out, xa), 9.0 * 2e-7);
  EXPECT_LE(worst_miss(out, xb), 9.0 * 2e-7);

  st.every.store(true);
  Told told;
  told.listen(*be_);
  std::fill(xa.begin(), xa.end(), -99.0f);
  {
    KeySession keys("<Idle 500><Esc>");
    ierr = 1;
    be_->play_record_once(out.data(), 4096, 50000, xa.data(), nullptr, ierr);
    EXPECT_EQ(ierr, kAcqAbandoned);
  }
  EXPECT_TRUE(untouched(xa));
  EXPECT_EQ(std::count(told.busy.begin(), told.busy.end(), "xruns, retaking; Esc stops"), 1);
  stall.reset();

  srv_.reset();
  ierr = 1;
  be_->play_record_once(out.data(), 4096, 50000, xa.data(), nullptr, ierr);
  EXPECT_EQ(ierr, kAcqGone);
  EXPECT_EQ(be_->once_error(), "the JACK server is gone");
  EXPECT_TRUE(untouched(xa));
  be_->play_record_once(out.data(), 4096, 50000, xa.data(), nullptr, ierr);
  EXPECT_EQ(ierr, kAcqGone);
  EXPECT_EQ(be_->once_error(), "no JACK server is running");
  EXPECT_EQ(be_->native_rate(), 50000.0);  // the last server's
  srv_ = std::make_unique<support::JackServer>(50000, 256, name);
  ASSERT_TRUE(srv_->ok()) << srv_->log();
  be_->play_record_once(out.data(), 4096, 50000, xa.data(), nullptr, ierr);
  ASSERT_EQ(ierr, kAcqOk) << be_->once_error();
  out.resize(4096);
  EXPECT_LE(worst_miss(out, xa), 9.0 * 2e-7);
}

// A lasting xrun storm under tyxsweep (a client that holds up every cycle):
// the take is retaken for as long as it lasts, and the program says so once,
// on a line of its own, while it waits; once the storm is over the take is
// whole and the files are written.
TEST_F(JackBackendTest, TyxsweepSaysItRetakesUnderAnXrunStorm) {
  ASSERT_NO_FATAL_FAILURE(start(48000));
  Staller st(40);
  ASSERT_NE(st.c, nullptr);
  st.every.store(true);
  std::thread calm([&st] {
    // Long enough to spoil more takes than the notice waits for: a take ends at its first xrun.
    const auto t0 = std::chrono::steady_clock::now();
    while (st.xruns.load() < 40 || std::chrono::steady_clock::now() - t0 < std::chrono::seconds(1))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    st.every.store(false);
  });
  support::ScratchDir dir("tyxsweep_storm");
  dir.enter();
  const char* argv[] = {"tyxsweep", "--seconds", "0.5", "storm"};
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int status = tyxsweep_main(4, argv, be_.get());
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  calm.join();
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(err, "tyxsweep: xruns, retaking; Ctrl-C stops\n") << st.xruns.load() << " xruns";
  EXPECT_NE(out.find("IR peak: 0.000 ms (sample 0)"), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::exists(dir / "storm.frd"));
}

// No server under that name: the program's end with status 1 and what to do,
// and no server is started for it.
TEST(JackNoServer, EndsWithStatusOne) {
  std::string name = "tyxnone" + std::to_string(::getpid());
  ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
  ::setenv("JACK_NO_START_SERVER", "1", 1);
  ProgramEnd e = support::expect_end([] { make_jack_backend(); }, 1);  // a client without a server
  ASSERT_EQ(e.earlier.size(), 1u);
  EXPECT_EQ(e.earlier[0], "TYRAX_ADC=jack: no JACK server (\"" + name + "\") is running.");
  EXPECT_NE(e.message.find("Start a JACK server"), std::string::npos);
  ::unsetenv("JACK_DEFAULT_SERVER");
}

// The tests' servers run on a busy machine: one loop per core beside the
// server, the loops, the server and the test's thread on the same cores;
// the loops end with the server and the thread gets its cores back.
TEST(JackServerLoad, LoopsShareTheServersCores) {
  cpu_set_t before, after;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  std::vector<pid_t> loops;
  {
    support::JackServer srv;
    ASSERT_TRUE(srv.ok()) << srv.log();
    ASSERT_NE(srv.busy(), nullptr);
    const cpu_set_t& cpus = srv.busy()->cpus();
    loops = srv.busy()->loops();
    ASSERT_GE(CPU_COUNT(&cpus), 1);
    EXPECT_EQ(static_cast<int>(loops.size()), CPU_COUNT(&cpus));
    std::vector<pid_t> all = loops;
    all.push_back(srv.pid());
    all.push_back(0);  // this thread
    for (pid_t p : all) {
      cpu_set_t s;
      ASSERT_EQ(::sched_getaffinity(p, sizeof s, &s), 0) << p;
      EXPECT_TRUE(CPU_EQUAL(&s, &cpus)) << p;
    }
    for (pid_t p : loops) EXPECT_EQ(::kill(p, 0), 0) << "loop " << p << " not running";
  }
  for (pid_t p : loops) EXPECT_NE(::kill(p, 0), 0) << "loop " << p << " outlived its server";
  ASSERT_EQ(::sched_getaffinity(0, sizeof after, &after), 0);
  EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

#endif

}  // namespace
