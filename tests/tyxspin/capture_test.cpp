// The real tyxspin --capture on the device model: the whole chain (70 gated
// sweeps of a piston behind a lowpass, then the curves) against the curves
// of the closed-form pattern; the turntable's command and its order; a stop
// by a failing turn, by Ctrl-C and by Escape, each keeping what was measured,
// and the rerun that goes on from the first missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

Ran sh(const fs::path& dir, const std::string& cmd, const std::string& input = "") {
  support::write_file(dir / "run.in", input);
  std::string full = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin " + cmd + " <run.in >run.out 2>run.err";
  int st = std::system(full.c_str());
  Ran r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.out = support::slurp(dir / "run.out");
  r.err = support::slurp(dir / "run.err");
  return r;
}

const std::string kModel = "TYRAX_ADC=model TYRAX_DUT='lp=2000,0.707;piston=100' ";

Ran capture(const fs::path& dir, const std::string& args, const std::string& input = "") {
  return sh(dir, kModel + TYXSPIN_BIN " --capture --seconds 0.5 " + args, input);
}

std::size_t frds_in(const fs::path& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".frd") ++n;
  return n;
}

// |2 J1(x)/x|^2 at deg off axis for a piston of 100 mm, the floor behind the baffle.
double pattern2(double f, int deg) {
  const int t = std::abs(deg);
  if (t > 90) return 1e-10;
  const double x = 2 * M_PI * f / 343.0 * 0.1 * std::sin(t * M_PI / 180);
  if (x < 1e-9) return 1.0;
  const double p = 2 * std::cyl_bessel_j(1.0, x) / x;
  return p * p;
}

TEST(TyxspinCapture, WholeChainGivesTheClosedFormCurves) {
  support::ScratchDir tmp("tyxcap");
  Ran c = capture(tmp.path(), "--turn 'echo >>turns' set");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(frds_in(tmp / "set"), 70u);
  auto turns = support::read_lines(tmp / "turns");
  ASSERT_EQ(turns.size(), 70u);
  EXPECT_EQ(turns[0], "H 0");
  EXPECT_EQ(turns[18], "H 180");
  EXPECT_EQ(turns[19], "H -170");
  EXPECT_EQ(turns[36], "V 10");
  EXPECT_EQ(turns[69], "V -10");
  Ran s = sh(tmp.path(), TYXSPIN_BIN " set out");
  ASSERT_EQ(s.status, 0) << s.err;

  // The curves of the closed form: energy averages of the pattern times the lowpass.
  auto avg = [](double f, const std::vector<int>& degs) {
    double s = 0;
    for (int d : degs) s += pattern2(f, d);
    return s / static_cast<double>(degs.size());
  };
  const double w[10] = {0.000604486, 0.004730189, 0.008955027, 0.012387354, 0.014989611,
                        0.016868154, 0.018165962, 0.019006744, 0.019477787, 0.019629373};
  std::istringstream csv(support::slurp(tmp / "out.spin.csv"));
  std::string line;
  std::getline(csv, line);
  int rows = 0;
  while (std::getline(csv, line)) {
    std::vector<double> r;
    std::istringstream cells(line);
    for (std::string x; std::getline(cells, x, ',');) r.push_back(std::stod(x));
    const double f = r[0];
    if (f < 200 || f > 10000) continue;
    const double x = f / 2000, lp = -10 * std::log10((1 - x * x) * (1 - x * x) + x * x / (0.707 * 0.707));
    const double lw = avg(f, {0, 10, -10, 20, -20, 30, -30, 10, -10});
    // The pattern is the same on both orbits: the parts by their angles alone.
    const std::vector<int> floor{20, 30, 40}, ceiling{40, 50, 60}, front{0, 10, -10, 20, -20, 30, -30},
        side{40, -40, 50, -50, 60, -60, 70, -70, 80, -80}, rear{90, -90, 180};
    std::vector<int> er;
    for (const auto* p : {&floor, &ceiling, &front, &side, &rear}) er.insert(er.end(), p->begin(), p->end());
    double sp = 0, ws = 0;
    for (int orbit = 0; orbit < 2; ++orbit)
      for (int d = -170; d <= 180; d += 10) {
        if (orbit == 1 && (d == 0 || d == 180)) continue;
        int t = std::abs(d) > 90 ? 180 - std::abs(d) : std::abs(d);
        sp += w[t / 10] * pattern2(f, d);
        ws += w[t / 10];
      }
    sp /= ws;
    const double e = avg(f, er);
    const double want[13] = {f,
                             lp,
                             lp + 10 * std::log10(lw),
                             lp + 10 * std::log10(e),
                             lp + 10 * std::log10(sp),
                             lp + 10 * std::log10(0.12 * lw + 0.44 * e + 0.44 * sp),
                             10 * std::log10(lw / e),
                             10 * std::log10(lw / sp),
                             lp + 10 * std::log10(avg(f, floor)),
                             lp + 10 * std::log10(avg(f, ceiling)),
                             lp + 10 * std::log10(avg(f, front)),
                             lp + 10 * std::log10(avg(f, side)),
                             lp + 10 * std::log10(avg(f, rear))};
    for (int j = 1; j < 13; ++j) ASSERT_NEAR(r[j], want[j], 0.2) << f << " Hz, column " << j;
    ++rows;
  }
  EXPECT_GT(rows, 250);
}

TEST(TyxspinCapture, StopsKeepWhatWasMeasuredAndARerunGoesOn) {
  support::ScratchDir tmp("tyxcap");
  // A turntable that fails at H40.
  Ran a = capture(tmp.path(), "--turn 'test \"$2\" != 40 || exit 3; true' set");
  EXPECT_EQ(a.status, 1);
  EXPECT_NE(a.err.find("tyxspin: --turn: test \"$2\" != 40 || exit 3; true H 40 failed (status 3) before H40; 4 of 70 "
                       "responses in set (run again to go on)"),
            std::string::npos) << a.err;
  EXPECT_EQ(frds_in(tmp / "set"), 4u);
  // Ctrl-C at H60 (the turn's command interrupts its parent).
  Ran b = capture(tmp.path(), "--turn 'echo \"$1 $2\" >>turns; test \"$2\" != 60 || kill -INT $PPID' set");
  EXPECT_EQ(b.status, 130) << b.err;
  EXPECT_NE(b.err.find("holds 4 of the 70 responses; Enter goes on from H40"), std::string::npos) << b.err;
  EXPECT_NE(b.err.find("stopped before H60; 6 of 70 responses in set"), std::string::npos) << b.err;
  EXPECT_EQ(frds_in(tmp / "set"), 6u);
  EXPECT_EQ(support::read_lines(tmp / "turns").front(), "H 40");
  // By hand: two angles, then Escape.
  Ran c = capture(tmp.path(), "set", "\n\n\n\x1b\n");
  EXPECT_EQ(c.status, 130) << c.err;
  EXPECT_NE(c.err.find("turn the speaker to H60 (horizontal orbit, 60 degrees); Enter measures"), std::string::npos) << c.err;
  EXPECT_NE(c.err.find("stopped before H80; 8 of 70 responses in set"), std::string::npos) << c.err;
  EXPECT_EQ(frds_in(tmp / "set"), 8u);
  // What is there is a set with angles missing.
  Ran s = sh(tmp.path(), TYXSPIN_BIN " set out");
  EXPECT_EQ(s.status, 2);
  EXPECT_EQ(s.err.rfind("tyxspin: set: angles missing: H-170 ", 0), 0u) << s.err;
  // The rest, then nothing more to do.
  Ran d = capture(tmp.path(), "--turn true set");
  EXPECT_EQ(d.status, 0) << d.err;
  EXPECT_EQ(frds_in(tmp / "set"), 70u);
  EXPECT_NE(capture(tmp.path(), "--turn true set").out.find("nothing to measure"), std::string::npos);
  EXPECT_EQ(sh(tmp.path(), TYXSPIN_BIN " set out").status, 0);
}

TEST(TyxspinCapture, RefusesWhatCannotBeMeasured) {
  support::ScratchDir tmp("tyxcap");
  struct Case {
    std::string cmd, message;
  } cases[] = {
      {"TYRAX_ADC=model TYRAX_DUT='lp=2000,0.707' " TYXSPIN_BIN " --capture set",
       "tyxspin: --capture on the device model turns its piston: TYRAX_DUT names no piston=RADIUS_MM\n"},
      {"TYRAX_ADC=model TYRAX_DUT='piston=50;angle=h10' " TYXSPIN_BIN " --capture set",
       "tyxspin: --capture on the device model sets the piston's angle itself: TYRAX_DUT names one\n"},
      {TYXSPIN_BIN " --capture", "tyxspin: --capture: no folder named\n"},
      {TYXSPIN_BIN " --capture --bogus set", "tyxspin: --bogus: unknown option (see tyxspin --help)\n"},
      {TYXSPIN_BIN " --capture --name a_b set", "tyxspin: --name: a name without / or _, not a_b\n"},
      {TYXSPIN_BIN " --capture --name=a/b set", "tyxspin: --name: a name without / or _, not a/b\n"},
      {TYXSPIN_BIN " --capture --smooth 1/3 set",
       "tyxspin: --smooth: not with --capture (give it to the run that makes the curves)\n"},
      {TYXSPIN_BIN " --seconds 1 set", "tyxspin: --seconds: only with --capture\n"},
      {TYXSPIN_BIN " --turn=true set", "tyxspin: --turn: only with --capture\n"},
      {TYXSPIN_BIN " --capture set --gate", "tyxspin: --gate: a value is missing (MS)\n"},
      {TYXSPIN_BIN " --capture set -- --x", "tyxspin: --capture: one folder only, not set and --x\n"},
  };
  for (const Case& c : cases) {
    Ran r = sh(tmp.path(), c.cmd);
    EXPECT_EQ(r.status, 2) << c.cmd;
    EXPECT_EQ(r.err, c.message) << c.cmd;
    EXPECT_FALSE(fs::exists(tmp / "set")) << c.cmd;
  }
  // A sweep option tyxsweep refuses: its line, status 2, nothing measured.
  Ran r = capture(tmp.path(), "--turn=true --gate=0 set");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("tyxsweep: --gate: wants a duration above 0 ms, not 0"), std::string::npos) << r.err;
  EXPECT_EQ(frds_in(tmp / "set"), 0u);
}

}  // namespace

namespace {

// The README's example of tyxspin on the device model runs as printed from a
// checkout's top (build/ beside it), twice (the second capture finds the set
// whole), and leaves the set and the four files; the sound card's is there
// with build/tyxspin.
TEST(TyxspinReadme, ExampleRunsAsPrinted) {
  std::string text = support::slurp(fs::path(TYRAX_SOURCE_DIR) / "README.md");
  std::size_t at = text.find("\n## tyxspin\n");
  ASSERT_NE(at, std::string::npos);
  std::string section = text.substr(at, text.find("\n## ", at + 1) - at);
  std::vector<std::string> blocks;
  std::istringstream in(section);
  std::string line, block, fence;
  bool inside = false;
  for (; std::getline(in, line);) {
    if (!inside && line.rfind("```", 0) == 0) {
      inside = true;
      fence = line;
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
      if (fence == "```sh") blocks.push_back(block);
      else if (block.rfind("TYRAX_ADC=jack", 0) == 0) {
        EXPECT_NE(block.find("build/tyxspin --capture"), std::string::npos);
      }
    } else if (inside) {
      block += line + "\n";
    }
  }
  ASSERT_EQ(blocks.size(), 1u);
  support::ScratchDir dir("tyxspin_readme");
  fs::create_directory_symlink(fs::path(TYXSPIN_BIN).parent_path(), dir / "build");
  support::write_file(dir / "example.sh", blocks[0]);
  for (int run = 0; run < 2; ++run) {
    std::string cmd = "cd '" + dir.path().string() + "' && env -i PATH=/usr/bin:/bin sh -e example.sh >out.txt 2>&1";
    int st = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << support::slurp(dir / "out.txt");
  }
  EXPECT_EQ(frds_in(dir / "piston"), 70u);
  for (const char* f : {"piston.spin.csv", "piston.spin.json", "piston.spin.png", "piston.polar.png"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_NE(support::slurp(dir / "out.txt").find("sound power DI reaches 6 dB at: 1280 Hz"), std::string::npos)
      << support::slurp(dir / "out.txt");
}

}  // namespace
