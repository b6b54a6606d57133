// The real tyxsweep on a real JACK server, jackd's dummy driver and
// PipeWire's JACK, each beside busy cores, through the loop made in the
// graph (out feeding nothing outside, both inputs fed from tyrax:out): the
// loop's answer at the server's rate and at another rate (resampled both
// ways), the take's length in the server's frames, Ctrl-C during the take
// (and the server still there for the next run), and the README's JACK
// example with the dummy server's ports.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "jack_server.h"
#include "pipewire_server.h"
#include "support.h"

namespace {

#ifdef TYRAX_HAVE_JACK

namespace fs = std::filesystem;

// How a child reaches the server: its variables, and the program it is run
// under (pw-jack for PipeWire's JACK library).
struct Server {
  std::map<std::string, std::string> env;
  std::string wrap;
};

// The loop made in the graph, as the back end's own tests wire it.
const std::map<std::string, std::string> kGraphLoop = {
    {"TYRAX_ADC", "jack"}, {"TYRAX_JACK_OUT", ""}, {"TYRAX_JACK_IN_A", "tyrax:out"}, {"TYRAX_JACK_IN_B", "tyrax:out"}};

struct Ran {
  int status = -1;
  std::string out, err;
};

// tyxsweep started in dir with args (words split at blanks) and the server's
// and these variables only; its standard output and error in sweep.out and
// sweep.err there. Returns the child's process id.
pid_t start_sweep(const fs::path& dir, const Server& srv, const std::map<std::string, std::string>& vars,
                  const std::string& args) {
  std::vector<std::string> words;
  if (!srv.wrap.empty()) words.push_back(srv.wrap);
  words.push_back(TYXSWEEP_BIN);
  std::istringstream in(args);
  for (std::string w; in >> w;) words.push_back(w);
  std::map<std::string, std::string> env = srv.env;
  env["PATH"] = "/usr/bin:/bin";
  env["JACK_NO_START_SERVER"] = "1";
  for (const char* keep : {"HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* v = std::getenv(keep)) env.emplace(keep, v);
  for (const auto& [k, v] : vars) env[k] = v;
  std::vector<std::string> flat;
  for (const auto& [k, v] : env) flat.push_back(k + "=" + v);
  const std::string out = (dir / "sweep.out").string(), err = (dir / "sweep.err").string();
  ::unlink(out.c_str());  // nothing of an earlier run's to be read as this one's
  ::unlink(err.c_str());
  pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv, envp;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    for (std::string& e : flat) envp.push_back(e.data());
    envp.push_back(nullptr);
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o < 0 || e < 0 || ::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(o, 1);
    ::dup2(e, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

Ran finish_sweep(const fs::path& dir, pid_t pid) {
  Ran r;
  int st = 0;
  if (pid > 0 && ::waitpid(pid, &st, 0) == pid) r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.out = support::slurp(dir / "sweep.out");
  r.err = support::slurp(dir / "sweep.err");
  return r;
}

Ran sweep(const fs::path& dir, const Server& srv, const std::string& args,
          const std::map<std::string, std::string>& vars = kGraphLoop) {
  return finish_sweep(dir, start_sweep(dir, srv, vars, args));
}

// The summary's line that starts with key, after the key.
std::string summary(const Ran& r, const std::string& key) {
  for (const std::string& l : support::lines_of(r.out))
    if (l.rfind(key + ": ", 0) == 0) return l.substr(key.size() + 2);
  ADD_FAILURE() << "no " << key << " in\n" << r.out;
  return "";
}

struct Row {
  double f, db, deg;
};
std::vector<Row> frd(const fs::path& p) {
  std::vector<Row> rows;
  for (const std::string& l : support::read_lines(p)) {
    if (!l.empty() && l[0] == '*') continue;
    Row x;
    if (std::sscanf(l.c_str(), "%lf %lf %lf", &x.f, &x.db, &x.deg) == 3) rows.push_back(x);
    else ADD_FAILURE() << p << ": not a row: " << l;
  }
  return rows;
}

std::vector<std::string> outputs(const std::string& name) {
  std::vector<std::string> v{name + ".ir.wav", name + ".frd", name + ".csv", name + ".png"};
  for (int k = 2; k <= 5; ++k) v.push_back(name + ".h" + std::to_string(k) + ".frd");
  return v;
}

// The loop's answer in the files of OUT = name at `rate`. At the server's
// own rate the loop is exact: the impulse response one sample of 1 at 0
// (the rest within the float rounding of the full-scale scaling), the
// response 0 dB and 0 degrees. Through the resampler (soxr's very high
// quality, both ways) the loop passes the band of the sweep within
// 0.02 dB and 0.05 degrees, and the impulse response is that band's
// impulse, still largest at sample 0. No harmonic above -120 dB either way.
void expect_the_loop(const fs::path& dir, const std::string& name, int rate, bool resampled) {
  std::istringstream in(support::shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxsweep/read_outputs.py wav '" +
                                       (dir / (name + ".ir.wav")).string() + "'"));
  int got_rate = 0, ch = 0, frames = 0, at = -1, cue = -1;
  std::string dtype;
  double peak = 0, other = 1;
  in >> got_rate >> dtype >> ch >> frames >> at >> peak >> other >> cue;
  EXPECT_EQ(got_rate, rate);
  EXPECT_GT(cue, 0);
  EXPECT_EQ(at, cue);  // time 0, the WAV's cue point
  // The WAV's spectrum from its cue point is the FRD's.
  std::istringstream sp(support::shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxsweep/read_outputs.py wavfrd '" +
                                       (dir / (name + ".ir.wav")).string() + "' '" +
                                       (dir / (name + ".frd")).string() + "'"));
  int rows = 0;
  double ddb = 1, ddeg = 1;
  sp >> rows >> ddb >> ddeg;
  EXPECT_GT(rows, 400);
  EXPECT_LT(ddb, 0.01);
  EXPECT_LT(ddeg, 0.05);
  if (!resampled) {
    EXPECT_NEAR(peak, 1.0, 1e-6);
    EXPECT_LT(other, 1e-6);
  }
  const double db_tol = resampled ? 0.02 : 1e-4, deg_tol = resampled ? 0.05 : 1e-3;
  std::vector<Row> h1 = frd(dir / (name + ".frd"));
  EXPECT_GT(h1.size(), 400u);
  for (const Row& row : h1) {
    ASSERT_NEAR(row.db, 0, db_tol) << row.f << " Hz";
    ASSERT_LT(std::fabs(row.deg), deg_tol) << row.f << " Hz";
  }
  for (int k = 2; k <= 5; ++k)
    for (const Row& row : frd(dir / (name + ".h" + std::to_string(k) + ".frd")))
      ASSERT_LT(row.db, -120) << "H" << k << " at " << row.f << " Hz";
}

// The take's length from the summary: more than the record played (2^17
// samples hold the 2.2 s sweep and its 0.5 s tail at either rate), at most
// 0.3 s of the server's clock more.
void expect_take_frames(const Ran& r, int rate, double fs) {
  long frames = 0;
  double server = 0;
  ASSERT_EQ(std::sscanf(summary(r, "take").c_str(), "%ld frames of the server at %lf Hz", &frames, &server), 2)
      << r.out;
  EXPECT_EQ(server, fs);
  const double record = 131072.0 * fs / rate;
  EXPECT_GT(frames, record);
  EXPECT_LE(frames, record + 0.3 * fs) << frames << " frames for " << record;
}

// The battery on one server at 48000 Hz: the loop at the server's rate and
// at 44100 Hz, then Ctrl-C during a take of a long sweep (SIGINT once the
// progress line shows the take has begun): status 130, the earlier set as it
// was, no file of the new name nor any temporary; the next run is whole.
void sweep_on(const Server& srv) {
  support::ScratchDir dir("sweep_jack");
  const double fs = 48000;
  struct Case {
    const char* args;
    int rate;
    bool resampled;
  } cases[] = {{"lo", 48000, false}, {"--rate 44100 lo", 44100, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Ran r = sweep(dir.path(), srv, c.args);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    EXPECT_EQ(r.err.rfind("tyxsweep: 2.00 s sweep, ", 0), 0u) << r.err;
    EXPECT_EQ(summary(r, "IR peak"), "0.000 ms (sample 0)");
    expect_the_loop(dir.path(), "lo", c.rate, c.resampled);
    expect_take_frames(r, c.rate, fs);
  }

  std::map<std::string, std::string> before;
  for (const std::string& f : outputs("lo")) before[f] = support::slurp(dir / f);
  pid_t pid = start_sweep(dir.path(), srv, kGraphLoop, "--seconds 8 lo");
  ASSERT_GT(pid, 0);
  bool taking = false;
  for (int i = 0; i < 6000 && !taking; ++i) {
    taking = support::slurp(dir / "sweep.err").find("measuring...") != std::string::npos;
    if (!taking) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(taking) << "no progress line";
  ::kill(pid, SIGINT);
  Ran br = finish_sweep(dir.path(), pid);
  EXPECT_EQ(br.status, 130) << br.err;
  const std::string end = "measuring...\ntyxsweep: interrupted; nothing written\n";
  EXPECT_TRUE(br.err.size() > end.size() && br.err.compare(br.err.size() - end.size(), end.size(), end) == 0)
      << br.err;
  EXPECT_EQ(br.out, "");
  for (const auto& [f, bytes] : before) EXPECT_EQ(support::slurp(dir / f), bytes) << f;
  for (const auto& e : fs::directory_iterator(dir.path())) {
    std::string n = e.path().filename().string();
    EXPECT_TRUE(before.count(n) || n == "sweep.out" || n == "sweep.err") << "left behind: " << n;
  }

  Ran again = sweep(dir.path(), srv, "again");
  ASSERT_EQ(again.status, 0) << again.err;
  expect_the_loop(dir.path(), "again", 48000, false);
}

// jackd, dummy driver at 48000 Hz, beside its busy cores (the server's and
// the test's thread's, which the program inherits).
TEST(SweepOnJack, JackdLoopAtItsRateAndResampledAndABreak) {
  support::JackServer srv(48000, 256);
  ASSERT_TRUE(srv.ok()) << "jackd did not start:\n" << srv.log();
  sweep_on(Server{{{"JACK_DEFAULT_SERVER", srv.name()}}, ""});
}

// PipeWire's JACK, its loop in the graph a quantum later than jackd's, on
// busy cores as the back end's own PipeWire test runs it.
TEST(SweepOnJack, PipeWireLoopAtItsRateAndResampledAndABreak) {
  support::BusyCores busy(support::BusyCores::last_cores(2));
  support::PipeWireServer pw;
  ASSERT_TRUE(pw.ok()) << "pipewire did not start:\n" << pw.log();
  // PipeWire's JACK client library keeps a few blocks to the end: no leak check of the program there.
  sweep_on(Server{{{"XDG_RUNTIME_DIR", pw.runtime_dir()},
                   {"PIPEWIRE_QUANTUM", "256/48000"},
                   {"ASAN_OPTIONS", "detect_leaks=0"}},
                  "/usr/bin/pw-jack"});
}

// The README's JACK example names the client's ports and the system's as a
// JACK server shows them; with the dummy server's capture ports (which
// record silence) replaced by the loop in the graph, it runs as printed
// (build/ beside it) and leaves its files: channel A over channel B flat.
TEST(SweepOnJack, ReadmeExampleRunsOnTheDummyServer) {
  std::string text = support::slurp(fs::path(TYRAX_SOURCE_DIR) / "README.md");
  std::size_t at = text.find("\n## tyxsweep\n");
  ASSERT_NE(at, std::string::npos);
  std::string section = text.substr(at, text.find("\n## ", at + 1) - at);
  std::size_t b = section.find("```\nTYRAX_ADC=jack ");
  ASSERT_NE(b, std::string::npos) << "no JACK example";
  std::string block = section.substr(b + 4, section.find("\n```", b + 4) - b - 4);
  for (const char* port : {"system:playback_1", "system:capture_1", "system:capture_2", "build/tyxsweep"})
    EXPECT_NE(block.find(port), std::string::npos) << port;
  for (const char* from : {"system:capture_1", "system:capture_2"}) {
    std::size_t p = block.find(from);
    if (p != std::string::npos) block.replace(p, std::string(from).size(), "tyrax:out");
  }

  support::JackServer srv(48000, 256);
  ASSERT_TRUE(srv.ok()) << "jackd did not start:\n" << srv.log();
  support::ScratchDir dir("sweep_jack_readme");
  fs::create_directory_symlink(fs::path(TYXSWEEP_BIN).parent_path(), dir / "build");
  support::write_file(dir / "example.sh", block + "\n");
  std::string asan = std::getenv("ASAN_OPTIONS") ? std::string(" ASAN_OPTIONS='") + std::getenv("ASAN_OPTIONS") + "'" : "";
  std::string cmd = "cd '" + dir.path().string() + "' && env -i PATH=/usr/bin:/bin JACK_NO_START_SERVER=1" + asan +
                    " JACK_DEFAULT_SERVER=" + srv.name() + " sh -e example.sh >out.txt 2>&1";
  int st = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << block << "\n" << support::slurp(dir / "out.txt");
  std::string out = block.substr(block.find_last_of(" \n") + 1);
  for (const std::string& f : outputs(out)) EXPECT_TRUE(fs::exists(dir / f)) << f;
  for (const Row& row : frd(dir / (out + ".frd"))) ASSERT_NEAR(row.db, 0, 1e-4) << row.f << " Hz";
  EXPECT_NE(support::slurp(dir / (out + ".frd")).find("channel A over channel B"), std::string::npos);
}

// What tyrax warns of at its start, tyxsweep says too, on the dummy server
// at 48 kHz: an input fed from nothing (and, as it reads silence, status 1
// and no file); the resampler's stream over a full scale of 1 V at a level
// of 1 V (its peak, above 0 dBFS); a sweep above half the server's rate.
TEST(SweepOnJack, DeadInputOverFullScaleAndAboveTheServersBand) {
  support::JackServer srv(48000, 256);
  ASSERT_TRUE(srv.ok()) << "jackd did not start:\n" << srv.log();
  const Server on{{{"JACK_DEFAULT_SERVER", srv.name()}}, ""};
  support::ScratchDir dir("sweep_jack_checks");

  std::map<std::string, std::string> dead = kGraphLoop;
  dead["TYRAX_JACK_IN_A"] = "";
  Ran r = sweep(dir.path(), on, "--seconds 0.5 dead", dead);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tyxsweep: WARNING: channel A is connected to nothing and will read 0 V (TYRAX_JACK_IN_A).\n"
            "tyxsweep: channel A read silence (every sample 0): nothing measured, nothing written\n");
  EXPECT_EQ(r.out, "");
  for (const std::string& f : outputs("dead")) EXPECT_FALSE(fs::exists(dir / f)) << f;

  std::map<std::string, std::string> one_volt = kGraphLoop;
  one_volt["TYRAX_VFS"] = "1";
  r = sweep(dir.path(), on, "--seconds 0.5 --level 1 --rate 44100 full", one_volt);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string head = "tyxsweep: WARNING: the output peaks at ";
  std::size_t at = r.err.find(head);
  ASSERT_NE(at, std::string::npos) << r.err;
  double peak = 0, dbfs = 0;
  ASSERT_EQ(std::sscanf(r.err.c_str() + at + head.size(), "%lf V (%lf dBFS)", &peak, &dbfs), 2) << r.err;
  EXPECT_GT(peak, 1.0) << "the resampler's stream goes over the sweep's own peak";
  EXPECT_NEAR(dbfs, 20 * std::log10(peak), 0.01);
  EXPECT_LT(dbfs, 1.0);

  r = sweep(dir.path(), on, "--seconds 0.5 --rate 96000 --to 40000 wide");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("tyxsweep: WARNING: the sound card stops at 24.0 kHz (its server runs at 48000 Hz): the "
                       "sweep above it is lost.\n"),
            std::string::npos)
      << r.err;
}

#endif

}  // namespace
