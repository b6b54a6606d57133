// The real tyxsweep's gate: on the model's lowpass with a reflection added,
// the gated response is the direct sound's on paper and the reflection's
// ripple is gone; OUT.frd starts where the gate resolves; OUT.ir.wav keeps
// the samples before the peak; the gates it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;

struct Ran {
  int status = -1;
  std::string out, err;
};

Ran sweep(const fs::path& dir, const std::string& dut, const std::string& args) {
  std::string cmd = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin TYRAX_ADC=model TYRAX_DUT='" + dut +
                    "' " TYXSWEEP_BIN " " + args + " >sweep.out 2>sweep.err </dev/null";
  int st = std::system(cmd.c_str());
  Ran r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.out = support::slurp(dir / "sweep.out");
  r.err = support::slurp(dir / "sweep.err");
  return r;
}

struct Row {
  double f, db;
};
std::vector<Row> frd(const fs::path& p) {
  std::vector<Row> r;
  for (const std::string& l : support::read_lines(p)) {
    Row x;
    if (!l.empty() && l[0] != '*' && std::sscanf(l.c_str(), "%lf %lf", &x.f, &x.db) == 2) r.push_back(x);
  }
  return r;
}

double lowpass_db(double f) {
  double x = f / 2000;
  return -20 * std::log10(std::abs(cd(1 - x * x, x / 0.707)));
}

// The samples of a mono float WAV and its cue point, read by scipy.
std::vector<double> wav(const fs::path& p) {
  std::istringstream in(support::shell("/usr/bin/python3 -c \"import sys; from scipy.io import wavfile; "
                                       "r, x = wavfile.read(sys.argv[1]); print(*x, sep='\\n')\" '" + p.string() + "' 2>/dev/null"));
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

TEST(TyxsweepGate, KeepsTheDirectSoundAlone) {
  support::ScratchDir tmp("tyxgate");
  const std::string dut = "lp=2000,0.707;echo=5,0.5";
  Ran plain = sweep(tmp.path(), dut, "--seconds 1 plain");
  ASSERT_EQ(plain.status, 0) << plain.err;
  Ran gated = sweep(tmp.path(), dut, "--seconds 1 --gate 4 gated");
  ASSERT_EQ(gated.status, 0) << gated.err;
  EXPECT_NE(gated.out.find("gate: 4 ms after the peak, opening 2 ms before it: resolves from 250 Hz"),
            std::string::npos) << gated.out;
  // Without the gate the reflection's comb: 1 + 0.5 e^(-i w 5 ms), +3.5 / -6 dB.
  double most = 0;
  for (const Row& r : frd(tmp / "plain.frd"))
    if (r.f >= 500) most = std::max(most, std::fabs(r.db - lowpass_db(r.f)));
  EXPECT_GT(most, 5.0);
  // With it the lowpass alone, within 0.1 dB above 2/gate, and no row below 1/gate.
  auto rows = frd(tmp / "gated.frd");
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front().f, 250.0);
  EXPECT_LT(rows.front().f, 250.0 * std::exp2(1.0 / 48));
  int checked = 0;
  for (const Row& r : rows)
    if (r.f >= 500) {
      EXPECT_NEAR(r.db, lowpass_db(r.f), 0.1) << r.f;
      ++checked;
    }
  EXPECT_GT(checked, 250);
}

// The gated OUT.ir.wav: the ungated response's samples from --pre before the
// peak, under the rise over its first half, then flat, then zero after the gate.
TEST(TyxsweepGate, ImpulseResponseKeepsThePrePeakSamples) {
  support::ScratchDir tmp("tyxgate");
  const std::string dut = "delay=10;lp=2000,0.707";
  Ran p = sweep(tmp.path(), dut, "--seconds 1 plain");
  ASSERT_EQ(p.status, 0) << p.err;
  Ran g = sweep(tmp.path(), dut, "--seconds 1 --gate 3 --pre 1 gated");
  ASSERT_EQ(g.status, 0) << g.err;
  auto zero = [](const Ran& r) {
    std::size_t at = r.out.find("time 0 at sample ");
    return at == std::string::npos ? 0ul : std::stoul(r.out.substr(at + 17));
  };
  // The gated response starts at time 0 (the latency lies after its start);
  // the ungated one earlier, halfway to the second harmonic: a from there on.
  auto a = wav(tmp / "plain.ir.wav"), b = wav(tmp / "gated.ir.wav");
  ASSERT_EQ(zero(g), 0u) << g.out;
  ASSERT_GT(a.size(), zero(p));
  a.erase(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(zero(p)));
  // The peak at 10.08 ms.
  std::size_t peak = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i]) > std::fabs(a[peak])) peak = i;
  ASSERT_NEAR(static_cast<double>(peak), 484, 2);
  ASSERT_EQ(b.size(), peak + 144 + 1);  // to 3 ms after the peak
  for (std::size_t i = 0; i < peak - 48; ++i) ASSERT_EQ(b[i], 0.0) << i;
  // Risen over the first half of the pre, flat from there.
  for (std::size_t i = peak - 48; i < peak; ++i) {
    double w = i < peak - 24 ? 0.5 - 0.5 * std::cos(M_PI * (i - (peak - 48) + 0.5) / 24) : 1.0;
    ASSERT_NEAR(b[i], a[i] * w, 1e-6 * std::fabs(a[peak])) << i;
  }
  // Just before the peak, the onset itself survives.
  EXPECT_GT(std::fabs(b[peak - 2]), 0.2 * std::fabs(b[peak]));
  for (std::size_t i = peak; i < peak + 100; ++i) ASSERT_NEAR(b[i], a[i], 1e-6 * std::fabs(a[peak])) << i;
}

TEST(TyxsweepGate, RefusesGatesItCannotMake) {
  support::ScratchDir tmp("tyxgate");
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--pre 1 o", "tyxsweep: --pre: only with --gate\n"},
      {"--gate 0 o", "tyxsweep: --gate: wants a duration above 0 ms, not 0\n"},
      {"--gate 5 --pre -1 o", "tyxsweep: --pre: wants a duration of 0 ms or more, not -1\n"},
      {"--gate 600 o", "tyxsweep: --gate: 600 ms is not shorter than the tail (500 ms; a longer --tail)\n"},
      {"--gate x o", "tyxsweep: --gate: not a number: x\n"},
      {"--from 200 --seconds 0.1 --gate 5 --pre 40 o",
       "tyxsweep: --pre: 40 ms reaches into the second harmonic's response (a longer --seconds leaves more room)\n"},
  };
  for (const Case& c : cases) {
    Ran r = sweep(tmp.path(), "lp=2000,0.707", c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, c.message) << c.args;
    EXPECT_FALSE(fs::exists(tmp / "o.frd")) << c.args;
  }
  Ran help = sweep(tmp.path(), "", "--help");
  // both window shapes named
  EXPECT_NE(help.out.find("rising: half a Hann window over the pre's first half; falling: half a Hann window over "
                          "the gate's last quarter"),
            std::string::npos)
      << help.out;
}

}  // namespace
