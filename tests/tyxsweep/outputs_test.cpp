// The text forms with numbers no reader takes: a response that is not
// finite (NaN, an infinity) must still give rows of three finite numbers in
// the FRD forms, and in the CSV a finite number or "nan" (what
// numpy.loadtxt reads) in every cell.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tyxsweep/outputs.h"

namespace {

using cd = std::complex<double>;

bool finite_number(const std::string& s) {
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  return !s.empty() && *end == '\0' && std::isfinite(v);
}

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> v;
  std::string cell;
  std::istringstream in(line);
  while (std::getline(in, cell, sep)) v.push_back(cell);
  return v;
}

TEST(SweepOutputs, NoNonFiniteNumberInAnyRow) {
  SweepPlan p;
  std::string why;
  ASSERT_TRUE(sweep_plan(20, 20000, 1, 0.5, 48000, 1, 3, p, why)) << why;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  SweepResult r;
  const cd bad[] = {cd(nan, 0), cd(inf, 0), cd(-inf, inf), cd(0, nan), cd(1, 0)};
  double f = 100;
  for (const cd& h1 : bad)
    for (const cd& h2 : bad) {
      SweepRow row;
      row.f = f;
      f *= 1.01;
      row.h1 = h1;
      row.hk = {h2, std::nullopt};
      r.rows.push_back(row);
    }
  SweepInfo info;
  info.out = "x";
  info.backend = "model";
  for (const std::string& text : {sweep_frd(p, r, info), sweep_harmonic_frd(p, r, info, 2)}) {
    int rows = 0;
    for (const std::string& line : split(text, '\n')) {
      if (line.empty() || line[0] == '*') continue;
      ++rows;
      std::vector<std::string> cells = split(line, ' ');
      ASSERT_EQ(cells.size(), 3u) << line;
      for (const std::string& c : cells) ASSERT_TRUE(finite_number(c)) << line;
    }
    EXPECT_EQ(rows, 25);
  }
  std::vector<std::string> lines = split(sweep_csv(p, r), '\n');
  ASSERT_EQ(lines.size(), 26u);
  EXPECT_EQ(lines[0], "frequency_hz,h1_db,h1_deg,h2_db,h3_db,thd_percent");
  int nans = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells = split(lines[i], ',');
    ASSERT_EQ(cells.size(), 6u) << lines[i];
    for (const std::string& c : cells) {
      ASSERT_TRUE(c == "nan" || finite_number(c)) << lines[i];
      nans += c == "nan";
    }
    EXPECT_EQ(cells[4], "nan") << "H3 has no value in this row";
  }
  EXPECT_GE(nans, 25);
}

}  // namespace
