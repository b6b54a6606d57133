// tyxlive: the stream through the engine, its frames to standard output.
#include "tyxlive/run.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>

#include "common/program_end.h"
#include "daq/calibrated.h"
#include "tyxlive/generator.h"
#include "tyxlive/options.h"
#include "tyxlive/serve.h"

namespace {

// Plays the generator's signal through the back end block by block, feeds the two recorded
// channels to the engine, and writes the resulting frames as JSON lines or summary lines. run()
// settles options, calibration and rate, starts the page's server, opens the stream and then
// loops. Each pass applies the page's controls, streams one block, publishes and prints frames,
// reads standard input and, when paced, sleeps until the block is due. The flag below is shared
// with the signal handler, and tyxlive_main turns a ProgramEnd into messages and an exit status.
std::atomic<bool> interrupted{false};
// Only sets the flag, as little else may be done inside a signal handler. The loop tests it on
// each pass, so the closing steps run in normal code.
extern "C" void live_sigint(int) { interrupted = true; }

// Messages go to standard error because standard output carries the frames. Status 2 marks bad
// input, and fail() below gives 1 for the back end.
int refuse(const std::string& why) {
  std::fprintf(stderr, "tyxlive: %s\n", why.c_str());
  return 2;
}
int fail(const std::string& why) {
  std::fprintf(stderr, "tyxlive: %s\n", why.c_str());
  return 1;
}

void num(std::string& s, double v) {
  if (!std::isfinite(v)) {
    s += "null";
    return;
  }
  // to_chars: a frame at 2^17 holds some 200000 numbers.
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::general, 7);
  s.append(b, r.ptr);
}
// The name is written without escaping, so it has to be a plain key.
void arr(std::string& s, const char* name, const std::vector<double>& v) {
  s += '"';
  s += name;
  s += "\":[";
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) s += ',';
    num(s, v[i]);
  }
  s += ']';
}
// For single values, with ten digits instead of num()'s seven, so that large counts stay exact:
// 12345678 is written in full, where seven digits would round it.
void field(std::string& s, const char* name, double v) {
  s += '"';
  s += name;
  s += "\":";
  if (!std::isfinite(v)) {
    s += "null";
    return;
  }
  char b[32];
  std::snprintf(b, sizeof b, "%.10g", v);
  s += b;
}

// Takes a mean square, hence 10 log10. In pascals the reference is 20 micropascals squared, so 1
// Pa RMS reads about 94 dB. Otherwise it is fs * fs / 2, the mean square of a full-scale sine,
// which thus reads 0 dBFS. Silence gives minus infinity, which field() writes as null.
double level_db(double ms, bool pa, double fs) {
  const double ref2 = pa ? 20e-6 * 20e-6 : fs * fs / 2.0;
  return ms > 0 ? 10.0 * std::log10(ms / ref2) : -HUGE_VAL;
}
// Takes an amplitude, hence 20 log10, and refers it to full scale itself: a peak at half of fs
// reads about -6 dB.
double peak_db(double p, bool pa, double fs) { return p > 0 ? 20.0 * std::log10(p / (pa ? 20e-6 : fs)) : -HUGE_VAL; }

// The unit is chosen per channel, since one channel may be in pascals while the other is not.
std::string summary(const LiveFrame& f, double fs) {
  char b[320];
  auto ch = [&](const LiveChannel& c, char name) {
    char t[128];
    std::snprintf(t, sizeof t, "  %c: LAF %.1f LAeq %.1f LZeq %.1f %s", name, level_db(c.meter.af, c.pascals, fs),
                  level_db(c.meter.aeq, c.pascals, fs), level_db(c.meter.zeq, c.pascals, fs),
                  c.pascals ? "dB SPL" : "dBFS");
    return std::string(t);
  };
  std::snprintf(b, sizeof b, "%8.2f s  frame %ld  avg %d  delay %ld (%.3f ms)%s  xruns %ld", f.time_s, f.frame,
                f.averages, f.delay_samples, f.delay_ms, f.delay_applied ? " applied" : "", f.xruns);
  return b + ch(f.a, 'A') + ch(f.b, 'B');
}

}  // namespace

std::string frame_json(const LiveFrame& f, double fs) {
  std::string s;
  s.reserve(64 + f.freq_hz.size() * 40);
  // The object opens with the brace and its first member directly after it. run() relies on this
  // when it cuts off the first character to put its own members in front.
  s += "{";
  field(s, "frame", static_cast<double>(f.frame));
  s += ',';
  field(s, "time_s", f.time_s);
  s += ',';
  field(s, "xruns", static_cast<double>(f.xruns));
  s += ',';
  field(s, "fft", f.fft);
  s += ',';
  field(s, "averages", f.averages);
  s += ',';
  arr(s, "freq_hz", f.freq_hz);
  s += ',';
  arr(s, "h_db", f.h_db);
  s += ',';
  arr(s, "h_deg", f.h_deg);
  s += ',';
  arr(s, "coherence", f.coherence);
  s += ',';
  field(s, "delay_samples", static_cast<double>(f.delay_samples));
  s += ',';
  field(s, "delay_ms", f.delay_ms);
  s += ',';
  field(s, "delay_applied", static_cast<double>(f.delay_applied));
  s += ',';
  field(s, "ir_start", static_cast<double>(f.ir_start));
  s += ',';
  arr(s, "ir", f.ir);
  s += ",\"channels\":{";
  for (char c : {'a', 'b'}) {
    const LiveChannel& ch = c == 'a' ? f.a : f.b;
    const MeterReading& m = ch.meter;
    const bool pa = ch.pascals;
    s += c == 'a' ? "\"a\":{" : ",\"b\":{";
    s += pa ? "\"unit\":\"dB SPL\"," : "\"unit\":\"dBFS\",";
    arr(s, "rta_hz", ch.rta_hz);
    s += ',';
    arr(s, "rta_db", ch.rta_db);
    // These are all mean squares and go through level_db together. The peak is an amplitude and
    // the two durations are plain seconds, so they are written separately below.
    const std::pair<const char*, double> lv[] = {
        {"lzf", m.zf},     {"laf", m.af},     {"lcf", m.cf},     {"las", m.as},         {"lzeq", m.zeq},
        {"laeq", m.aeq},   {"lceq", m.ceq},   {"lzeq_reset", m.zeq_r}, {"laeq_reset", m.aeq_r},
        {"lceq_reset", m.ceq_r}};
    for (const auto& [name, ms] : lv) {
      s += ',';
      field(s, name, level_db(ms, pa, fs));
    }
    s += ',';
    field(s, "lzpeak", peak_db(m.zpeak, pa, fs));
    s += ',';
    field(s, "leq_s", m.seconds);
    s += ',';
    field(s, "leq_reset_s", m.seconds_r);
    s += '}';
  }
  s += "}}";
  return s;
}

namespace {

int run(int argc, const char* const* argv, AcqBackend* backend) {
  LiveOptions opt;
  std::string why;
  if (!parse_live_options(argc, argv, opt, why)) return refuse(why);
  if (opt.how != cli::Parsed::run) return cli::finish(kLiveCli, opt.how, why);
  std::optional<CalChannel> cal_a, cal_b;
  // The calibration variables are read only when the back end is chosen here; with one passed in,
  // both channels start without a LiveCal.
  if (!backend) {
    choose_acq_backend();
    backend = &acq_backend();
    cal_a = cal_channel("TYRAX_CAL_A");
    cal_b = cal_channel("TYRAX_CAL_B");
  }
  // The calibration is applied by the engine, bin by bin in its spectra and
  // as the sensitivity at 1 kHz on the meters: the stream is the bare back end's.
  auto* calibrated = dynamic_cast<CalibratedBackend*>(backend);
  // Native rate, full scale and stream are all asked of the same bare back end, so dBFS levels
  // refer to the samples the engine receives.
  AcqBackend& be = calibrated ? calibrated->inner() : *backend;
  const double native = be.native_rate();
  // A native rate above 0 is fixed by the back end. Otherwise --rate decides, or 48000 without it.
  double rate = opt.rate.value_or(native > 0 ? native : 48000.0);
  // A differing --rate is refused, as nothing here resamples: 44100 against a server at 48000 ends
  // with status 2.
  if (native > 0 && opt.rate && *opt.rate != native) {
    char b[128];
    std::snprintf(b, sizeof b, "--rate: the sound server runs at %g Hz, not %g Hz", native, *opt.rate);
    return refuse(b);
  }
  opt.engine.rate = rate;
  opt.engine.full_scale = be.full_scale();
  opt.gen.rate = rate;
  // A sine from half the rate upwards would alias to another frequency. At 48000 Hz, 24000 is the
  // first value refused.
  if (opt.gen.kind == GenConfig::kSine && opt.gen.hz >= rate / 2) {
    char b[128];
    std::snprintf(b, sizeof b, "--gen: sine:%g lies at or above half the rate (%g Hz)", opt.gen.hz, rate / 2);
    return refuse(b);
  }
  // Copies the curve rather than moving it, because cal_a and cal_b are needed again each time a
  // page control rebuilds the engine.
  auto live_cal = [](const std::optional<CalChannel>& c) -> std::optional<LiveCal> {
    if (!c) return std::nullopt;
    return LiveCal{c->curve, c->curve.has_sensitivity};
  };
  auto engine = std::make_unique<LiveEngine>(opt.engine, live_cal(cal_a), live_cal(cal_b));
  auto gen = std::make_unique<Generator>(opt.gen);
  std::unique_ptr<LiveServer> server;
  // Starts equal to the server's own count, so the engine is not rebuilt before a first control
  // arrives.
  unsigned served_gen = 0;
  if (opt.serve) {
    // Only the loopback address is served without a token.
    const std::string token = opt.bind == "127.0.0.1" ? std::string() : live_token();
    server = std::make_unique<LiveServer>(opt.engine_args, token);
    std::string why_not;
    if (!server->start(opt.bind, opt.port, why_not)) return refuse(why_not);
    // An IPv6 address, known by its colon, needs brackets in a URL to set it apart from the port.
    const std::string host = opt.bind.find(':') != std::string::npos ? "[" + opt.bind + "]" : opt.bind;
    // The port is asked of the server because --port 0 gets its number only when bound.
    std::fprintf(stderr, "tyxlive: serving http://%s:%d/%s\n", host.c_str(), server->port(),
                 token.empty() ? "" : ("?token=" + token).c_str());
    std::fflush(stderr);
  }

  // The server may already be running here; its destructor stops it on this early return.
  if (!be.stream_open(rate)) return fail("the back end cannot stream: " + be.stream_error());
  // From here on SIGINT and SIGTERM end the loop at its next test, so the server and the stream
  // are still closed in order.
  struct sigaction sa {};
  sa.sa_handler = live_sigint;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // A reader that goes away (`| head`) ends the run as q does.
  std::signal(SIGPIPE, SIG_IGN);

  // About 5 ms of signal: 240 samples at 48000 Hz. At 8000 Hz that would be 40, so the minimum of
  // 64 applies.
  const int block = std::max(64, static_cast<int>(rate / 200));
  std::vector<float> out(static_cast<std::size_t>(block)), xa(out.size()), xb(out.size());
  const long long end = opt.seconds ? static_cast<long long>(std::llround(*opt.seconds * rate)) : -1;
  long long done = 0;
  AcqBackend::StreamState st;
  const bool paced = opt.pace && native <= 0;
  const auto t0 = std::chrono::steady_clock::now();
  double last_line = -1;  // the stream's time of the last summary
  std::optional<LiveFrame> unsaid;  // a frame not yet summed up
  const bool tty = !opt.json && isatty(STDOUT_FILENO);
  std::string line_in;
  int status = 0;
  bool quit = false;
  while (!quit && !interrupted && (end < 0 || done < end)) {
    // The last block is cut to end on the exact sample. One second at 44100 Hz is 200 blocks of
    // 220 and a last one of 100.
    const int n = end < 0 ? block : static_cast<int>(std::min<long long>(block, end - done));
    if (server && server->generation() != served_gen) {
      // A control from the page: the engine and the generator anew on the
      // options it left (checked when it came), the calibration kept.
      served_gen = server->generation();
      // The generation is read before the words. A control landing in between is then used now and
      // seen as new on the next pass; the other order could miss it.
      const std::vector<std::string> words = server->args();
      std::vector<const char*> argv{"tyxlive"};
      for (const std::string& w : words) argv.push_back(w.c_str());
      LiveOptions next;
      std::string ignored;
      if (parse_live_options(static_cast<int>(argv.size()), argv.data(), next, ignored)) {
        // Rate and full scale belong to the open stream and are not among the page's words, so
        // they are carried over.
        next.engine.rate = rate;
        next.engine.full_scale = opt.engine.full_scale;
        next.gen.rate = rate;
        // The page has already been told its control was accepted, so a sine too high for the rate
        // is replaced, not refused: at 48000 Hz, sine:30000 plays 12000.
        if (next.gen.kind == GenConfig::kSine && next.gen.hz >= rate / 2) next.gen.hz = rate / 4;
        opt.engine = next.engine;
        opt.gen = next.gen;
        engine = std::make_unique<LiveEngine>(opt.engine, live_cal(cal_a), live_cal(cal_b));
        gen = std::make_unique<Generator>(opt.gen);
      }
    }
    if (server) {
      // Taken after any rebuild, so that a command acts on the engine now in use.
      for (char c : server->take_commands()) {
        if (c == 'd') engine->toggle_delay();
        else if (c == 'r') engine->reset_leq();
      }
    }
    gen->fill(out.data(), n);
    if (!be.stream(out.data(), xa.data(), xb.data(), n, st)) {
      // Leaves by break, not return, so that the closing steps after the loop still run with
      // status 1.
      status = fail("the stream ended: " + be.stream_error());
      break;
    }
    done += n;
    const std::vector<LiveFrame> frames = engine->feed(xa.data(), xb.data(), n, st.spoiled, st.xruns);
    if (server && !frames.empty()) {
      // The newest frame only, with the wall clock's time it left (the page's latency).
      const double now_ms = std::chrono::duration<double, std::milli>(
                                std::chrono::system_clock::now().time_since_epoch()).count();
      char b[96];
      std::snprintf(b, sizeof b, "{\"sent_ms\":%.3f,\"rate\":%.10g,", now_ms, rate);
      // b ends in a comma and the frame's opening brace is cut off, which joins the two into one
      // object. Only the page gets the reduced frame; standard output gets the full one.
      server->publish(b + frame_json(live_reduce(frames.back()), opt.engine.full_scale).substr(1));
    }
    for (const LiveFrame& f : frames) {
      if (opt.json) {
        std::string s = frame_json(f, opt.engine.full_scale);
        s += '\n';
        // Flushing each frame shows it to the reader at once and brings a broken pipe to light
        // here. That ends the run with status 0.
        if (std::fwrite(s.data(), 1, s.size(), stdout) != s.size() || std::fflush(stdout) != 0) quit = true;
      } else {
        // A line every 0.2 s of the stream, and the last frame's at the end.
        if (last_line < 0 || f.time_s - last_line >= 0.2) {
          last_line = f.time_s;
          std::printf(tty ? "\r%s\033[K" : "%s\n", summary(f, opt.engine.full_scale).c_str());
          std::fflush(stdout);
          // The line just printed is newer than any frame held back, so the closing summary must
          // not repeat an old one.
          unsaid.reset();
        } else {
          unsaid = f;
        }
      }
    }
    // The controls, a line each, whenever standard input has one.
    pollfd p{STDIN_FILENO, POLLIN, 0};
    // A timeout of 0 keeps the stream from waiting on the keyboard. Reading byte by byte stops
    // where poll has no more, and an unfinished line stays in line_in for a later pass.
    while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
      char c;
      // End of input also counts as readable and gives 0 bytes. It ends this reading, not the run.
      if (read(STDIN_FILENO, &c, 1) != 1) break;
      if (c != '\n') {
        line_in += c;
        continue;
      }
      if (line_in == "d") engine->toggle_delay();
      else if (line_in == "r") engine->reset_leq();
      else if (line_in == "q") quit = true;
      line_in.clear();
    }
    if (paced) {
      // Reckoned from the start and the total streamed, so sleeping errors do not add up: 96000
      // samples at 48000 Hz are due 2 s after t0. A late pass does not sleep and so catches up.
      const auto due = t0 + std::chrono::duration<double>(static_cast<double>(done) / rate);
      std::this_thread::sleep_until(due);
    }
  }
  if (server) server->stop();
  be.stream_close();
  if (unsaid) std::printf(tty ? "\r%s\033[K" : "%s\n", summary(*unsaid, opt.engine.full_scale).c_str());
  if (tty) std::fputs("\n", stdout);
  return status;
}

}  // namespace

int tyxlive_main(int argc, const char* const* argv, AcqBackend* backend) {
  try {
    return run(argc, argv, backend);
  } catch (const ProgramEnd& e) {
    // By now run()'s locals are destroyed, the server among them. The earlier messages come first,
    // in their order.
    for (const std::string& l : e.earlier) std::fprintf(stderr, "tyxlive: %s\n", l.c_str());
    std::fprintf(stderr, "tyxlive: %s\n", e.message.empty() ? "ended" : e.message.c_str());
    return e.status;
  }
}
