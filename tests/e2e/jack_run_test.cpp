// The real program on the JACK back end, against a server the test starts
// and stops itself: the loopback inside the server measures the loop's own
// picture, and its impulse response on jackd and on PipeWire's JACK at
// several quanta; a server slower than fmax says so in the start-up notice
// (a later clock on the menu bar, once) and still measures flat, so one key
// script runs on every back end; a server that goes away mid-measurement
// (jackd, or PipeWire's daemon ended or killed) costs the measurement but not
// the program, an input fed from nothing is named at start, and no server or
// a wrong port ends the program at start with a message. The server, the program and busy loops share two cores
// (tests/jack_server.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/plot_pixels.h"
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"
#include "files/datafile.h"
#include "jack_server.h"
#include "pipewire_server.h"

#ifdef TYRAX_HAVE_JACK
namespace {

using e2e::Box;
using e2e::Result;

const std::string kMeasure = " mf<Shot after><Esc>q";

// A run that would hang is killed long after any run on a busy machine ends
// (a guard, not a measure of speed): it shows as status 137.
constexpr int kHangMs = 120000;

e2e::Options loopback(const support::JackServer& srv) {
  e2e::Options o;
  o.env["TYRAX_ADC"] = "jack";
  o.env["JACK_DEFAULT_SERVER"] = srv.name();
  o.env["JACK_NO_START_SERVER"] = "1";
  o.env["TYRAX_JACK_OUT"] = "";
  o.env["TYRAX_JACK_IN_A"] = "tyrax:out";
  o.env["TYRAX_JACK_IN_B"] = "tyrax:out";
  o.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the JACK client library keeps a few blocks to the end
  o.kill_after_ms = kHangMs;
  return o;
}

// The same loopback on PipeWire's JACK (through pw-jack); quantum 0: the daemon's own.
e2e::Options pipewire_loopback(const support::PipeWireServer& pw, int quantum = 0) {
  e2e::Options o;
  o.env["TYRAX_ADC"] = "jack";
  o.env["XDG_RUNTIME_DIR"] = pw.runtime_dir();
  if (quantum) o.env["PIPEWIRE_QUANTUM"] = std::to_string(quantum) + "/48000";
  o.env["TYRAX_JACK_OUT"] = "";
  o.env["TYRAX_JACK_IN_A"] = "tyrax:out";
  o.env["TYRAX_JACK_IN_B"] = "tyrax:out";
  o.env["ASAN_OPTIONS"] = "detect_leaks=0";
  o.launcher = "/usr/bin/pw-jack";
  o.kill_after_ms = kHangMs;
  return o;
}

// The notice names the client, the server's rate and the connections and
// takes one key; Freq_rsp through the loopback draws exactly the simulated
// loop's picture (5 V flat: the loop's -0.0003 dB does not move a pixel).
TEST(JackRun, LoopbackMeasuresTheLoopsPicture) {
  support::JackServer srv(50000);
  ASSERT_TRUE(srv.ok()) << srv.log();
  Result r = e2e::run(kMeasure, loopback(srv));
  ASSERT_EQ(r.status, 0) << r.dump();
  auto c = r.ctexts();
  auto at = std::find(c.begin(), c.end(), "Tyrax measures through the JACK client tyrax (TYRAX_ADC=jack).");
  ASSERT_NE(at, c.end()) << r.dump();
  ASSERT_GE(c.end() - at, 5);
  EXPECT_EQ(at[1], "Server rate 50000 Hz, period 256 samples; full scale 10 V (TYRAX_VFS).");
  EXPECT_EQ(at[3], "out -> (nothing); in_a <- tyrax:out; in_b <- tyrax:out");
  EXPECT_EQ(at[4], "Hit any key to continue...");
  EXPECT_EQ(r.count_g_containing("WARNING"), 0);

  e2e::Options plain;
  plain.env["TYRAX_ADC"] = "loop";
  Result loop = e2e::run(kMeasure, plain);
  ASSERT_EQ(loop.status, 0);
  pc::Image a = r.shot("after"), b = loop.shot("after");
  ASSERT_EQ(a.px.size(), b.px.size());
  int differ = 0;
  for (std::size_t i = 0; i < a.px.size(); ++i) differ += !(a.px[i] == b.px[i]);
  EXPECT_EQ(differ, 0);
  e2e::cleanup(loop);
  e2e::cleanup(r);
}

// Channel A's packed spectrum of a binary data file; empty when it is none.
std::vector<float> spectrum_a(const std::string& bytes) {
  DfReader rd(bytes, 0);
  DataFile df;
  int mode = 0;
  if (df_form(bytes) != 0 || !rd.mode(mode) || !rd.header(df.h) || !rd.arrays(df)) return {};
  return df.a;
}

// Where the impulse response of a packed spectrum of n points peaks (a direct
// inverse transform in double precision), and the largest phase of its bins
// up to fmax_hz at a clock of iclk us.
struct Response {
  int peak = -1;
  double worst_phase = 0;
};
Response response(const std::vector<float>& s, int n, int iclk, double fmax_hz) {
  Response r;
  const double pi = 3.14159265358979323846, df = 1.0e6 / (static_cast<double>(iclk) * n);
  double best = -1;
  for (int t = 0; t < n; ++t) {
    double h = s[0] + ((t % 2) ? -1.0 : 1.0) * s[n];
    for (int k = 1; k < n / 2; ++k)
      h += 2.0 * (s[2 * k] * std::cos(2 * pi * k * t / n) - s[2 * k + 1] * std::sin(2 * pi * k * t / n));
    if (std::fabs(h) > best) best = std::fabs(h), r.peak = t;
  }
  for (int k = 1; k * df <= fmax_hz && k < n / 2; ++k)
    r.worst_phase = std::max(r.worst_phase, std::fabs(std::arg(std::complex<double>(s[2 * k], s[2 * k + 1]))));
  return r;
}

// The loopback inside the server, measured by Freq_rsp and saved as a data
// file: its impulse response peaks at sample 0 and its phase is flat, as the
// simulated loop's, on jackd and on PipeWire's JACK at quanta of 64, 256 and
// 1024 (a loop there comes one quantum later than on jackd, 1.3 to 21 ms).
// Both servers take a retake after an xrun, so a busy machine changes nothing.
TEST(JackRun, LoopbackImpulseResponsePeaksAtSampleZero) {
  const std::string save = "<Esc>kshh<Enter>b <Esc>q";
  e2e::Options plain;
  plain.env["TYRAX_ADC"] = "loop";
  Result loop = e2e::run(" mf" + save, plain);
  ASSERT_EQ(loop.status, 0) << loop.dump();
  std::vector<float> sl = spectrum_a(loop.file("hh"));
  ASSERT_FALSE(sl.empty());
  const int n = static_cast<int>(sl.size()) - 2;
  Response rl = response(sl, n, 20, 25000.0);
  EXPECT_EQ(rl.peak, 0);
  e2e::cleanup(loop);

  struct Case {
    const char* server;
    int quantum;  // PipeWire's; 0: jackd at 50 kHz, period 256
  } cases[] = {{"jackd", 0}, {"pipewire", 64}, {"pipewire", 256}, {"pipewire", 1024}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.server) + " " + std::to_string(c.quantum));
    std::unique_ptr<support::JackServer> jack;
    std::unique_ptr<support::PipeWireServer> pw;
    e2e::Options o;
    if (c.quantum == 0) {
      jack = std::make_unique<support::JackServer>(50000);
      ASSERT_TRUE(jack->ok()) << jack->log();
      o = loopback(*jack);
    } else {
      pw = std::make_unique<support::PipeWireServer>();
      ASSERT_TRUE(pw->ok()) << "pipewire did not start:\n" << pw->log();
      o = pipewire_loopback(*pw, c.quantum);
    }
    Result r = e2e::run(" mf" + save, o);
    ASSERT_EQ(r.status, 0) << r.dump();
    if (c.quantum) {
      EXPECT_EQ(r.count_c("Server rate 48000 Hz, period " + std::to_string(c.quantum) +
                          " samples; full scale 10 V (TYRAX_VFS)."),
                1)
          << r.dump();
    }
    std::vector<float> s = spectrum_a(r.file("hh"));
    ASSERT_EQ(s.size(), sl.size());
    // 48 kHz is resampled to the 50 kHz clock: flat to 20 kHz, where one
    // sample late would turn the phase by 2.5 rad.
    Response rr = response(s, n, 20, c.quantum ? 20000.0 : 25000.0);
    EXPECT_EQ(rr.peak, rl.peak);
    EXPECT_LT(rr.worst_phase, 0.05);
    e2e::cleanup(r);
  }
}

// A server slower than the clock the run starts at (25 kHz by default, or
// the setup file's): the start-up notice says where the card stops, before
// its one key, so the measurement asks for none. A clock changed to another
// above the card's band (max_frQ) is warned of once on the menu bar, with a
// key, before its first measurement; then each measures, flat at 5 V over the
// band the card passes.
TEST(JackRun, SlowServerWarnsOnceAndMeasures) {
  const std::string notice = "WARNING: the sound card stops at 24.0 kHz.";
  struct Case {
    const char* what;
    int rate;
    std::string setup;  // tyxdef.sav; empty: none
    std::string keys;
    std::vector<std::string> at_start;  // warnings before the start-up notice's key
    std::vector<std::string> on_bar;    // warnings on the menu bar, each taken with a key
    double band;                        // kHz the card passes, of the axis to fmax
  } cases[] = {
      {"48 kHz, the default clock", 48000, "", " mf<Shot after>mf<Esc>q", {notice}, {}, 24},
      {"48 kHz, a setup file's 20 kHz", 48000, setup_with([] { nsgnl.iclk = 25; }), " mf<Shot after>mf<Esc>q", {}, {},
       24},
      {"44.1 kHz, then max_frQ 23 (22.7 kHz)", 44100, "", " mf<Esc>aq23<Enter>mf <Shot after>mf<Esc>q",
       {"WARNING: the sound card stops at 22.1 kHz."}, {" WARNING: the sound card stops at 22.1 kHz."},
       22.05},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    support::JackServer srv(c.rate);
    ASSERT_TRUE(srv.ok()) << srv.log();
    e2e::Options o = loopback(srv);
    if (!c.setup.empty()) o.files["tyxdef.sav"] = c.setup;
    Result r = e2e::run(c.keys, o);
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_c("Server rate " + std::to_string(c.rate) + " Hz, period 256 samples; full scale 10 V (TYRAX_VFS)."),
              1);
    auto t = r.ctexts();
    auto key = std::find(t.begin(), t.end(), "Hit any key to continue...");
    ASSERT_NE(key, t.end()) << r.dump();
    std::vector<std::string> before;
    for (auto it = t.begin(); it != key; ++it)
      if (it->find("WARNING: the sound card") != std::string::npos) before.push_back(*it);
    EXPECT_EQ(before, c.at_start) << r.dump();
    EXPECT_EQ(r.count_g_containing("WARNING: the sound card stops"), static_cast<int>(c.on_bar.size())) << r.dump();
    for (const std::string& w : c.on_bar) EXPECT_EQ(r.count_g(w), 1) << r.dump();
    pc::Image img = r.shot("after");
    Box b = e2e::frame(img, e2e::kWhite);
    ASSERT_GT(b.x1 - b.x0, img.width / 2) << "no frame found";
    auto level = [&](double volts) { return b.y1 - (b.y1 - b.y0) * (std::log10(volts) + 4.0) / 5.0; };
    const int w = (b.x1 - b.x0) / 20;
    EXPECT_NEAR(e2e::mean_row(img, e2e::kBlue, b, b.x0, b.x0 + w), level(5.0), 2.0);
    // The axis is linear in frequency, to fmax; 0.8 of the card's band.
    const double fmax = 500.0 / (c.rate == 44100 ? 22 : c.setup.empty() ? 20 : 25);
    int xb = b.x0 + static_cast<int>((b.x1 - b.x0) * 0.8 * std::min(c.band, fmax) / fmax);
    EXPECT_NEAR(e2e::mean_row(img, e2e::kBlue, b, xb - w, xb), level(5.0), 2.0);
    e2e::cleanup(r);
  }
}

// One key script, unchanged, on every back end: the loop, the model, jackd
// and PipeWire's JACK at 48 kHz (where the card stops below the program's
// 25 kHz: said in the start-up notice, which takes the script's first key).
TEST(JackRun, OneKeyScriptOnEveryBackEnd) {
  const std::string keys = " mf<Shot fr><Esc>q";
  struct Case {
    const char* what;
    std::function<e2e::Options()> options;
  };
  std::unique_ptr<support::JackServer> jack;
  std::unique_ptr<support::PipeWireServer> pw;
  const Case cases[] = {
      {"loop", [] { return e2e::with_env("TYRAX_ADC", "loop"); }},
      {"model", [] { return e2e::with_env("TYRAX_ADC", "model"); }},
      {"jackd at 48 kHz",
       [&] {
         jack = std::make_unique<support::JackServer>(48000);
         EXPECT_TRUE(jack->ok()) << jack->log();
         return loopback(*jack);
       }},
      {"PipeWire's JACK",
       [&] {
         jack.reset();
         pw = std::make_unique<support::PipeWireServer>();
         EXPECT_TRUE(pw->ok()) << "pipewire did not start:\n" << pw->log();
         return pipewire_loopback(*pw);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::Options o = c.options();
    if (::testing::Test::HasFailure()) return;
    Result r = e2e::run(keys, o);
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_c("Hit any key to continue..."), 1) << r.dump();
    EXPECT_EQ(r.count_g(" Hit any key to continue."), 0) << "a message took a key of the script";
    pc::Image img = r.shot("fr");
    Box b = e2e::frame(img, e2e::kWhite);
    ASSERT_GT(b.x1 - b.x0, img.width / 2) << "no frame found";
    auto level = [&](double volts) { return b.y1 - (b.y1 - b.y0) * (std::log10(volts) + 4.0) / 5.0; };
    EXPECT_NEAR(e2e::mean_row(img, e2e::kBlue, b, b.x0, b.x0 + (b.x1 - b.x0) / 20), level(5.0), 2.0);
    e2e::cleanup(r);
  }
}

// The server stops in the middle of continuous measuring (once the trace
// shows the second measurement under way): the program's line, taken with a
// key, then the menu; Quit ends with status 0, and the setup on disk is as
// it was.
TEST(JackRun, ServerGoneKeepsTheProgramAndTheData) {
  support::JackServer srv(50000);
  ASSERT_TRUE(srv.ok()) << srv.log();
  const std::string setup = setup_with([] {});
  e2e::Options o = loopback(srv);
  o.files["tyxdef.sav"] = setup;
  std::filesystem::path trace;
  std::atomic<bool> known{false}, ran{false};
  o.before_start = [&](const std::filesystem::path& dir) {
    trace = dir / "trace.txt";
    known.store(true);
  };
  std::thread stopper([&] {
    // Until the run's directory is known and its trace holds two busy
    // notices; the run's end (a failure) lets go as well.
    for (int i = 0; i < kHangMs / 10 && !ran.load(); ++i) {
      if (known.load() && support::Trace::read(trace).count_g(" ...PLEASE WAIT") > 1) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    srv.stop();
  });
  // continuous mode: Freq_rsp until a key; the key takes the line away
  Result r = e2e::run(" acmf<Idle 100000>x<Shot gone>xq", o);
  ran.store(true);
  stopper.join();
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_c("getdat error"), 0);
  EXPECT_EQ(r.count_g(" The sound server is gone; the data are kept."), 1) << r.dump();
  EXPECT_GT(r.count_g(" ...PLEASE WAIT"), 1);  // it was measuring when the server went
  EXPECT_EQ(r.file("tyxdef.sav"), setup);
  e2e::cleanup(r);
}

// PipeWire's daemon ends in the middle of continuous measuring, told to
// (SIGTERM) or killed: the program says the server is gone, as on jackd, and
// not only at the silence limit, whose line is its own.
TEST(JackRun, PipeWireGoneIsNoticedAsGone) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "SIGKILL" : "SIGTERM");
    support::PipeWireServer pw;
    ASSERT_TRUE(pw.ok()) << "pipewire did not start:\n" << pw.log();
    e2e::Options o = pipewire_loopback(pw);
    std::filesystem::path trace;
    std::atomic<bool> known{false}, ran{false};
    o.before_start = [&](const std::filesystem::path& dir) {
      trace = dir / "trace.txt";
      known.store(true);
    };
    std::thread stopper([&] {
      for (int i = 0; i < kHangMs / 10 && !ran.load(); ++i) {
        if (known.load() && support::Trace::read(trace).count_g(" ...PLEASE WAIT") > 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      if (killed) pw.kill();
      else pw.stop();
    });
    Result r = e2e::run(" acmf<Idle 100000>x<Shot gone>xq", o);
    ran.store(true);
    stopper.join();
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g(" The sound server is gone; the data are kept."), 1) << r.dump();
    EXPECT_EQ(r.count_g_containing("silent for 10 s"), 0) << r.dump();
    EXPECT_GT(r.count_g(" ...PLEASE WAIT"), 1);  // it was measuring when the server went
    e2e::cleanup(r);
  }
}

// An input fed from nothing: the start notice names the channel that will
// read 0 V, before its key; one line per such channel.
TEST(JackRun, InputFromNothingIsWarnedOf) {
  support::JackServer srv(50000);
  ASSERT_TRUE(srv.ok()) << srv.log();
  struct Case {
    std::string a, b;
    std::vector<std::string> warnings;
  } cases[] = {
      {"tyrax:out", "", {"WARNING: channel B is connected to nothing and will read 0 V."}},
      {"", "tyrax:out", {"WARNING: channel A is connected to nothing and will read 0 V."}},
      {"", "", {"WARNING: channel A is connected to nothing and will read 0 V.",
                "WARNING: channel B is connected to nothing and will read 0 V."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("a '" + c.a + "' b '" + c.b + "'");
    e2e::Options o = loopback(srv);
    o.env["TYRAX_JACK_IN_A"] = c.a;
    o.env["TYRAX_JACK_IN_B"] = c.b;
    Result r = e2e::run(" q", o);
    ASSERT_EQ(r.status, 0) << r.dump();
    auto t = r.ctexts();
    auto at = std::find(t.begin(), t.end(), "Hit any key to continue...");
    ASSERT_NE(at, t.end()) << r.dump();
    ASSERT_GE(at - t.begin(), static_cast<long>(c.warnings.size()) + 1);
    EXPECT_EQ(std::vector<std::string>(at - c.warnings.size(), at), c.warnings);
    EXPECT_EQ(at[-1 - static_cast<long>(c.warnings.size())].rfind("out -> (nothing); in_a <- ", 0), 0u);
    e2e::cleanup(r);
  }
}

// Faults at start: no server (status 1, what to do, no server started for
// it) and a port that does not exist (status 2).
TEST(JackRun, StartFaults) {
  support::JackServer srv(50000);
  ASSERT_TRUE(srv.ok()) << srv.log();
  e2e::Options none = loopback(srv);
  none.env["JACK_DEFAULT_SERVER"] = srv.name() + "_none";
  Result r = e2e::run(kMeasure, none);
  EXPECT_EQ(r.status, 1) << r.dump();
  auto c = r.ctexts();
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[c.size() - 2], "TYRAX_ADC=jack: no JACK server (\"" + srv.name() + "_none\") is running.");
  EXPECT_EQ(c.back(),
            "Start a JACK server first (jackd), run pw-jack tyrax on a PipeWire desktop, or choose TYRAX_ADC=loop.");
  e2e::cleanup(r);

  e2e::Options bad = loopback(srv);
  bad.env["TYRAX_JACK_IN_B"] = "system:capture_9";
  Result p = e2e::run(kMeasure, bad);
  EXPECT_EQ(p.status, 2) << p.dump();
  ASSERT_FALSE(p.ctexts().empty());
  EXPECT_EQ(p.ctexts().back(), "TYRAX_JACK_IN_B: no port system:capture_9 to connect on the JACK server");
  e2e::cleanup(p);
}

}  // namespace
#else
// Without the JACK library the program says it has no such back end.
TEST(JackRun, NotInThisBuild) {
  e2e::Result r = e2e::run(" q", e2e::with_env("TYRAX_ADC", "jack"));
  EXPECT_EQ(r.status, 2);
  ASSERT_FALSE(r.ctexts().empty());
  EXPECT_EQ(r.ctexts().back(),
            "TYRAX_ADC=jack: this build has no jack back end (the JACK or soxr library was not found; choices: loop, model)");
  e2e::cleanup(r);
}
#endif
