// What tyxsweep checks and says around the take: records no measurement can
// be made of (silence, numbers that are not finite or beyond any reading),
// levels in dBFS and dB SPL, the warnings for clipping and for a sweep above
// the sound server's band, the retake notice, an OUT that names a
// directory, a read-only file system, and the JACK error naming the program.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "daq/backend.h"
#include "run_tyxsweep.h"
#include "support.h"
#include "tyxsweep/run.h"

namespace {

namespace fs = std::filesystem;

using sweeptest::model;
using sweeptest::Ran;
using sweeptest::tyxsweep;

// The names in dir other than the runner's own two.
std::vector<std::string> made_in(const fs::path& dir) {
  std::vector<std::string> v;
  for (const std::string& n : support::names_in(dir))
    if (n != "sweep.out" && n != "sweep.err") v.push_back(n);
  return v;
}

// The last line of standard error.
std::string last_line(const std::string& err) {
  std::vector<std::string> l = support::lines_of(err);
  return l.empty() ? "" : l.back();
}

std::string summary(const Ran& r, const std::string& key) {
  for (const std::string& l : support::lines_of(r.out))
    if (l.rfind(key + ": ", 0) == 0) return l.substr(key.size() + 2);
  ADD_FAILURE() << "no " << key << " in\n" << r.out;
  return "";
}

// A device that answers nothing (gain 0) reads silence; gains and noises no
// input reads, and a polynomial that makes them, give numbers beyond any
// reading (the model takes them: they lie under its own bound of 1e30 V). Each: status 1, the reason as the last line, no file written and
// an earlier set as it was.
TEST(TyxsweepRecords, NoMeasurementOfSilenceOrOfNumbersBeyondAnyReading) {
  support::ScratchDir dir("tyxsweep_checks");
  ASSERT_EQ(tyxsweep(dir.path(), {}, "--seconds 0.5 m").status, 0);
  std::map<std::string, std::string> before;
  for (const std::string& n : made_in(dir.path())) before[n] = support::slurp(dir / n);
  struct Case {
    const char *dut, *line;
  } cases[] = {
      {"gain=0", "tyxsweep: channel A read silence (every sample 0): nothing measured, nothing written"},
      {"gain=1e20", "beyond any reading (1e+12); nothing written"},
      {"noise=1e20", "beyond any reading (1e+12); nothing written"},
      {"poly=1e20,0", "beyond any reading (1e+12); nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dut);
    Ran r = tyxsweep(dir.path(), model(c.dut), "--seconds 0.5 m");
    EXPECT_EQ(r.status, 1);
    const std::string last = last_line(r.err);
    EXPECT_EQ(last.substr(last.size() - std::string(c.line).size()), c.line) << r.err;
    EXPECT_EQ(r.out, "");
    for (const auto& [n, b] : before) EXPECT_TRUE(support::slurp(dir / n) == b) << n << " changed";
    EXPECT_EQ(made_in(dir.path()).size(), before.size());
  }
}

// The card's side, in the program itself: a back end at 48 kHz with a full
// scale of 1 V that gives the output back on both inputs (times a gain, a
// not-a-number at one sample if asked), and says it retakes `retakes` times.
class Card : public AcqBackend {
 public:
  double gain = 1;
  int retakes = 0;
  long nan_at = -1;
  void start(std::int16_t& ierr) override { ierr = 0; }
  void play_record(int, int, const std::int16_t*, float*, float*, int, std::int16_t& ierr, int) override {
    ierr = kAcqFailed;
  }
  void play_record_once(const float* out, int n, double, float* xa, float* xb, std::int16_t& ierr) override {
    for (int i = 0; i < retakes; ++i)
      if (notices.busy) notices.busy("xruns, retaking; Esc stops");
    for (int j = 0; j < n; ++j) {
      xa[j] = static_cast<float>(out[j] * gain);
      if (xb) xb[j] = out[j];
    }
    if (nan_at >= 0) xa[nan_at] = std::numeric_limits<float>::quiet_NaN();
    ierr = kAcqOk;
  }
  std::string once_error() override { return ""; }
  double native_rate() override { return 48000; }
  double full_scale() override { return 1; }
};

struct InProcess {
  int status;
  std::string out, err;
};
InProcess run_on(Card& card, std::vector<const char*> args) {
  args.insert(args.begin(), "tyxsweep");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int st = tyxsweep_main(static_cast<int>(args.size()), args.data(), &card);
  std::string err = testing::internal::GetCapturedStderr();
  return {st, testing::internal::GetCapturedStdout(), err};
}

// A sweep to 40 kHz at 96 kHz through a 48 kHz server loses what lies above
// 24 kHz: said before the take. The retakes: said once on a line of their
// own. A sweep at the full scale, an input over it: a warning each, with the
// peak and its dBFS. A sample that is not a number: status 1, no file.
TEST(TyxsweepWarnings, ServerBandRetakesAndFullScale) {
  support::ScratchDir dir("tyxsweep_checks");
  dir.enter();
  Card card;
  card.retakes = 3;
  InProcess r = run_on(card, {"--rate", "96000", "--to", "40000", "--seconds", "0.5", "--level", "0.5", "wide"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err,
            "tyxsweep: WARNING: the sound card stops at 24.0 kHz (its server runs at 48000 Hz): the sweep above it is "
            "lost.\n"
            "tyxsweep: xruns, retaking; Ctrl-C stops\n"
            "tyxsweep: xruns, retaking; Ctrl-C stops\n"
            "tyxsweep: xruns, retaking; Ctrl-C stops\n");
  // 0.5 V on 1 V: -6.02 dBFS
  EXPECT_EQ(summary({r.status, r.out, r.err}, "level"), "channel A peaks at 0.5 V (-6.02 dBV, -6.02 dBFS)");

  card.retakes = 0;
  card.gain = 2;
  r = run_on(card, {"--seconds", "0.5", "--level", "1", "loud"});
  ASSERT_EQ(r.status, 0) << r.err;
  // 1 V on 1 V is 0 dBFS; twice that, 20 log10(2) = +6.02 dBFS
  EXPECT_EQ(r.err,
            "tyxsweep: WARNING: the output peaks at 1 V (+0.00 dBFS), at or over the full scale of 1 V.\n"
            "tyxsweep: WARNING: channel A peaks at 2 V (+6.02 dBFS), at or over the full scale of 1 V.\n");
  EXPECT_EQ(summary({r.status, r.out, r.err}, "level"), "channel A peaks at 2 V (6.02 dBV, 6.02 dBFS)");

  card.gain = 1;
  card.nan_at = 100;
  r = run_on(card, {"--seconds", "0.5", "--level", "0.5", "nan"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tyxsweep: channel A recorded a sample that is not a finite number (sample 100: NaN); nothing "
                   "written\n");
  EXPECT_FALSE(fs::exists(dir / "nan.frd"));
}

// A channel that reads pascals (a sensitivity in its file): the level in
// dB SPL of a sine of that peak (0 dB SPL a peak of 28.284 uPa) and the
// input's own peak in dBFS. The model at gain 0.05 is a microphone of
// 50 mV/Pa; 1.41421 V peak is a sound of 1 Pa RMS, 93.98 dB SPL, and the
// input sees 0.0707 V of its 10 V, -43.01 dBFS. The model's noise comes
// out in pascals as well.
TEST(TyxsweepWarnings, LevelInDbSplWhereTheChannelReadsPascals) {
  support::ScratchDir dir("tyxsweep_checks");
  support::write_file(dir / "mic.txt", "* 50 mV/Pa, flat\nsensitivity -26.0206\n20 0\n20000 0\n");
  std::map<std::string, std::string> env = model("gain=0.05;noise=1e-5");
  env["TYRAX_CAL_A"] = "mic.txt";
  Ran r = tyxsweep(dir.path(), env, "--seconds 0.5 --level 1.41421 spl");
  ASSERT_EQ(r.status, 0) << r.err;
  double pa = 0, spl = 0, dbfs = 0;
  ASSERT_EQ(std::sscanf(summary(r, "level").c_str(), "channel A peaks at %lf Pa (%lf dB SPL, %lf dBFS)", &pa, &spl, &dbfs),
            3)
      << r.out;
  EXPECT_NEAR(pa, 1.41421, 0.002);
  EXPECT_NEAR(spl, 20 * std::log10(pa / (std::sqrt(2.0) * 20e-6)), 0.006);
  EXPECT_NEAR(spl, 93.98, 0.02);
  EXPECT_NEAR(dbfs, 20 * std::log10(0.05 * 1.41421 / 10), 0.02);
  // The tail's noise in the channel's own unit too.
  EXPECT_NE(summary(r, "SNR").find(" Pa RMS in the tail)"), std::string::npos) << r.out;
}

// OUT ending in / or naming a directory: status 2, one line, nothing made
// there (no hidden res/.frd).
TEST(TyxsweepRefusals, AnOutThatNamesADirectory) {
  support::ScratchDir dir("tyxsweep_checks");
  fs::create_directory(dir / "res");
  struct Case {
    const char *out, *line;
  } cases[] = {
      {"res/", "tyxsweep: OUT: res/ is a directory (give the name the files start with, as res/m)\n"},
      {"res", "tyxsweep: OUT: res is a directory (give the name the files start with, as res/m)\n"},
      {".", "tyxsweep: OUT: . is a directory (give the name the files start with, as ./m)\n"},
      {"/", "tyxsweep: OUT: / is a directory (give the name the files start with, as /m)\n"},
  };
  const bool root_had = fs::exists("/.frd");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    Ran r = tyxsweep(dir.path(), {}, std::string("--seconds 0.5 ") + c.out);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.line);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(support::names_in(dir / "res").empty());
  EXPECT_EQ(made_in(dir.path()), std::vector<std::string>{"res"});
  EXPECT_EQ(fs::exists("/.frd"), root_had);
}

// A read-only file system: the system's reason, for a new set and for one
// already there (the file system mounted read-only over it afterwards).
TEST(TyxsweepRefusals, AReadOnlyFileSystemSaysSo) {
  support::ScratchDir dir("tyxsweep_checks");
  const fs::path ro = dir / "ro";
  fs::create_directory(ro);
  if (::mount("tyxsweep", ro.c_str(), "tmpfs", 0, "size=4m") != 0) GTEST_SKIP() << "no tmpfs may be mounted here";
  ASSERT_EQ(tyxsweep(dir.path(), {}, "--seconds 0.5 ro/old").status, 0);
  ASSERT_EQ(::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  for (const char* out : {"ro/new", "ro/old"}) {
    SCOPED_TRACE(out);
    Ran r = tyxsweep(dir.path(), {}, std::string("--seconds 0.5 ") + out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(last_line(r.err), std::string("tyxsweep: ") + out + ".ir.wav: not written (Read-only file system)");
  }
  ::umount(ro.c_str());
}

// No JACK server: the way out names the program that is running.
TEST(TyxsweepRefusals, NoJackServerNamesTyxsweep) {
  support::ScratchDir dir("tyxsweep_checks");
  Ran r = tyxsweep(dir.path(),
                   {{"TYRAX_ADC", "jack"},
                    {"JACK_DEFAULT_SERVER", "tyxnone" + std::to_string(::getpid())},
                    {"JACK_NO_START_SERVER", "1"}},
                   "m");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tyxsweep: TYRAX_ADC=jack: no JACK server (\"tyxnone" + std::to_string(::getpid()) +
                       "\") is running.\n"
                       "tyxsweep: Start a JACK server first (jackd), run pw-jack tyxsweep on a PipeWire desktop, or "
                       "choose TYRAX_ADC=loop.\n");
  EXPECT_TRUE(made_in(dir.path()).empty());
}

}  // namespace
