// Whatever sV_setup writes, the next start reads and installs: a property
// over generated program states and over generated (hand-edited) files.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/reset.h"
#include "common/fmt.h"
#include "files/setup.h"
#include "state/state.h"

namespace {

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> l;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t e = text.find("\r\n", at);
    l.push_back(text.substr(at, e - at));
    at = e + 2;
  }
  return l;
}

// The pairs of limits (0-based lines) and the defaults written for them.
struct Pair {
  std::size_t lo, hi;
};
const Pair kPairs[] = {{4, 5}, {6, 7}, {8, 9}, {11, 10}};

// The file text is read back without refusal, and writing what was read
// gives the same file, except that a pair whose two values are written alike
// comes back as that pair's defaults, with one notice each.
void expect_read_back(const std::string& text, const std::string& what) {
  reset_program_state();
  rdfdef();
  SetupRead r = rdflines(text);
  ASSERT_TRUE(r) << what << "\n" << r.why << "\n" << text;
  std::vector<std::string> before = split(text), after = split(wdflines());
  ASSERT_EQ(before.size(), 34u);
  ASSERT_EQ(after.size(), 34u);
  std::vector<bool> pair_line(34, false);
  std::size_t equal = 0;
  float df = 0.5f / (static_cast<float>(nsgnl.iclk) * 1.0e-6f) / static_cast<float>(nsgnl.nfft / 2);
  for (const Pair& p : kPairs) {
    if (before[p.lo].substr(10) != before[p.hi].substr(10)) continue;
    ++equal;
    pair_line[p.lo] = pair_line[p.hi] = true;
    EXPECT_NE(after[p.lo].substr(10), after[p.hi].substr(10)) << what;
  }
  for (std::size_t k = 0; k < 34; ++k) {
    if (!pair_line[k]) {
      EXPECT_EQ(after[k], before[k]) << what << ": line " << k + 1;
    }
  }
  EXPECT_EQ(r.notices.size(), equal) << what;
  if (pair_line[4]) {
    EXPECT_EQ(paxes.flo, df) << what;
  }
}

float log_uniform(std::mt19937& g, float lo, float hi) {
  std::uniform_real_distribution<double> u(std::log(lo), std::log(hi));
  return static_cast<float>(std::exp(u(g)));
}

// A state the commands can leave behind (the limits of the state blocks).
void random_state(std::mt19937& g) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  auto real = [&](double lo, double hi) { return static_cast<float>(std::uniform_real_distribution<double>(lo, hi)(g)); };
  auto any_real = [&] {  // any finite float, of any magnitude
    float m = log_uniform(g, 1.0e-38f, 3.0e38f);
    return pick(0, 9) == 0 ? 0.0f : (pick(0, 1) ? m : -m);
  };
  reset_program_state();
  rdfdef();
  std::string title;
  int n = pick(0, 75);
  for (int i = 0; i < n; ++i) title += static_cast<char>(pick(32, 122));
  plabel.title = title;
  flags.lbell = pick(0, 1);
  static const int kLengths[] = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
  nsgnl.iadflag = static_cast<std::int16_t>(pick(1, 5));
  nsgnl.nfft = static_cast<std::int16_t>(kLengths[pick(0, nsgnl.iadflag == 1 ? 8 : 7)]);
  nsgnl.iclk = static_cast<std::int16_t>(pick(20, 500));
  tyxdt();
  // Limits sometimes a hair apart, so that they are written alike.
  paxes.flo = real(nsgnl.df, nsgnl.fmax);
  paxes.fhi = pick(0, 3) == 0 ? paxes.flo * 1.000001f : real(paxes.flo, nsgnl.fmax);
  paxes.yl = log_uniform(g, 1.0e-30f, 1.0e30f);
  paxes.yh = pick(0, 3) == 0 ? paxes.yl * 1.000004f : log_uniform(g, paxes.yl, 3.0e38f);
  paxes.dmin = real(-1000, 1000);
  paxes.dmax = pick(0, 3) == 0 ? paxes.dmin + 1.0e-4f : real(paxes.dmin, 2000);
  paxes.feemin = real(-100, 10);
  paxes.feemax = pick(0, 3) == 0 ? paxes.feemin : real(paxes.feemin, 20);
  paxes.ayh = any_real();
  paxes.ayl = any_real();
  paxes.lgt = static_cast<std::int16_t>(pick(0, 3));
  paxes.ntics = static_cast<std::int16_t>(pick(-32768, 32767));
  paxes.idb = static_cast<std::int16_t>(pick(0, 1) ? 1 : -1);
  paxes.dbref = log_uniform(g, 1.18e-38f, 3.4e38f);
  nsgnl.volt = pick(0, 9) == 0 ? 10.0f : real(1.0e-6, 10.0);
  nsgnl.navg = static_cast<std::int16_t>(pick(1, 32767));
  nsgnl.ichand = static_cast<std::int16_t>(pick(-32768, 32767));
  nsgnl.tcor = any_real();
  plabel.ig0 = static_cast<std::int16_t>(pick(-32768, 32767));
  plabel.ig1 = static_cast<std::int16_t>(pick(-32768, 32767));
  globals.iffmt = static_cast<std::int16_t>(pick(0, 1));
  globals.isize = static_cast<std::int16_t>(pick(1, 32767));
  globals.igrd = static_cast<std::int16_t>(pick(0, 4));
  for (int i = 1; i <= 20; ++i) colors.icolmap(i) = static_cast<std::int16_t>(pick(0, 15));
}

TEST(SetupRoundTrip, GeneratedStatesComeBack) {
  std::mt19937 g(20261224);
  for (int run = 0; run < 20000; ++run) {
    random_state(g);
    expect_read_back(wdflines(), "state " + std::to_string(run));
    if (::testing::Test::HasFailure()) return;
  }
}

// A field in one of the notations a person may type: another number form,
// blanks anywhere, or nothing at all.
std::string random_real_field(std::mt19937& g, float v) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
  std::string s;
  switch (pick(0, 4)) {
    case 0: s = fmt_G(v, 12, 5); break;
    case 1: s = fmt_E(v, 12, 4); break;
    case 2: s = fmt_F(v, 12, pick(0, 3)); break;
    case 3: {
      std::string e = fmt_E(v, 12, 5, 1);
      std::size_t at = e.find('E');
      s = pick(0, 1) ? e.replace(at, 1, "D") : e.erase(at, 1);  // 1.2D+03, or 1.2+03
      break;
    }
    default: s = "            "; break;
  }
  if (s.find('*') != std::string::npos) s = fmt_G(v, 12, 5);  // would not fit: as the writer would
  if (pick(0, 3) == 0) {  // blanks moved inside the field
    std::string t;
    for (char c : s) {
      if (c == ' ') continue;
      t += c;
      if (pick(0, 4) == 0 && t.size() < 12) t += ' ';
    }
    s = t;
  }
  s.resize(12, ' ');
  return s;
}

TEST(SetupRoundTrip, GeneratedFilesComeBack) {
  std::mt19937 g(8);
  int taken = 0;
  for (int run = 0; run < 5000; ++run) {
    random_state(g);
    std::vector<std::string> l = split(wdflines());
    const std::size_t reals[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 18, 22, 26};
    for (std::size_t k : reals) {
      std::optional<float> v = fmt_read_real(l[k].substr(10));
      ASSERT_TRUE(v);
      l[k] = l[k].substr(0, 10) + random_real_field(g, *v);
    }
    std::string text;
    for (const auto& s : l) text += s + (std::uniform_int_distribution<int>(0, 1)(g) ? "\r\n" : "\n");
    reset_program_state();
    rdfdef();
    if (!rdflines(text)) continue;  // blank fields may make a file the program cannot hold
    ++taken;
    expect_read_back(wdflines(), "file " + std::to_string(run));
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(taken, 2000);  // a blank dbref (zero) is refused, and so on
}

}  // namespace
