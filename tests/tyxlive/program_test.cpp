// The real tyxlive: the frames it writes on the device model and the loop
// (the transfer function, the delay finder, the calibrated meter), its
// controls and Ctrl-C, and the inputs it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <complex>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

Ran sh(const fs::path& dir, const std::string& cmd) {
  std::string full = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin sh -c \"" + cmd + "\" >run.out 2>run.err";
  int st = std::system(full.c_str());
  Ran r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.out = support::slurp(dir / "run.out");
  r.err = support::slurp(dir / "run.err");
  return r;
}

// The text of a JSON object's member name (searched from `from`): a number
// or an array of numbers; null reads as NaN.
std::vector<double> numbers(const std::string& json, const std::string& name, std::size_t from = 0) {
  std::vector<double> v;
  const std::size_t at = json.find("\"" + name + "\":", from);
  if (at == std::string::npos) return v;
  const char* p = json.c_str() + at + name.size() + 3;
  const bool list = *p == '[';
  if (list) ++p;
  while (*p && *p != ']') {
    if (std::string(p, 4) == "null") {
      v.push_back(std::nan(""));
      p += 4;
    } else {
      char* e = nullptr;
      v.push_back(std::strtod(p, &e));
      if (e == p) break;
      p = e;
    }
    if (!list) break;
    if (*p == ',') ++p;
  }
  return v;
}
double number(const std::string& json, const std::string& name, std::size_t from = 0) {
  std::vector<double> v = numbers(json, name, from);
  return v.size() == 1 ? v[0] : std::nan("");
}

std::vector<std::string> frames(const Ran& r) { return support::lines_of(r.out); }

TEST(LiveProgram, TheModelsTransferFunctionAndDelayInItsFrames) {
  support::ScratchDir dir("tyxlive");
  // delay=10 ms: 480 samples; the finder applied, the low pass's own peak
  // a few samples on.
  Ran r = sh(dir.path(), "TYRAX_ADC=model TYRAX_DUT='lp=2000,0.707;delay=10' " TYXLIVE_BIN
                         " --fft 16384 --avg fifo:8 --delay auto --json --seconds 2 --pace free");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = frames(r);
  // 2 s at 24 frames a second, from the first frame's 1.5 FFT sizes on.
  ASSERT_GE(lines.size(), 35u);
  const std::string& f = lines.back();
  EXPECT_EQ(number(f, "fft"), 16384);
  EXPECT_EQ(number(f, "xruns"), 0);
  EXPECT_EQ(number(f, "averages"), 8);
  EXPECT_EQ(number(lines[1], "frame"), 1);
  EXPECT_NEAR(number(lines[1], "time_s") - number(lines[0], "time_s"), 2000.0 / 48000, 1e-9);
  const double applied = number(f, "delay_applied");
  EXPECT_EQ(number(f, "delay_samples"), applied);
  EXPECT_NEAR(number(f, "delay_ms"), applied / 48.0, 1e-6);
  EXPECT_GE(applied, 480);
  EXPECT_LE(applied, 490);
  std::vector<double> hz = numbers(f, "freq_hz"), db = numbers(f, "h_db"), deg = numbers(f, "h_deg"),
                      coh = numbers(f, "coherence");
  ASSERT_EQ(hz.size(), 8192u);
  ASSERT_EQ(db.size(), hz.size());
  ASSERT_EQ(deg.size(), hz.size());
  ASSERT_EQ(coh.size(), hz.size());
  for (double want : {100.0, 1000.0, 10000.0}) {
    const std::size_t i = static_cast<std::size_t>(std::lround(want / (48000.0 / 16384))) - 1;
    const double x = hz[i] / 2000;
    const std::complex<double> h = 1.0 / std::complex<double>(1 - x * x, x / 0.707) *
                                   std::polar(1.0, -2 * std::numbers::pi * hz[i] * (480 - applied) / 48000);
    EXPECT_NEAR(db[i], 20 * std::log10(std::abs(h)), 0.05) << want;
    EXPECT_NEAR(std::remainder(deg[i] - std::arg(h) * 180 / std::numbers::pi, 360), 0, 0.5) << want;
    EXPECT_GT(coh[i], 0.999);
  }
  for (const char* ch : {"\"a\":{", "\"b\":{"}) {
    const std::size_t at = f.find(ch);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(f.find("\"unit\":\"dBFS\"", at), std::string::npos);
    for (const char* m : {"lzf", "laf", "lcf", "las", "lzeq", "laeq", "lceq", "lzpeak"})
      EXPECT_TRUE(std::isfinite(number(f, m, at))) << ch << m;
    EXPECT_EQ(numbers(f, "rta_hz", at).size(), 31u);
  }
  // Channel B is the generator's 0.1 V RMS of pink noise: -37 dBFS (10 V
  // peak) on the F meter (the Leq takes the model's latency, silent, too).
  EXPECT_NEAR(number(f, "lzf", f.find("\"b\":{")), 20 * std::log10(0.1 / (10 / std::sqrt(2.0))), 0.15);
}

TEST(LiveProgram, OneFullPascalReadsNinetyFourDecibelsThroughTheCalibrationFiles) {
  support::ScratchDir dir("tyxlive");
  // 0.1 V per pascal: a 0.1 V RMS tone is 1 Pa.
  support::write_file(dir / "mic.txt", "sensitivity -20\n10 0\n30000 0\n");
  Ran r = sh(dir.path(), "TYRAX_CAL_A=mic.txt TYRAX_CAL_B=mic.txt " TYXLIVE_BIN
                         " --gen sine:1000 --level 0.1 --json --seconds 6 --pace free");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string f = frames(r).back();
  for (const char* ch : {"\"a\":{", "\"b\":{"}) {
    const std::size_t at = f.find(ch);
    EXPECT_NE(f.find("\"unit\":\"dB SPL\"", at), std::string::npos);
    for (const char* m : {"lzeq", "laeq", "lceq", "lzf", "laf", "lcf", "las"})
      EXPECT_NEAR(number(f, m, at), 94.0, 0.05) << ch << m;
    EXPECT_NEAR(number(f, "lzpeak", at), 94.0 + 3.01, 0.05);
    // The 1 kHz third octave holds the tone.
    std::vector<double> hz = numbers(f, "rta_hz", at), db = numbers(f, "rta_db", at);
    for (std::size_t i = 0; i < hz.size(); ++i)
      if (std::fabs(hz[i] - 1000) < 1) {
        EXPECT_NEAR(db[i], 94.0, 0.1);
      }
  }
}

TEST(LiveProgram, ControlsOnStandardInputAndCtrlC) {
  support::ScratchDir dir("tyxlive");
  // d while it runs: the frames after it are aligned by the delay found.
  // r: the Leq since the last reset starts again.
  Ran r = sh(dir.path(), "(sleep 1; echo d; echo r) | TYRAX_ADC=model TYRAX_DUT='delay=5' " TYXLIVE_BIN
                         " --fft 4096 --json --seconds 5");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = frames(r);
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(number(lines.front(), "delay_applied"), 0);
  EXPECT_EQ(number(lines.front(), "delay_samples"), 240);
  EXPECT_EQ(number(lines.back(), "delay_applied"), 240);
  EXPECT_EQ(number(lines.back(), "delay_samples"), 240);
  // d at once (before the first frame, as a rule): the first delay found is applied.
  Ran early = sh(dir.path(), "echo d | TYRAX_ADC=model TYRAX_DUT='delay=5' " TYXLIVE_BIN
                             " --fft 4096 --json --seconds 1 --pace free");
  ASSERT_EQ(early.status, 0) << early.err;
  std::vector<std::string> e = frames(early);
  ASSERT_GT(e.size(), 2u);
  EXPECT_EQ(number(e.back(), "delay_applied"), 240);
  EXPECT_EQ(number(lines.front(), "leq_s", lines.front().find("\"a\":{")),
            number(lines.front(), "leq_reset_s", lines.front().find("\"a\":{")));
  for (const char* ch : {"\"a\":{", "\"b\":{"}) {
    const std::size_t at = lines.back().find(ch);
    EXPECT_NEAR(number(lines.back(), "leq_s", at), 5.0, 0.05);
    EXPECT_LT(number(lines.back(), "leq_reset_s", at), 4.5);
    EXPECT_GT(number(lines.back(), "leq_reset_s", at), 0.0);
  }
  // q ends a run that has no end of its own; so does Ctrl-C, the last frame whole.
  r = sh(dir.path(), "(sleep 1; echo q) | " TYXLIVE_BIN " --json");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(frames(r).empty());
  // A reader that goes away ends it as q does.
  r = sh(dir.path(), "( " TYXLIVE_BIN " --json --pace free </dev/null; echo \\$? >st ) | head -c 100");
  EXPECT_EQ(r.out.size(), 100u);
  EXPECT_EQ(support::slurp(dir / "st"), "0\n");
  r = sh(dir.path(), "timeout --preserve-status -s INT 1.5 " TYXLIVE_BIN " --json </dev/null");
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(frames(r).empty());
  EXPECT_EQ(frames(r).back().back(), '}');
  EXPECT_EQ(r.out.back(), '\n');
}

// The README's examples of the tyxlive section run as printed, build/ beside
// them: the frame's start, and the calibrated tone's line.
TEST(LiveProgram, ReadmeExamplesRunAsPrinted) {
  std::string text = support::slurp(fs::path(TYRAX_SOURCE_DIR) / "README.md");
  std::size_t at = text.find("\n## tyxlive\n");
  ASSERT_NE(at, std::string::npos);
  std::string section = text.substr(at, text.find("\n## ", at + 1) - at);
  support::ScratchDir dir("tyxlive");
  fs::create_directory_symlink(fs::path(TYXLIVE_BIN).parent_path(), dir / "build");
  std::vector<std::string> outs;
  for (std::size_t b = section.find("```sh\n"); b != std::string::npos; b = section.find("```sh\n", b + 1)) {
    const std::string block = section.substr(b + 6, section.find("\n```", b + 6) - b - 6);
    support::write_file(dir / "example.sh", block + "\n");
    const std::string cmd = "cd '" + dir.path().string() + "' && env -i PATH=/usr/bin:/bin sh -e example.sh >ex.out 2>ex.err";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << block << support::slurp(dir / "ex.err");
    outs.push_back(support::slurp(dir / "ex.out"));
  }
  ASSERT_EQ(outs.size(), 3u);
  EXPECT_EQ(outs[0].find("{\"frame\":35,\"time_s\":1.970333333,\"xruns\":0,\"fft\":16384,\"averages\":8,"), 0u) << outs[0];
  EXPECT_NE(outs[1].find("A: LAF 94.0 LAeq 94.0 LZeq 94.0 dB SPL  B: LAF 94.0 LAeq 94.0 LZeq 94.0 dB SPL"),
            std::string::npos) << outs[1];
  EXPECT_EQ(outs[2].find("tyxlive: serving http://127.0.0.1:"), 0u) << outs[2];
}

TEST(LiveProgram, BadInputIsRefusedWithTheOptionNamed) {
  support::ScratchDir dir("tyxlive");
  struct Case {
    std::string env, args, says;
    int status;
  } cases[] = {
      {"", "--fft 1000", "--fft: wants a power of two from 1024 to 131072, not 1000", 2},
      {"", "--fft 262144", "--fft: wants a power of two", 2},
      {"", "--avg fifo:2000", "--avg: wants off, exp:SECONDS", 2},
      {"", "--avg exp:0", "--avg: wants off", 2},
      {"", "--fft 131072 --avg fifo:1024", "--avg: fifo:1024 does not fit in memory at --fft 131072 (at most fifo:255)", 2},
      {"", "--window kaiser", "--window: wants hann, blackman-harris or flat-top, not kaiser", 2},
      {"", "--ref c", "--ref: wants a or b, not c", 2},
      {"", "--gen triangle", "--gen: wants off, pink, white or sine:HZ", 2},
      {"", "--gen sine:30000", "--gen: sine:30000 lies at or above half the rate (24000 Hz)", 2},
      {"", "--level -1", "--level: wants volts RMS", 2},
      {"", "--rate 100", "--rate: wants a rate from 8000 to 768000 Hz, not 100", 2},
      {"", "--rta 1/5", "--rta: wants 1/1, 1/3, 1/6, 1/12, 1/24, 1/48 or fft, not 1/5", 2},
      {"", "--seconds 0", "--seconds: wants seconds above 0, not 0", 2},
      {"", "--fft 4096 --delay 3000", "--delay: 3000 samples is more than half the FFT size (2048)", 2},
      {"", "--fft", "--fft: a value is missing", 2},
      {"", "--bogus", "--bogus: unknown option (see tyxlive --help)", 2},
      {"", "--json=yes", "--json: takes no value", 2},
      {"", "extra", "unexpected argument extra", 2},
      {"TYRAX_ADC=nothing", "", "TYRAX_ADC must be loop, model or jack, not nothing", 2},
      {"TYRAX_ADC=model TYRAX_DUT='lp=0,1'", "", "TYRAX_DUT: lp=0,1: f0 must be greater than 0", 2},
      {"TYRAX_ADC=model TYRAX_DUT='room=1'", "--seconds 1",
       "the back end cannot stream: the device model does not stream a room", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env + " " + c.args);
    Ran r = sh(dir.path(), c.env + " " TYXLIVE_BIN " --pace free " + c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("tyxlive: " + c.says), 0u) << r.err;
    EXPECT_EQ(support::lines_of(r.err).size(), 1u) << r.err;
  }
  // No sound server: the back end fails (its two lines: what and what to do).
  Ran j = sh(dir.path(), "TYRAX_ADC=jack JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=tyxlive_none " TYXLIVE_BIN
                         " --seconds 1");
  EXPECT_EQ(j.status, 1);
  EXPECT_EQ(j.out, "");
  EXPECT_EQ(j.err.find("tyxlive: TYRAX_ADC=jack: no JACK server (\"tyxlive_none\") is running.\n"), 0u) << j.err;
  Ran h = sh(dir.path(), TYXLIVE_BIN " --help");
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out.find("usage: tyxlive [--fft N]"), 0u) << h.out;
  EXPECT_NE(h.out.find("--delay"), std::string::npos);
  // --opt=value is --opt value.
  Ran eq = sh(dir.path(), TYXLIVE_BIN " --fft=1000");
  EXPECT_EQ(eq.err, "tyxlive: --fft: wants a power of two from 1024 to 131072, not 1000\n");
}

}  // namespace
