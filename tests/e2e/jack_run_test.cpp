// The real program on the JACK back end, against a server the test starts
// and stops itself: the loopback inside the server measures the loop's own
// picture, a 48 kHz server warns once that the card stops below fmax and
// still measures flat, a server that goes away mid-measurement costs the
// measurement but not the program, an input fed from nothing is named at
// start, and no server or a wrong port ends the program at start with a
// message. The server, the program and busy loops share two cores
// (tests/jack_server.h).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/plot_pixels.h"
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"
#include "jack_server.h"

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

// At fmax 25 kHz on a 48 kHz server: the warning once, through its own key,
// then the measurement: flat at 5 V over the band the card passes.
TEST(JackRun, SlowServerWarnsOnceAndMeasures) {
  support::JackServer srv(48000);
  ASSERT_TRUE(srv.ok()) << srv.log();
  Result r = e2e::run(" mf <Shot after>mf<Esc>q", loopback(srv));
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing("WARNING: the sound card stops at 24.0 kHz."), 1) << r.dump();
  EXPECT_EQ(r.count_c("Server rate 48000 Hz, period 256 samples; full scale 10 V (TYRAX_VFS)."), 1);
  pc::Image img = r.shot("after");
  Box b = e2e::frame(img, e2e::kWhite);
  ASSERT_GT(b.x1 - b.x0, img.width / 2) << "no frame found";
  auto level = [&](double volts) { return b.y1 - (b.y1 - b.y0) * (std::log10(volts) + 4.0) / 5.0; };
  const int w = (b.x1 - b.x0) / 20;
  EXPECT_NEAR(e2e::mean_row(img, e2e::kBlue, b, b.x0, b.x0 + w), level(5.0), 2.0);
  int x20 = b.x0 + static_cast<int>((b.x1 - b.x0) * 20.0 / 25.0);  // the axis is linear in frequency
  EXPECT_NEAR(e2e::mean_row(img, e2e::kBlue, b, x20 - w, x20), level(5.0), 2.0);
  e2e::cleanup(r);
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
