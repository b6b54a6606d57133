// Tick spacing, grid positions, decade ticks, integer bounds and label texts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plot/axes.h"

namespace {

TEST(NumTics, StepAndFirstTick) {
  struct Case { float a, b, t0, dt; };
  const Case cases[] = {
      {0, 10, 1, 1},         {0, 1, 0.1f, 0.1f},     {0, 3, 0.2f, 0.2f},
      {0, 0.05f, 0.005f, 0.005f}, {10, 0, 1, 1},     // reversed ends
      {20, 100, 30, 10},     // 80: leading 8 becomes 10
      {0, 450, 50, 50},      // 4 becomes 5
      {0, 0.7f, 0.05f, 0.05f},
      {-25, 0, -22, 2},      // truncation goes toward zero for a negative end
      {5, 5, 5, 1},          // no range
  };
  for (const Case& c : cases) {
    float t0 = -99, dt = -99;
    NUM_TICS(c.a, c.b, t0, dt);
    EXPECT_FLOAT_EQ(dt, c.dt) << c.a << " .. " << c.b;
    EXPECT_FLOAT_EQ(t0, c.t0) << c.a << " .. " << c.b;
  }
}

void expect_positions(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4f * (1 + std::abs(want[i]))) << i;
}

TEST(GridPositions, EqualAutomaticAndNone) {
  expect_positions(grdpos(4, 0, 100), {25, 50, 75, 100});
  expect_positions(grdpos(4, 100, 0), {75, 50, 25, 0});  // reversed window steps backward
  expect_positions(grdpos(-1, 0, 10), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  // 60 steps by 5; -40/5 truncated, plus 1, puts the first line at -35, the last beyond the top is clipped
  expect_positions(grdpos(-1, -40, 20), {-35, -30, -25, -20, -15, -10, -5, 0, 5, 10, 15, 20, 25});
  // 0 .. 1.9 steps by 0.1 and would need 20 lines: a single one at the first tick
  expect_positions(grdpos(-1, 0, 1.9f), {0.1f});
  // 19.5 counts as 19 lines (the count is truncated before it is compared): 0.1 .. 1.9
  std::vector<float> nineteen;
  for (int i = 1; i <= 19; ++i) nineteen.push_back(0.1f * i);
  expect_positions(grdpos(-1, 0, 1.85f), nineteen);
  EXPECT_TRUE(grdpos(0, 0, 100).empty());
}

TEST(DecadeTicks, TwentyHertzToTwentyKilohertz) {
  std::vector<float> all, sparse;
  for (const Ltick& t : ltcks(3, 20, 20000)) {
    all.push_back(t.v);
    if (t.line) sparse.push_back(t.v);
  }
  // ticks at every mantissa from 30 (CEIL of 2.0 is 3) up to 10000; none at 20000
  std::vector<float> want;
  for (float d : {10.0f, 100.0f, 1000.0f})
    for (int m = (d == 10.0f ? 3 : 1); m <= 9; ++m) want.push_back(m * d);
  want.push_back(10000);
  expect_positions(all, want);
  expect_positions(sparse, {50, 100, 200, 500, 1000, 2000, 5000, 10000});

  int lines1 = 0, lines0 = 0;
  for (const Ltick& t : ltcks(1, 20, 20000)) lines1 += t.line;
  for (const Ltick& t : ltcks(0, 20, 20000)) lines0 += t.line;
  EXPECT_EQ(lines1, static_cast<int>(want.size()));
  EXPECT_EQ(lines0, 0);

  // a window below one: 0.02 .. 0.5 kHz
  std::vector<float> small;
  for (const Ltick& t : ltcks(0, 0.02f, 0.5f)) small.push_back(t.v);
  expect_positions(small, {0.03f, 0.04f, 0.05f, 0.06f, 0.07f, 0.08f, 0.09f, 0.1f, 0.2f, 0.3f, 0.4f});

  EXPECT_TRUE(ltcks(1, 0, 100).empty());  // no decades without a positive lower end
}

TEST(CeilFloor, StrictlyBeyond) {
  struct Case { float x, ceil, floor; };
  const Case cases[] = {{2.0f, 3, 2}, {-2.5f, -2, -3}, {-2.0f, -2, -3}, {2.5f, 3, 2}, {0.0f, 1, -1}, {0.3f, 1, 0}};
  for (const Case& c : cases) {
    float r = 99;
    CEIL(r, c.x);
    EXPECT_EQ(r, c.ceil) << c.x;
    FLOOR(r, c.x);
    EXPECT_EQ(r, c.floor) << c.x;
  }
}

TEST(Labels, Texts) {
  struct Case { float v; const char* text; };
  const Case cases[] = {
      {0, "0.0"},          {0.001f, "0.001"},   {0.0009f, "9.0E-04"}, {1000, "1.0E+03"},
      {999.5f, "999.5"},   {12.3456f, "12.346"}, {0.5f, "0.5"},        {123.456f, "123.45"},
      {-123.456f, "-123.4"}, {100, "100.0"},    {20, "20.0"},          {-5.0e-4f, "-5.0E-04"},
      {12000, "1.2E+04"},  {0.025f, "0.025"},   {-60, "-60.0"},        {2.0e-5f, "2.0E-05"},
  };
  for (const Case& c : cases) EXPECT_EQ(lbtext(c.v), c.text) << c.v;
}

TEST(Labels, SgobbelEndsTheTextWithNul) {
  char s[12];
  std::memcpy(s, "   2.000    ", 12);
  int n = -1;
  SGOBBEL(s, 12, n);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(std::string(s, 3), "2.0");
  EXPECT_EQ(s[3], '\0');
  EXPECT_EQ(LENSTR(std::string_view(s, 12)), 3);

  std::memcpy(s, "    .250    ", 12);  // a point without its zero gets one
  SGOBBEL(s, 12, n);
  EXPECT_EQ(std::string(s, static_cast<std::size_t>(n)), "0.25");
}

TEST(Lenstr, TrailingBlanksAndNul) {
  using namespace std::string_literals;
  EXPECT_EQ(LENSTR("abc   "), 3);
  EXPECT_EQ(LENSTR("ab\0cd"s), 2);
  EXPECT_EQ(LENSTR("ab \0cd"s), 3);  // the blank before the NUL counts
  EXPECT_EQ(LENSTR("   \0  "s), 3);
  EXPECT_EQ(LENSTR("    "), 0);
  EXPECT_EQ(LENSTR(""), 0);
  EXPECT_EQ(LENSTR(" a b"), 4);
}

}  // namespace
