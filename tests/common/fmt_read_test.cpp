// The read side of the number edits: what a field holds, and what is refused.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "common/fmt.h"

namespace {

constexpr float kNo = NAN;  // refused

TEST(FmtRead, Reals) {
  struct Case {
    const char* field;
    float v;  // kNo: refused
  } cases[] = {
      // blanks (and tabs) do not count; a blank field is zero
      {"", 0.0f}, {"            ", 0.0f}, {"\t ", 0.0f}, {"  5 . 2 ", 5.2f}, {"\t2.5\t", 2.5f},
      // mantissa forms
      {"5", 5.0f}, {"5.", 5.0f}, {".5", 0.5f}, {"-.5", -0.5f}, {"+3", 3.0f}, {"-0", -0.0f},
      {"  25000.    ", 25000.0f}, {" -10.000    ", -10.0f},
      // exponents: E, D (either case), or a sign alone
      {"1e3", 1000.0f}, {"1E-3", 1.0e-3f}, {"25.0D-1", 2.5f}, {"2.5d0", 2.5f}, {"0.25+01", 2.5f},
      {"1.5-3", 1.5e-3f}, {" 0.10000E-03", 1.0e-4f}, {"1.e1", 10.0f}, {"1 e 1", 10.0f},
      // the range of a float: the nearest float, refused beyond it, zero below it
      {"3.4e38", 3.4e38f}, {"0.34028E+39", 3.4028e38f}, {"3.40282356e38", FLT_MAX},
      {"1e39", kNo}, {"-1e39", kNo}, {"1e99999999999", kNo}, {"1.4E-45", 1.4e-45f}, {"1e-50", 0.0f},
      // not numbers
      {"--", kNo}, {"+", kNo}, {".", kNo}, {"-.", kNo}, {"e5", kNo}, {"1e", kNo}, {"1e+", kNo},
      {"1.2.3", kNo}, {"1-", kNo}, {"1e3.5", kNo}, {"5.0x00", kNo}, {"1e3e3", kNo}, {"0x10", kNo},
      {"inf", kNo}, {"NaN", kNo}, {"1,5", kNo},
  };
  for (const Case& c : cases) {
    std::optional<float> v = fmt_read_real(c.field);
    if (std::isnan(c.v)) {
      EXPECT_FALSE(v.has_value()) << '"' << c.field << "\" gave " << *v;
    } else {
      ASSERT_TRUE(v.has_value()) << '"' << c.field << '"';
      EXPECT_EQ(*v, c.v) << '"' << c.field << '"';
      EXPECT_EQ(std::signbit(*v), std::signbit(c.v)) << '"' << c.field << '"';
    }
  }
}

TEST(FmtRead, Integers) {
  struct Case {
    const char* field;
    bool ok;
    int v;
  } cases[] = {
      {"", true, 0},         {"      ", true, 0},      {"   512", true, 512},  {"+ 4 2", true, 42},
      {"-32768", true, -32768}, {"32767", true, 32767}, {"\t-1", true, -1},    {"0000000000007", true, 7},
      {"32768", false, 0},   {"-32769", false, 0},     {"99999999999999999999", false, 0},
      {"-", false, 0},       {"+", false, 0},          {"1.0", false, 0},     {"1e3", false, 0},
      {"12-", false, 0},     {"--1", false, 0},        {"x", false, 0},
  };
  for (const Case& c : cases) {
    std::optional<std::int16_t> v = fmt_read_int(c.field);
    ASSERT_EQ(v.has_value(), c.ok) << '"' << c.field << '"';
    if (c.ok) {
      EXPECT_EQ(*v, c.v) << '"' << c.field << '"';
    }
  }
}

TEST(FmtRead, ColumnsOfALine) {
  EXPECT_EQ(fmt_field("volt        5.0000    ", 11, 22), "  5.0000    ");
  EXPECT_EQ(fmt_field("nfft       512", 9, 14), "   512");
  EXPECT_EQ(fmt_field("short", 4, 8), "rt   ");  // blank on the right of a short line
  EXPECT_EQ(fmt_field("", 1, 3), "   ");
}

// Every real the writer's G12.5 and E12.5 forms produce reads back to a float
// that is written the same way again.
TEST(FmtRead, WrittenFormsReadBack) {
  const float values[] = {0.0f, -0.0f, 1.0e-4f, 97.65625f, 25000.0f, -10.0f, 3.25e-7f, 1.0e-38f,
                          1.4e-45f, FLT_MAX, -FLT_MAX, 0.99999499f, 123456.7f, 1.18e-38f};
  for (float v : values) {
    std::optional<float> g = fmt_read_real(fmt_G(v, 12, 5));
    std::optional<float> e = fmt_read_real(fmt_E(v, 12, 5));
    ASSERT_TRUE(g && e) << v;
    EXPECT_EQ(fmt_G(*g, 12, 5), fmt_G(v, 12, 5)) << v;
    EXPECT_EQ(fmt_E(*e, 12, 5), fmt_E(v, 12, 5)) << v;
  }
}

}  // namespace
