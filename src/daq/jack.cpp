// The JACK back end: the output record played periodically through a JACK
// client, both inputs recorded, settled, aligned by the latency the server
// reports and averaged period by period. When the server runs at another
// rate than the program's clock the streams are resampled with soxr both
// ways (its one-shot conversion keeps time sample-exact).
//
// Threads: the server's process callback only copies between the ports and
// three single-reader single-writer ring buffers and posts a semaphore; the
// program's thread fills and drains the rings and sleeps on that semaphore.
#include "daq/jack.h"

#include <jack/jack.h>
#include <jack/ringbuffer.h>
#include <semaphore.h>
#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <limits>
#include <string>
#include <vector>

#include "common/modes.h"
#include "common/program_end.h"
#include "daq/jack_probe.h"
#include "daq/syncavg.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/system.h"

namespace {

constexpr std::size_t kRingFrames = 1u << 18;  // 5 s at 50 kHz: the program thread may lag that long
constexpr int kRetakes = 3;                    // records taken again after xruns
constexpr int kMarks = 16;                     // xruns noted during one take
constexpr std::size_t kPending = ~std::size_t{0};
constexpr double kGoneSeconds = 10.0;          // no callback for this long: the server is gone
constexpr double kSilentSeconds = 0.1;         // no callback for this long: the server is stalled
constexpr long kSliceMs = 50;                  // the longest sleep between two pumps of the front end
constexpr double kPumpSeconds = 0.02;          // the front end pumped this often while cycles come
constexpr int kNoticeAfter = 3;                // takes spoiled before the person is told why it lasts
constexpr unsigned kQuiet = 2;                 // cycles after a single take for an xrun's late notice
const char* const kGoneLine = " The sound server is gone; the data are kept.";
// A server that stopped calling without a word: it may be hung rather than gone.
const char* const kSilentLine = " The sound server was silent for 10 s; the data are kept.";

using Steady = std::chrono::steady_clock;

enum State : int { kIdle, kArmed, kRunning, kStopping };

std::string env_or(const char* name, const std::string& dflt) { return pc::env(name).value_or(dflt); }

std::vector<std::string> split_commas(const std::string& s) {
  std::vector<std::string> v;
  std::size_t at = 0;
  while (at <= s.size()) {
    std::size_t e = s.find(',', at);
    if (e == std::string::npos) e = s.size();
    std::string item = s.substr(at, e - at);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    if (!item.empty()) v.push_back(item);
    at = e + 1;
  }
  return v;
}

[[noreturn]] void config_error(const std::string& msg) { throw ProgramEnd{pc::utf8_to_cp437(msg), 2}; }

// How far the resampler's filter reaches either side of a sample, in
// samples at rate `at`, for a conversion between rates fi and fo: its
// response falls below float rounding (the sum of what lies beyond is under
// 1e-9) within some 150 samples of the lower rate; 192 are kept.
long resample_reach(double fi, double fo, double at) {
  return static_cast<long>(std::ceil(192.0 * at / std::min(fi, fo)));
}

// How many samples at the program's clock (1e6/iclk Hz) the outgoing
// resampler is run on before a periodic stream's first played sample, so
// that what is played is the steady periodic signal from that sample on: at
// least `need`, and a whole number of the server's samples (rate fs), so
// the played stream keeps its time. 0 when no such run is short enough.
long long stream_lead(int iclk, long long fs, long need) {
  long long a = static_cast<long long>(iclk) * fs, b = 1000000;
  while (b) {
    long long t = a % b;
    a = b;
    b = t;
  }
  const long long q = 1000000 / a;  // program samples that are whole server samples
  const long long lead = (need + q - 1) / q * q;
  return lead <= (1 << 17) ? lead : 0;
}

// Resamples a whole stream from rate fi to fo; the filter's delay is taken
// out, so sample i of the result lies at time i/fo as sample i*fi/fo of the input.
std::vector<float> resample(const std::vector<float>& x, double fi, double fo, std::size_t olen) {
  std::vector<float> y(olen, 0.0f);
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
  std::size_t idone = 0, odone = 0;
  soxr_error_t e = soxr_oneshot(fi, fo, 1, x.data(), x.size(), &idone, y.data(), olen, &odone, nullptr, &q, nullptr);
  if (e) y.clear();
  return y;
}

// The same conversion for a stream that comes in pieces (a take longer than
// the rings): fed as the samples come, its output appended; timed as
// resample()'s, the delay taken out.
class Resampler {
 public:
  Resampler(double fi, double fo) : ratio_(fo / fi) {
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_VHQ, 0);
    soxr_error_t e = nullptr;
    s_ = soxr_create(fi, fo, 1, &e, nullptr, &q, nullptr);
    if (e) s_ = nullptr;
  }
  ~Resampler() {
    if (s_) soxr_delete(s_);
  }
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;
  bool ok() const { return s_ != nullptr; }

  // Feeds len samples and appends what comes out to y.
  bool feed(const float* x, std::size_t len, std::vector<float>& y) {
    while (len > 0) {
      const std::size_t at = y.size(), room = static_cast<std::size_t>(len * ratio_) + 1024;
      y.resize(at + room);
      std::size_t idone = 0, odone = 0;
      soxr_error_t e = soxr_process(s_, x, len, &idone, y.data() + at, room, &odone);
      y.resize(at + odone);
      if (e || (idone == 0 && odone == 0)) return false;
      x += idone;
      len -= idone;
    }
    return true;
  }
  // The end of the stream: the filter's last samples.
  bool flush(std::vector<float>& y) {
    for (;;) {
      const std::size_t at = y.size(), room = 4096;
      y.resize(at + room);
      std::size_t odone = 0;
      soxr_error_t e = soxr_process(s_, nullptr, 0, nullptr, y.data() + at, room, &odone);
      y.resize(at + odone);
      if (e) return false;
      if (odone == 0) return true;
    }
  }

 private:
  double ratio_;
  soxr_t s_ = nullptr;
};

class JackBackend : public AcqBackend {
 public:
  JackBackend() {
    name_ = env_or("TYRAX_JACK_NAME", "tyrax");
    std::string vfs = env_or("TYRAX_VFS", "10");
    char* end = nullptr;
    vfs_ = std::strtod(vfs.c_str(), &end);
    if (vfs.empty() || *end != '\0' || !(vfs_ > 0) || !std::isfinite(vfs_))
      config_error("TYRAX_VFS must be the volts of digital full scale, a number above 0, not " + vfs);

    // The library's own notes on stderr would stand among the program's
    // console lines; what matters it says through its return values.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    jack_status_t status{};
    client_ = jack_client_open(name_.c_str(), JackNoStartServer, &status);
    if (!client_) {
      std::string server = env_or("JACK_DEFAULT_SERVER", "default");
      // The program that is running, as the person would type it under pw-jack.
      const std::string program = program_invocation_short_name;
      throw ProgramEnd{pc::utf8_to_cp437("Start a JACK server first (jackd), run pw-jack " + program +
                                         " on a PipeWire desktop, or choose TYRAX_ADC=loop."),
                       1,
                       {pc::utf8_to_cp437("TYRAX_ADC=jack: no JACK server (\"" + server + "\") is running.")}};
    }
    name_ = jack_get_client_name(client_);
    out_ = jack_port_register(client_, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    in_a_ = jack_port_register(client_, "in_a", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    in_b_ = jack_port_register(client_, "in_b", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (!out_ || !in_a_ || !in_b_) {
      close();
      throw ProgramEnd{"JACK: could not register the ports out, in_a and in_b of " + name_ + ".", 1};
    }
    rb_out_ = jack_ringbuffer_create(kRingFrames * sizeof(float));
    rb_a_ = jack_ringbuffer_create(kRingFrames * sizeof(float));
    rb_b_ = jack_ringbuffer_create(kRingFrames * sizeof(float));
    sem_init(&wake_, 0, 0);
    jack_set_process_callback(client_, process_cb, this);
    jack_set_xrun_callback(client_, xrun_cb, this);
    // jackd says it through either notice; PipeWire's JACK only through the
    // plain one (its connection to the daemon lost), which without it would
    // be seen only at the silence limit.
    jack_on_info_shutdown(client_, shutdown_cb, this);
    jack_on_shutdown(client_, plain_shutdown_cb, this);
    if (jack_activate(client_) != 0) {
      close();
      throw ProgramEnd{"JACK: the client " + name_ + " could not be activated.", 1};
    }
    connect();
  }

  ~JackBackend() override { close(); }

  void start(std::int16_t& ierr) override {
    pc::console_line("Tyrax measures through the JACK client " + name_ + " (TYRAX_ADC=jack).");
    unsigned rate = jack_get_sample_rate(client_);
    char line[160];
    std::snprintf(line, sizeof line, "Server rate %u Hz, period %u samples; full scale %g V (TYRAX_VFS).", rate,
                  static_cast<unsigned>(jack_get_buffer_size(client_)), vfs_);
    pc::console_line(line);
    pc::console_line("Records at another clock than " + std::to_string(rate) + " Hz are resampled.");
    pc::console_line("out -> " + (outs_.empty() ? std::string("(nothing)") : join(outs_)) +
                     "; in_a <- " + (src_a_.empty() ? std::string("(nothing)") : src_a_) +
                     "; in_b <- " + (src_b_.empty() ? std::string("(nothing)") : src_b_));
    // An input fed from nothing records silence: a measurement on it would
    // look like a dead device under test.
    if (src_a_.empty()) pc::console_line("WARNING: channel A is connected to nothing and will read 0 V.");
    if (src_b_.empty()) pc::console_line("WARNING: channel B is connected to nothing and will read 0 V.");
    // The rate warning of the program's first clock, here rather than on the
    // menu bar before the first measurement: the notice's key is taken anyway.
    if (start_iclk > 0)
      if (std::string w = measure_notice(start_iclk); !w.empty()) pc::console_line(w.substr(1, w.size() - 2));
    pc::console_line("Hit any key to continue...");
    pc::read_whole_key();
    ierr = gone_.load() ? 3 : 0;
  }

  std::string measure_notice(int iclk) override {
    double fmax = 0.5e6 / iclk, nyq = 0.5 * jack_get_sample_rate(client_);
    if (fmax <= nyq + 1e-6 || iclk == warned_iclk_) return {};
    warned_iclk_ = iclk;
    char msg[80];
    std::snprintf(msg, sizeof msg, " WARNING: the sound card stops at %.1f kHz. ", nyq / 1000.0);
    return msg;
  }

  // A spoiled take is taken again for as long as it takes; the person is
  // told why after a few, and may give up with Escape whenever the back end
  // is in trouble (retakes, a stalled server). The take goes into scratch
  // records: the caller's buffers get only a whole good one.
  void play_record(int navg, int iclk, const std::int16_t* out, float* xa, float* xb, int n,
                   std::int16_t& ierr, int iadflag) override {
    if (navg < 1) navg = 1;
    const AdMode mode = static_cast<AdMode>(iadflag);
    std::vector<float> sa(n), sb(n);
    troubled_ = false;
    shown_.clear();
    if (!gone_.load()) jack_recompute_total_latencies(client_);
    for (int spoiled = 0;;) {
      Take t = take(navg, iclk, out, sa.data(), sb.data(), n, mode);
      if (t == Take::ok) {
        if (has_a(mode)) std::copy(sa.begin(), sa.end(), xa);
        if (xb && records_b(mode)) std::copy(sb.begin(), sb.end(), xb);
        ierr = kAcqOk;
        return;
      }
      if (t == Take::abandoned) {
        ierr = kAcqAbandoned;
        return;
      }
      if (t == Take::gone) {
        if (notices.warn) notices.warn(silent_ ? kSilentLine : kGoneLine);
        ierr = kAcqGone;
        return;
      }
      troubled_ = true;
      if (++spoiled >= kNoticeAfter) busy("xruns, retaking; Esc stops");
      if (pc::escape_pressed()) {
        ierr = kAcqAbandoned;
        return;
      }
    }
  }

  // The server stopped calling rather than closing on us: its thread may
  // still wake one day and run our callback.
  bool silent() const { return silent_; }
  bool gone() const { return gone_.load(); }

  // One take of a long signal: silence while the back end settles, the
  // signal once, the inputs recorded from the first sample played, the
  // round trip cut off. A take an xrun touched is taken again whole.
  void play_record_once(const float* out, int n, double rate, float* xa, float* xb,
                        std::int16_t& ierr) override {
    once_error_.clear();
    if (n < 2 || n > (1 << 20) || (n & (n - 1)) != 0) {
      ierr = refuse("the take's length must be a power of two from 2 to 1048576, not " + std::to_string(n));
      return;
    }
    if (!(rate >= 1000.0 && rate <= 768000.0)) {
      char msg[96];
      std::snprintf(msg, sizeof msg, "the take's rate must be 1000 to 768000 Hz, not %g", rate);
      ierr = refuse(msg);
      return;
    }
    for (int j = 0; j < n; ++j)
      if (!(std::fabs(out[j]) <= vfs_)) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "sample %d of the take, %g V, is beyond the full scale of %g V (TYRAX_VFS)", j,
                      static_cast<double>(out[j]), vfs_);
        ierr = refuse(msg);
        return;
      }
    std::vector<float> sa(n), sb(xb ? n : 0);
    troubled_ = false;
    shown_.clear();
    if (!gone_.load()) jack_recompute_total_latencies(client_);
    for (int spoiled = 0;;) {
      Take t = take_once(out, n, rate, sa.data(), xb ? sb.data() : nullptr);
      if (t == Take::ok) {
        std::copy(sa.begin(), sa.end(), xa);
        if (xb) std::copy(sb.begin(), sb.end(), xb);
        ierr = kAcqOk;
        return;
      }
      if (t == Take::abandoned) {
        once_error_ = "the take was abandoned (Escape)";
        ierr = kAcqAbandoned;
        return;
      }
      if (t == Take::gone) {
        once_error_ = "the JACK server is gone";
        ierr = kAcqGone;
        return;
      }
      if (t == Take::failed) {
        ierr = refuse(once_error_);
        return;
      }
      troubled_ = true;
      if (++spoiled >= kNoticeAfter) busy("xruns, retaking; Esc stops");
      if (pc::escape_pressed()) {
        once_error_ = "the take was abandoned (Escape)";
        ierr = kAcqAbandoned;
        return;
      }
    }
  }
  std::string once_error() override { return once_error_; }

  // The live stream: the callback runs on with no end to its take, the
  // program a cushion of samples ahead on the way out; both inputs come
  // back together through their rings, so A against B holds whatever
  // happens. An xrun (the server's notice) or a ring that ran dry or over
  // spoils the block in which it is seen; after one, the inputs' delay to
  // the output may have moved.
  bool stream_open(double rate) override {
    stream_error_.clear();
    if (gone_.load()) return stream_refused("the JACK server is gone");
    const double fs = jack_get_sample_rate(client_);
    if (rate != fs) {
      char b[96];
      std::snprintf(b, sizeof b, "the JACK server runs at %g Hz, not %g Hz", fs, rate);
      return stream_refused(b);
    }
    halt();
    jack_ringbuffer_reset(rb_out_);
    jack_ringbuffer_reset(rb_a_);
    jack_ringbuffer_reset(rb_b_);
    while (sem_trywait(&wake_) == 0) {
    }
    const std::size_t endless = std::numeric_limits<std::size_t>::max() / 2;
    out_total_.store(endless);
    in_total_.store(endless);
    for (auto& m : mark_at_) m.store(kPending);
    marks_.store(0);
    stream_marks_ = 0;
    stream_dry_ = false;
    stream_seen_ = faults_.load();
    stream_xruns_ = 0;
    // The cushion: what the program may lag behind the server's cycles
    // before the output runs dry.
    const std::size_t cushion = std::max<std::size_t>(4 * jack_get_buffer_size(client_), 4096);
    std::vector<float> zeros(cushion, 0.0f);
    push(zeros, 0);
    state_.store(kArmed);
    streaming_ = true;
    return true;
  }

  bool stream(const float* out, float* xa, float* xb, int n, StreamState& st) override {
    st.spoiled = false;
    if (!streaming_) return stream_refused("the stream is not open");
    const float to_fs = static_cast<float>(1.0 / vfs_);
    stream_out_.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) stream_out_[i] = out[i] * to_fs;
    stream_a_.assign(static_cast<std::size_t>(n), 0.0f);
    stream_b_.assign(static_cast<std::size_t>(n), 0.0f);
    std::size_t written = push(stream_out_, 0), got = pull(stream_a_, stream_b_, 0);
    const auto t0 = Steady::now();
    while (written < stream_out_.size() || got < stream_a_.size()) {
      timespec ts{};
      clock_gettime(CLOCK_REALTIME, &ts);
      ts.tv_nsec += kSliceMs * 1000000L;
      if (ts.tv_nsec >= 1000000000L) ts.tv_nsec -= 1000000000L, ++ts.tv_sec;
      const bool woke = sem_timedwait(&wake_, &ts) == 0;
      if (gone_.load()) return stream_gone();
      if (!woke && std::chrono::duration<double>(Steady::now() - t0).count() >= kGoneSeconds) {
        silent_ = true;
        gone_.store(true);
        return stream_gone();
      }
      written = push(stream_out_, written);
      got = pull(stream_a_, stream_b_, got);
    }
    const float to_v = static_cast<float>(vfs_);
    for (int i = 0; i < n; ++i) {
      xa[i] = stream_a_[i] * to_v;
      if (xb) xb[i] = stream_b_[i] * to_v;
    }
    // The xruns and the rings' faults seen since the last block.
    const long marks = marks_.load();
    const unsigned faults = faults_.load();
    // A ring that runs dry stays dry for cycles on end: one xrun for each
    // run of blocks that met it.
    const bool dry = faults != stream_seen_;
    if (marks != stream_marks_ || dry) {
      st.spoiled = true;
      stream_xruns_ += (marks - stream_marks_) + (dry && !stream_dry_ ? 1 : 0);
      stream_marks_ = marks;
      stream_seen_ = faults;
    }
    stream_dry_ = dry;
    st.xruns = stream_xruns_;
    return true;
  }

  void stream_close() override {
    if (!streaming_) return;
    halt();
    streaming_ = false;
  }
  std::string stream_error() override { return stream_error_; }
  double native_rate() override { return jack_get_sample_rate(client_); }
  double full_scale() override { return vfs_; }

  // The server's frames from the start of the last good take's first cycle
  // to the end of its last.
  long take_frames() const { return static_cast<long>(last_frame_.load() - first_frame_.load()); }
  // The largest sample of the last good single take's stream as the server
  // was given it, volts.
  double played_peak() const { return played_peak_; }
  // Whether input a or b is fed from nothing (it reads silence).
  bool unconnected(char ch) const { return (ch == 'a' ? src_a_ : src_b_).empty(); }

 private:
  enum class Take { ok, xrun, failed, abandoned, gone };
  enum class Wait { cycle, escape, gone };

  static Take taken(Wait w) { return w == Wait::escape ? Take::abandoned : Take::gone; }

  // The busy notice, each reason once per measurement.
  void busy(const std::string& why) {
    if (why == shown_) return;
    shown_ = why;
    if (notices.busy) notices.busy(why);
  }

  static std::string join(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& p : v) s += (s.empty() ? "" : ",") + p;
    return s;
  }

  // The first port of the given flags, "" when there is none.
  std::string physical(unsigned long flags, int index) {
    const char** ports = jack_get_ports(client_, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags | JackPortIsPhysical);
    std::string p;
    if (ports) {
      for (int i = 0; ports[i]; ++i)
        if (i == index) p = ports[i];
      jack_free(ports);
    }
    return p;
  }

  void connect() {
    std::string full_out = std::string(jack_port_name(out_));
    auto o = pc::env("TYRAX_JACK_OUT");
    outs_ = o ? split_commas(*o) : std::vector<std::string>{};
    if (!o) {
      std::string p = physical(JackPortIsInput, 0);
      if (!p.empty()) outs_.push_back(p);
    }
    for (const auto& p : outs_)
      if (!jack_port_by_name(client_, p.c_str()) || jack_connect(client_, full_out.c_str(), p.c_str()) != 0)
        fail_config("TYRAX_JACK_OUT", p);
    auto pick = [&](const char* var, int index, jack_port_t* port, std::string& src) {
      auto v = pc::env(var);
      src = v ? *v : physical(JackPortIsOutput, index);
      while (!src.empty() && src.back() == ' ') src.pop_back();
      if (src.empty()) return;
      if (!jack_port_by_name(client_, src.c_str()) || jack_connect(client_, src.c_str(), jack_port_name(port)) != 0)
        fail_config(var, src);
    };
    pick("TYRAX_JACK_IN_A", 0, in_a_, src_a_);
    pick("TYRAX_JACK_IN_B", 1, in_b_, src_b_);
    if (feeds_itself(src_a_) || feeds_itself(src_b_)) graph_loop_ = probe_graph_loop(name_);
  }

  // Whether an input has one connection and no more (what feeds it alone).
  bool fed_alone(jack_port_t* in) const {
    const char** c = jack_port_get_all_connections(client_, in);
    const bool one = c && c[0] && !c[1];
    if (c) jack_free(c);
    return one;
  }

  // Whether an input is fed from our own output: a loop inside the graph.
  bool feeds_itself(const std::string& src) {
    jack_port_t* s = src.empty() ? nullptr : jack_port_by_name(client_, src.c_str());
    return s && jack_port_is_mine(client_, s);
  }

  // The graph's own loop as the probe found it at this period (measured
  // again when the server's period has changed since).
  const GraphLoop& graph_loop(long period) {
    if (graph_loop_.period != period) graph_loop_ = probe_graph_loop(name_);
    return graph_loop_;
  }

  // Whether an input's round trip is a measured arrival: the input is fed
  // from our own out, and the probe found the loop's arrival at this period.
  bool lag_measured(const std::string& src, long period) {
    return feeds_itself(src) && graph_loop(period).measured;
  }

  [[noreturn]] void fail_config(const char* var, const std::string& port) {
    close();
    config_error(std::string(var) + ": no port " + port + " to connect on the JACK server");
  }

  // The samples by which an input lags the output: the round trip the server
  // reports, or for a loop made in the graph (our out feeding our own input)
  // the arrival the probe measured: one period on jackd, two on PipeWire's
  // JACK. What the server reports on such an input is no part of that loop:
  // it is the capture latency of our other input passed on through out, as
  // if out carried what the inputs captured. Unmeasured: one period and
  // the reported latency, as the loop was once assumed.
  long lag(jack_port_t* in, const std::string& src) {
    jack_latency_range_t cap{}, play{};
    jack_port_get_latency_range(in, JackCaptureLatency, &cap);
    jack_port_get_latency_range(out_, JackPlaybackLatency, &play);
    long period = jack_get_buffer_size(client_);
    if (feeds_itself(src)) {
      const GraphLoop& g = graph_loop(period);
      return g.measured ? g.arrival : period + cap.max;
    }
    return static_cast<long>(cap.max) + play.max;
  }

  // One take: play the periodic stream, record it, and average navg
  // settled periods that no xrun spoiled. An xrun spoils the periods around
  // it and the device's settling after it; those records are taken again
  // from the stream that goes on playing, three at most. A fault of our own
  // (a ring ran dry or over) shifts the stream: the whole take again.
  Take take(int navg, int iclk, const std::int16_t* out, float* xa, float* xb, int n, AdMode mode) {
    if (gone_.load()) return Take::gone;
    // A take left by a break or Escape may still be stopping: the rings are
    // ours only once the callback is idle.
    halt();
    const double fs = jack_get_sample_rate(client_), fp = 1.0e6 / iclk, ratio = fp / fs;
    const bool same = static_cast<long long>(jack_get_sample_rate(client_)) * iclk == 1000000LL;
    const long period = jack_get_buffer_size(client_);
    const long lag_a = lag(in_a_, src_a_), lag_b = lag(in_b_, src_b_);
    const long lag_max = std::max(lag_a, lag_b);
    // The resampling filter's reach. On the way out the resampler is run on
    // the stream's periodic continuation before its first played sample
    // (`lead` program samples), so the stream is the steady periodic signal
    // from its start; on the way back the first record needs `reach` of
    // settled input before it, and the last as much beyond it. Where no
    // such lead keeps the stream's time, the way out's start costs a reach
    // of settling too.
    const long reach = same ? 0 : resample_reach(fp, fs, fs);
    const long long lead = same ? 0 : stream_lead(iclk, std::llround(fs), resample_reach(fp, fs, fp));
    const bool in_graph = lag_measured(src_a_, period) && lag_measured(src_b_, period);
    // Where each input is fed from our out alone, its arrival measured, what
    // comes back is what was played, sample for sample: the way back's
    // filter is then run in and out on the played stream itself (known
    // before it is played, its run-in computed with the lead), and neither
    // reach is waited for. A device, or anything else mixed into an input,
    // gives samples that are not known beforehand: those are recorded.
    const bool primed = !same && in_graph && lead > 0 && fed_alone(in_a_) && fed_alone(in_b_);
    const long margin = same || primed ? 0 : lead > 0 ? reach : 2 * reach;
    // Settling, in server samples. A device: the round trip, a server
    // period more for what the server may leave out of a reported one, and
    // the resampler's margin; then a record for its own memory (up to a
    // record long). Where every input is our own out through the graph (the
    // arrival the probe measured, nothing between), the records are aligned
    // exactly and nothing in the loop has a memory: the resampler's margin.
    const double settle = static_cast<double>(in_graph ? margin : period + lag_max + margin);
    const std::size_t first = settle_start(n, ratio, settle, in_graph ? 0 : 1);  // program samples
    // What one xrun spoils, in server samples: a few cycles before it (its
    // notice comes late) and the settling after it (a device's record for
    // its memory included).
    // Primed, the records settle for no reach, but the way back's filter
    // still reads a reach either side of each: kept clear of an xrun too.
    const double guard = primed ? reach : 0.0;
    const double before = 4.0 * period + margin + guard, after = 4.0 * period + first / ratio + guard;
    const int per_xrun = static_cast<int>(std::ceil((before + after) * ratio / n)) + 1;
    const int limit = navg + kRetakes * per_xrun;  // periods the stream holds after `first`

    // The stream as played, at the program's clock, and at the server's.
    const double cnt = 10.0 / 32767.0 / vfs_;
    const std::size_t tail = same ? 0 : static_cast<std::size_t>(std::ceil(reach * ratio)) + 1;
    // Stream sample t plays the record's sample (t - first) mod n, so that a
    // period starts at `first`; the resampler's run-in (`pre`) before t = 0.
    const std::size_t np = first + static_cast<std::size_t>(limit) * n + tail;
    const std::size_t pre = static_cast<std::size_t>(lead), shift = n - (pre + first) % n;
    std::vector<float> play(pre + np);
    for (std::size_t i = 0; i < play.size(); ++i) play[i] = static_cast<float>(out[(i + shift) % n] * cnt);
    const std::size_t skip = same ? 0 : static_cast<std::size_t>(std::llround(pre / ratio));  // a whole number
    std::vector<float> run_in;  // primed: the played stream's `skip` server samples before t = 0
    if (!same) {
      play = resample(play, fp, fs, skip + static_cast<std::size_t>(std::llround(np / ratio)));
      if (primed && !play.empty()) run_in.assign(play.begin(), play.begin() + static_cast<std::ptrdiff_t>(skip));
      if (!play.empty()) play.erase(play.begin(), play.begin() + static_cast<std::ptrdiff_t>(skip));
    }
    if (play.empty()) return Take::gone;
    const std::size_t nin = play.size() + lag_max;
    std::vector<float> rec_a(nin), rec_b(nin);

    // The rings are ours while the callback is idle.
    jack_ringbuffer_reset(rb_out_);
    jack_ringbuffer_reset(rb_a_);
    jack_ringbuffer_reset(rb_b_);
    while (sem_trywait(&wake_) == 0) {
    }
    out_total_.store(play.size());
    in_total_.store(nin);
    for (auto& m : mark_at_) m.store(kPending);
    marks_.store(0);
    const unsigned faults0 = faults_.load();
    std::size_t written = push(play, 0), got = 0;
    std::vector<std::pair<double, double>> spoiled;  // program samples
    std::vector<std::size_t> starts;
    std::size_t need = 0;  // input samples the chosen periods need
    int seen = 0;
    state_.store(kArmed);
    // However the take is left (Escape, a break thrown from the pump, the
    // server gone), the callback is told to stop; the next take waits for it.
    struct Stop {
      std::atomic<int>& st;
      ~Stop() {
        if (st.load() != kIdle) st.store(kStopping);
      }
    } stop{state_};
    for (;;) {
      if (Wait w = wait(); w != Wait::cycle) return taken(w);
      written = push(play, written);
      got = pull(rec_a, rec_b, got);
      if (faults_.load() != faults0) break;
      int m = std::min<int>(marks_.load(), kMarks);
      bool pending = false;
      for (; seen < m; ++seen) {
        std::size_t x = mark_at_[seen].load();
        if (x == kPending) {
          pending = true;
          break;
        }
        double t = static_cast<double>(x) - lag_max;  // the output sample it hit
        spoiled.emplace_back((t - before) * ratio, (t + after) * ratio);
      }
      if (pending) continue;
      if (static_cast<int>(spoiled.size()) > kRetakes) break;
      starts = good_periods(first, navg, n, limit, spoiled);
      if (static_cast<int>(starts.size()) < navg) break;
      need = static_cast<std::size_t>(std::ceil((starts.back() + n + (primed ? 0 : tail)) / ratio)) + lag_max;
      if (got >= std::min(need, nin)) break;
    }
    halt();
    if (faults_.load() != faults0) return Take::xrun;
    if (static_cast<int>(spoiled.size()) > kRetakes || static_cast<int>(starts.size()) < navg) return Take::failed;

    // Back to the program's clock, the lag cut off first so that sample 0 is
    // the first sample played.
    // Primed, the played run-in goes before and the played stream after the
    // record (the way back's reach, and a server sample for the rounding):
    // sample 0 played is then sample `pre` of the result.
    auto channel = [&](std::vector<float>& rec, long lagc, float* dst) {
      std::size_t len = std::min(rec.size() - lagc, need - lag_max);
      std::vector<float> s(run_in);
      s.insert(s.end(), rec.begin() + lagc, rec.begin() + lagc + len);
      if (primed) {
        const std::size_t end = std::min(play.size(), len + static_cast<std::size_t>(reach) + 2);
        if (end > len) s.insert(s.end(), play.begin() + static_cast<std::ptrdiff_t>(len), play.begin() + end);
      }
      if (!same) s = resample(s, fs, fp, static_cast<std::size_t>(std::floor(s.size() * ratio)));
      sync_average_at(s.data() + (primed ? pre : 0), starts, n, vfs_, dst);
    };
    if (has_a(mode)) channel(rec_a, lag_a, xa);
    if (xb && records_b(mode)) channel(rec_b, lag_b, xb);
    return Take::ok;
  }

  // Stops the callback without waiting for the server's next cycle: once it
  // is seen outside its cycle with the stop set, every later cycle sees the
  // stop, and the rings are the program's. The callback runs in our own
  // process and never waits inside, so this waits microseconds at most
  // (the server gone or stalled included).
  void halt() {
    if (state_.load() == kIdle) return;
    state_.store(kStopping);
    while (in_cycle_.load()) {
      timespec ts{0, 20000};
      nanosleep(&ts, nullptr);
    }
    state_.store(kIdle);
  }

  std::int16_t refuse(const std::string& why) {
    once_error_ = why;
    return kAcqFailed;
  }

  // One take of play_record_once: the signal (volts) at `rate` after a lead
  // of silence, as long as a record's settling (a server period and the
  // round trip, and the resampler's reach both ways); the inputs recorded
  // until the last sample has come back through the filter. The streams go
  // through the rings a piece at a time, resampled as they go.
  Take take_once(const float* out, int n, double rate, float* xa, float* xb) {
    if (gone_.load()) return Take::gone;
    halt();
    const double fs = jack_get_sample_rate(client_), ratio = rate / fs;
    const bool same = rate == fs;
    const long period = jack_get_buffer_size(client_);
    const long lag_a = lag(in_a_, src_a_), lag_b = lag(in_b_, src_b_), lag_max = std::max(lag_a, lag_b);
    const long reach = same ? 0 : resample_reach(rate, fs, fs);  // server samples
    // In samples at `rate`: the silence before the signal and after it.
    const std::size_t lead = static_cast<std::size_t>(std::ceil((period + lag_max + 2 * reach) * ratio));
    const std::size_t tail = same ? 0 : static_cast<std::size_t>(std::ceil(reach * ratio)) + 1;
    const std::size_t np = lead + n + tail;
    const std::size_t ns = same ? np : static_cast<std::size_t>(std::ceil(np / ratio));  // server samples played
    const std::size_t nin = ns + lag_max;
    const float inv = static_cast<float>(1.0 / vfs_);

    // The stream as played, made ahead of the rings by what they hold.
    std::vector<float> play;
    std::unique_ptr<Resampler> up, back_a, back_b;
    std::size_t fed = 0;  // samples at `rate` given to the outgoing resampler
    if (same) {
      play.assign(ns, 0.0f);
      for (int j = 0; j < n; ++j) play[lead + j] = out[j] * inv;
    } else {
      up = std::make_unique<Resampler>(rate, fs);
      back_a = std::make_unique<Resampler>(fs, rate);
      if (xb) back_b = std::make_unique<Resampler>(fs, rate);
      if (!up->ok() || !back_a->ok() || (xb && !back_b->ok())) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "the resampler cannot convert between %g Hz and the server's %g Hz", rate, fs);
        once_error_ = msg;
        return Take::failed;
      }
      play.reserve(ns + 4096);
    }
    std::vector<float> chunk;
    auto make = [&](std::size_t want) {  // the played stream made up to `want` samples
      while (!same && play.size() < std::min(want, ns) && fed < np) {
        const std::size_t m = std::min<std::size_t>(np - fed, 8192);
        chunk.assign(m, 0.0f);
        for (std::size_t i = 0; i < m; ++i) {
          const std::size_t at = fed + i;
          if (at >= lead && at < lead + n) chunk[i] = out[at - lead] * inv;
        }
        if (!up->feed(chunk.data(), m, play)) return false;
        fed += m;
        if (fed == np && !up->flush(play)) return false;
      }
      if (!same && play.size() >= ns) play.resize(ns);
      if (!same && fed == np && play.size() < ns) play.resize(ns, 0.0f);
      return true;
    };
    std::vector<float> rec_a(nin), rec_b(nin), back_ya, back_yb;
    std::size_t back_fed = 0;  // recorded samples (past the round trip) given to the way back
    auto bring_back = [&](std::size_t got) {  // the way back, as far as both channels have come
      if (same) return true;
      const std::size_t avail = std::min(got > static_cast<std::size_t>(lag_max) ? got - lag_max : 0, ns);
      if (avail <= back_fed) return true;
      const std::size_t m = avail - back_fed;
      bool ok = back_a->feed(rec_a.data() + lag_a + back_fed, m, back_ya);
      if (back_b) ok = ok && back_b->feed(rec_b.data() + lag_b + back_fed, m, back_yb);
      back_fed = avail;
      return ok;
    };

    jack_ringbuffer_reset(rb_out_);
    jack_ringbuffer_reset(rb_a_);
    jack_ringbuffer_reset(rb_b_);
    while (sem_trywait(&wake_) == 0) {
    }
    out_total_.store(ns);
    in_total_.store(nin);
    marks_.store(0);
    const unsigned faults0 = faults_.load();
    if (!make(kRingFrames)) return resampler_failed();
    std::size_t written = push(play, 0), got = 0;
    state_.store(kArmed);
    struct Stop {
      std::atomic<int>& st;
      ~Stop() {
        if (st.load() != kIdle) st.store(kStopping);
      }
    } stop{state_};
    // An xrun's notice may come a few cycles after it: the take ends that
    // many cycles after its last sample came back.
    long after = -1;
    for (;;) {
      if (Wait w = wait(); w != Wait::cycle) return taken(w);
      if (!make(written + jack_ringbuffer_write_space(rb_out_) / sizeof(float))) return resampler_failed();
      written = push(play, written);
      got = pull(rec_a, rec_b, got);
      if (!bring_back(got)) return resampler_failed();
      if (faults_.load() != faults0 || marks_.load() != 0) break;
      if (got >= nin && ++after >= static_cast<long>(kQuiet)) break;
    }
    halt();
    if (faults_.load() != faults0 || marks_.load() != 0) return Take::xrun;

    float most = 0;  // what the card was given: the resampler's stream may overshoot the signal
    for (float v : play) most = std::max(most, std::fabs(v));
    played_peak_ = most * vfs_;
    if (same) {
      for (int j = 0; j < n; ++j) xa[j] = static_cast<float>(rec_a[lag_a + lead + j] * vfs_);
      if (xb)
        for (int j = 0; j < n; ++j) xb[j] = static_cast<float>(rec_b[lag_b + lead + j] * vfs_);
      return Take::ok;
    }
    if (!back_a->flush(back_ya) || (back_b && !back_b->flush(back_yb))) return resampler_failed();
    if (back_ya.size() < lead + n || (back_b && back_yb.size() < lead + n)) return resampler_failed();
    for (int j = 0; j < n; ++j) xa[j] = static_cast<float>(back_ya[lead + j] * vfs_);
    if (xb)
      for (int j = 0; j < n; ++j) xb[j] = static_cast<float>(back_yb[lead + j] * vfs_);
    return Take::ok;
  }

  Take resampler_failed() {
    once_error_ = "the resampler failed during the take";
    return Take::failed;
  }

  // Sleeps until the next server cycle, pumping the front end meanwhile (a
  // break thrown from there unwinds the take). A server silent for a while
  // is in trouble: the person is told and Escape gives up; silent for
  // kGoneSeconds it is taken as gone.
  Wait wait() {
    const auto t0 = Steady::now();
    for (;;) {
      timespec ts{};
      clock_gettime(CLOCK_REALTIME, &ts);
      ts.tv_nsec += kSliceMs * 1000000L;
      if (ts.tv_nsec >= 1000000000L) {
        ts.tv_nsec -= 1000000000L;
        ++ts.tv_sec;
      }
      const bool woke = sem_timedwait(&wake_, &ts) == 0;
      if (!woke && errno == EINTR) continue;
      const auto now = Steady::now();
      if (!woke || std::chrono::duration<double>(now - pumped_).count() >= kPumpSeconds) {
        pumped_ = now;
        pc::pump_events();
        if (troubled_ && pc::escape_pressed()) return Wait::escape;
      }
      if (gone_.load()) return Wait::gone;
      if (woke) return Wait::cycle;
      const double quiet = std::chrono::duration<double>(now - t0).count();
      if (quiet >= kGoneSeconds) {
        silent_ = true;
        gone_.store(true);
        return Wait::gone;
      }
      if (quiet >= kSilentSeconds) {
        troubled_ = true;
        busy("server silent; Esc stops");
      }
    }
  }

  std::size_t push(const std::vector<float>& s, std::size_t at) {
    std::size_t room = jack_ringbuffer_write_space(rb_out_) / sizeof(float);
    std::size_t m = std::min(room, s.size() - at);
    if (m) jack_ringbuffer_write(rb_out_, reinterpret_cast<const char*>(s.data() + at), m * sizeof(float));
    return at + m;
  }

  std::size_t pull(std::vector<float>& a, std::vector<float>& b, std::size_t at) {
    std::size_t m = std::min(jack_ringbuffer_read_space(rb_a_), jack_ringbuffer_read_space(rb_b_)) / sizeof(float);
    m = std::min(m, a.size() - at);
    if (m) {
      jack_ringbuffer_read(rb_a_, reinterpret_cast<char*>(a.data() + at), m * sizeof(float));
      jack_ringbuffer_read(rb_b_, reinterpret_cast<char*>(b.data() + at), m * sizeof(float));
    }
    return at + m;
  }

  // The server's thread: copies only.
  static int process_cb(jack_nframes_t nframes, void* arg) {
    auto* self = static_cast<JackBackend*>(arg);
    self->process(nframes);
    return 0;
  }

  void process(jack_nframes_t nframes) {
    // In the cycle before the state is looked at (halt() relies on that order).
    in_cycle_.store(true);
    struct Leave {
      std::atomic<bool>& f;
      ~Leave() { f.store(false); }
    } leave{in_cycle_};
    auto* o = static_cast<float*>(jack_port_get_buffer(out_, nframes));
    auto* a = static_cast<const float*>(jack_port_get_buffer(in_a_, nframes));
    auto* b = static_cast<const float*>(jack_port_get_buffer(in_b_, nframes));
    int st = state_.load();
    const bool wanted = st != kIdle;  // nobody waits between measurements
    if (st == kArmed) {
      played_ = 0;
      recorded_.store(0);
      first_frame_.store(jack_last_frame_time(client_));
      if (state_.compare_exchange_strong(st, kRunning)) st = kRunning;
    }
    std::size_t done = 0;
    if (st == kRunning) {
      // The inputs are taken before the output is written: an input fed
      // from our own output may share its buffer, and must then read what
      // the last cycle played, as it does through a separate buffer.
      std::size_t rec = std::min<std::size_t>(nframes, in_total_.load() - recorded_.load());
      if (rec) {
        if (jack_ringbuffer_write_space(rb_a_) < rec * sizeof(float) ||
            jack_ringbuffer_write_space(rb_b_) < rec * sizeof(float)) {
          faults_.fetch_add(1);
        } else {
          jack_ringbuffer_write(rb_a_, reinterpret_cast<const char*>(a), rec * sizeof(float));
          jack_ringbuffer_write(rb_b_, reinterpret_cast<const char*>(b), rec * sizeof(float));
        }
        recorded_.fetch_add(rec);
      }
      std::size_t want = std::min<std::size_t>(nframes, out_total_.load() - played_);
      done = jack_ringbuffer_read(rb_out_, reinterpret_cast<char*>(o), want * sizeof(float)) / sizeof(float);
      if (done < want) faults_.fetch_add(1);  // the program thread fell behind
      played_ += done;
      last_frame_.store(jack_last_frame_time(client_) + nframes);
    } else if (st == kStopping) {
      state_.compare_exchange_strong(st, kIdle);
    }
    for (std::size_t i = done; i < nframes; ++i) o[i] = 0.0f;
    if (wanted) sem_post(&wake_);
  }

  // The xrun notice comes on a thread of its own: where the recording stood
  // marks the spoiled place.
  static int xrun_cb(void* arg) {
    auto* self = static_cast<JackBackend*>(arg);
    if (self->state_.load() == kRunning) {
      int i = self->marks_.fetch_add(1);
      if (i < kMarks) self->mark_at_[i].store(self->recorded_.load());
    }
    sem_post(&self->wake_);
    return 0;
  }

  static void shutdown_cb(jack_status_t, const char*, void* arg) { plain_shutdown_cb(arg); }
  static void plain_shutdown_cb(void* arg) {
    auto* self = static_cast<JackBackend*>(arg);
    self->gone_.store(true);
    sem_post(&self->wake_);
  }

  void close() {
    if (client_) {
      if (!gone_.load()) jack_deactivate(client_);
      jack_client_close(client_);
      client_ = nullptr;
    }
    for (auto** rb : {&rb_out_, &rb_a_, &rb_b_})
      if (*rb) {
        jack_ringbuffer_free(*rb);
        *rb = nullptr;
      }
  }

  std::string name_;
  double vfs_ = 10;  // volts of digital full scale
  jack_client_t* client_ = nullptr;
  jack_port_t *out_ = nullptr, *in_a_ = nullptr, *in_b_ = nullptr;
  jack_ringbuffer_t *rb_out_ = nullptr, *rb_a_ = nullptr, *rb_b_ = nullptr;
  std::vector<std::string> outs_;  // what out feeds
  std::string src_a_, src_b_;      // what the inputs are fed from
  sem_t wake_{};                   // posted once per server cycle, and on xrun and shutdown
  std::atomic<int> state_{kIdle};
  std::atomic<bool> in_cycle_{false};  // the callback is inside a cycle
  std::atomic<std::size_t> out_total_{0}, in_total_{0};  // samples of this take
  std::size_t played_ = 0;                              // the callback's own count
  std::atomic<std::size_t> recorded_{0};                // input samples of this take so far
  std::atomic<int> marks_{0};                           // xruns of this take
  std::atomic<std::size_t> mark_at_[kMarks];            // where they hit (kPending until known)
  std::atomic<unsigned> faults_{0};
  // The server's frame clock at the start of a take's first cycle and at
  // the end of its latest.
  std::atomic<jack_nframes_t> first_frame_{0}, last_frame_{0};
  std::atomic<bool> gone_{false};
  int warned_iclk_ = 0;  // the clock the rate warning was given for
  bool troubled_ = false;  // this measurement met retakes or a stalled server: Escape is looked for
  bool silent_ = false;    // gone by silence, not by the server's shutdown notice
  std::string shown_;      // the busy notice's reason shown in this measurement
  std::string once_error_;  // why the last single take failed
  double played_peak_ = 0;  // of the last good single take's stream, volts
  Steady::time_point pumped_{};  // the front end's last pump
  GraphLoop graph_loop_;  // the graph's own loop as last probed (period 0: not yet)
  // The live stream's.
  bool stream_refused(const std::string& why) {
    stream_error_ = why;
    return false;
  }
  bool stream_gone() {
    halt();
    streaming_ = false;
    return stream_refused(silent_ ? "the JACK server was silent for 10 s" : "the JACK server is gone");
  }
  bool streaming_ = false;
  std::string stream_error_;
  std::vector<float> stream_out_, stream_a_, stream_b_;
  long stream_marks_ = 0, stream_xruns_ = 0;
  unsigned stream_seen_ = 0;
  bool stream_dry_ = false;  // the last block met a ring's fault
};

// The program's JACK back end across servers: a client while its server
// lives; after the server went, a new client at the next measurement (a
// server started again under the same name is found), and the program runs
// on whether or not there is one.
class JackLink : public AcqBackend {
 public:
  JackLink() : live_(std::make_unique<JackBackend>()) { keep(); }
  ~JackLink() override { drop(); }

  void start(std::int16_t& ierr) override {
    if (!live()) {
      ierr = kAcqFailed;
      return;
    }
    live_->start_iclk = start_iclk;
    live_->start(ierr);
  }

  std::string measure_notice(int iclk) override { return live() ? live_->measure_notice(iclk) : std::string(); }

  void play_record(int navg, int iclk, const std::int16_t* out, float* xa, float* xb, int n,
                   std::int16_t& ierr, int iadflag) override {
    if (!live()) {
      if (notices.warn) notices.warn(kGoneLine);
      ierr = kAcqGone;
      return;
    }
    live_->notices = notices;
    live_->play_record(navg, iclk, out, xa, xb, n, ierr, iadflag);
    if (ierr == 0) record_frames_ = live_->take_frames();
    if (ierr == kAcqGone) drop();
  }

  // A single take needs no start(): the client is there from the program's
  // start, or connected again here after its server went.
  void play_record_once(const float* out, int n, double rate, float* xa, float* xb,
                        std::int16_t& ierr) override {
    if (!live()) {
      error_ = "no JACK server is running";
      ierr = kAcqGone;
      return;
    }
    live_->notices = notices;
    live_->play_record_once(out, n, rate, xa, xb, ierr);
    error_ = live_->once_error();
    frames_ = live_->take_frames();
    peak_ = live_->played_peak();
    if (ierr == kAcqGone) drop();
  }
  std::string once_error() override { return error_; }
  bool stream_open(double rate) override {
    if (!live()) {
      stream_error_ = "no JACK server is running";
      return false;
    }
    const bool ok = live_->stream_open(rate);
    stream_error_ = live_->stream_error();
    return ok;
  }
  bool stream(const float* out, float* xa, float* xb, int n, StreamState& st) override {
    if (!live_) {
      stream_error_ = "no JACK server is running";
      return false;
    }
    const bool ok = live_->stream(out, xa, xb, n, st);
    if (!ok) {
      stream_error_ = live_->stream_error();
      if (live_->gone()) drop();
    }
    return ok;
  }
  void stream_close() override {
    if (live_) live_->stream_close();
  }
  std::string stream_error() override { return stream_error_; }
  // The last server's, while there is none.
  double native_rate() override { return live() ? rate_ = live_->native_rate() : rate_; }
  double full_scale() override { return vfs_; }

  long take_frames() const { return frames_; }
  long record_frames() const { return record_frames_; }
  double played_peak() const { return peak_; }
  bool unconnected(char ch) { return live() && live_->unconnected(ch); }

 private:
  // The client, connected again when the last one lost its server.
  bool live() {
    if (!live_) {
      try {
        live_ = std::make_unique<JackBackend>();
        keep();
      } catch (const ProgramEnd&) {
        return false;
      }
    }
    return true;
  }

  void keep() {
    rate_ = live_->native_rate();
    vfs_ = live_->full_scale();
  }

  // A client whose server went is left open: closing it would wait on that
  // server (a silent one may still wake and run its callback; one shut down
  // just as a take began can leave the library's lock held for good).
  // Such clients are kept, unclosed, for the rest of the run in a list that
  // outlives every object (never destroyed, so the end of the program does
  // not wait on them either).
  void drop() {
    if (live_ && live_->gone()) {
      static auto* const left_open = new std::vector<JackBackend*>;
      left_open->push_back(live_.release());
    }
    live_.reset();
  }

  std::unique_ptr<JackBackend> live_;
  double rate_ = 0, vfs_ = 10;  // the client's, kept for when there is none
  std::string error_;           // why the last single take failed
  long frames_ = 0;             // the server's frames the last single take lasted
  long record_frames_ = 0;      // and the last good record's last take
  double peak_ = 0;             // the largest sample the last single take played, volts
  std::string stream_error_;    // why the stream was refused or ended
};

std::unique_ptr<AcqBackend> backend;

}  // namespace

AcqBackend& open_jack_backend() {
  if (!backend) backend = make_jack_backend();
  return *backend;
}

std::unique_ptr<AcqBackend> make_jack_backend() { return std::make_unique<JackLink>(); }

long once_take_frames(AcqBackend& be) {
  auto* link = dynamic_cast<JackLink*>(&be);
  return link ? link->take_frames() : -1;
}

long record_take_frames(AcqBackend& be) {
  auto* link = dynamic_cast<JackLink*>(&be);
  return link ? link->record_frames() : -1;
}

double once_played_peak(AcqBackend& be) {
  auto* link = dynamic_cast<JackLink*>(&be);
  return link ? link->played_peak() : -1;
}

bool input_unconnected(AcqBackend& be, char channel) {
  auto* link = dynamic_cast<JackLink*>(&be);
  return link && link->unconnected(channel);
}
