// tyxlive's stream on JACK: jackd's dummy driver and PipeWire's JACK, the
// loop made in the graph (out feeding both inputs), beside busy cores. The
// loop's answer (H = 1, the delay 0), a rate the server does not run at
// refused, and a program that falls behind the server: its xruns counted,
// the frames they spoil dropped, the stream going on.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "daq/jack.h"
#include "jack_server.h"
#include "pipewire_server.h"
#include "support.h"
#include "tyxlive/engine.h"
#include "tyxlive/generator.h"

#ifdef TYRAX_HAVE_JACK

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

Ran live(const fs::path& dir, const std::string& env, const std::string& wrap, const std::string& args) {
  const std::string full = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin " + env +
                           " TYRAX_ADC=jack JACK_NO_START_SERVER=1 TYRAX_JACK_OUT= TYRAX_JACK_IN_A=tyrax:out "
                           "TYRAX_JACK_IN_B=tyrax:out " + wrap + " " TYXLIVE_BIN " " + args + " >run.out 2>run.err";
  const int st = std::system(full.c_str());
  Ran r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.out = support::slurp(dir / "run.out");
  r.err = support::slurp(dir / "run.err");
  return r;
}

double number(const std::string& json, const std::string& name) {
  const std::size_t at = json.find("\"" + name + "\":");
  return at == std::string::npos ? std::nan("") : std::strtod(json.c_str() + at + name.size() + 3, nullptr);
}

// The program's last frame on the loop: H flat at 0 dB, no delay.
void expect_the_loop(const Ran& r) {
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = support::lines_of(r.out);
  ASSERT_GT(lines.size(), 10u) << r.err;
  const std::string& f = lines.back();
  EXPECT_EQ(number(f, "delay_samples"), 0);
  EXPECT_GE(number(f, "xruns"), 0);
  const std::size_t at = f.find("\"h_db\":[");
  ASSERT_NE(at, std::string::npos);
  const char* p = f.c_str() + at + 8;
  int bins = 0;
  for (char* e = nullptr; *p != ']'; p = *e == ',' ? e + 1 : e) {
    const double v = std::strtod(p, &e);
    if (e == p) break;
    // Pink noise's top bins lie 30 dB under its bottom ones, single precision.
    EXPECT_NEAR(v, 0.0, 1e-3) << bins;
    ++bins;
  }
  EXPECT_EQ(bins, 2048);
}

TEST(LiveOnJack, JackdLoopXrunsSurvivedAndTheRateRefused) {
  support::JackServer srv(48000, 256);
  ASSERT_TRUE(srv.ok()) << "jackd did not start:\n" << srv.log();
  support::ScratchDir dir("tyxlive");
  const std::string env = "JACK_DEFAULT_SERVER=" + srv.name();
  expect_the_loop(live(dir.path(), env, "", "--fft 4096 --json --seconds 2"));
  Ran r = live(dir.path(), env, "", "--rate 44100 --seconds 1");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "tyxlive: --rate: the sound server runs at 48000 Hz, not 44100 Hz\n");

  // In this process: a program that stops for half a second while the
  // server runs on.
  ::setenv("JACK_DEFAULT_SERVER", srv.name().c_str(), 1);
  ::setenv("JACK_NO_START_SERVER", "1", 1);
  ::setenv("TYRAX_JACK_OUT", "", 1);
  ::setenv("TYRAX_JACK_IN_A", "tyrax:out", 1);
  ::setenv("TYRAX_JACK_IN_B", "tyrax:out", 1);
  auto be = make_jack_backend();
  EXPECT_FALSE(be->stream_open(44100));
  EXPECT_EQ(be->stream_error(), "the JACK server runs at 48000 Hz, not 44100 Hz");
  ASSERT_TRUE(be->stream_open(48000)) << be->stream_error();
  LiveConfig c;
  c.fft = 4096;
  c.avg = LiveAvg::kFifo;
  c.avg_n = 4;
  LiveEngine e(c);
  GenConfig g;
  g.period = c.fft;
  Generator gen(g);
  std::vector<float> out(256), a(256), b(256);
  AcqBackend::StreamState st;
  long before = -1, frames = 0;
  LiveFrame last;
  for (long done = 0; done < 3 * 48000; done += 256) {
    if (done == 256 * 187) {  // about 1 s in
      before = frames;
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    gen.fill(out.data(), 256);
    ASSERT_TRUE(be->stream(out.data(), a.data(), b.data(), 256, st)) << be->stream_error();
    for (LiveFrame& f : e.feed(a.data(), b.data(), 256, st.spoiled, st.xruns)) {
      ++frames;
      last = std::move(f);
    }
  }
  be->stream_close();
  // The stop is counted; a loaded machine may add xruns of its own, so
  // there is no upper bound on how many.
  EXPECT_GE(st.xruns, 1);
  EXPECT_GE(last.xruns, 1);
  // 2 s after the stop at 24 frames a second, less those the xruns spoiled:
  // the stream goes on and its frames come again.
  EXPECT_GT(frames - before, 0);
  EXPECT_LT(frames - before, 48);
  EXPECT_EQ(last.delay_samples, 0);
  for (std::size_t i = 0; i < last.h_db.size(); ++i) EXPECT_NEAR(last.h_db[i], 0.0, 1e-3) << i;
}

TEST(LiveOnJack, PipeWireLoop) {
  support::BusyCores busy(support::BusyCores::last_cores(2));
  support::PipeWireServer pw;
  ASSERT_TRUE(pw.ok()) << "pipewire did not start:\n" << pw.log();
  support::ScratchDir dir("tyxlive");
  expect_the_loop(live(dir.path(),
                       "XDG_RUNTIME_DIR=" + pw.runtime_dir() + " PIPEWIRE_QUANTUM=256/48000 ASAN_OPTIONS=detect_leaks=0",
                       "/usr/bin/pw-jack", "--fft 4096 --json --seconds 2"));
}

}  // namespace

#endif
