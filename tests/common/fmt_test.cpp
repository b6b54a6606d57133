// Number edits against the text gfortran prints for the same single-precision values
// (fmt_table.inc, written by fmt_cases.f90).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "common/fmt.h"

namespace {

struct FmtRealCase {
  char edit;
  int w, d, k;
  std::uint32_t bits;
  const char* text;
};
struct FmtIntCase {
  int w;
  long v;
  const char* text;
};

#include "common/fmt_table.inc"

float from_bits(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, sizeof f);
  return f;
}

std::string edit(const FmtRealCase& c) {
  float v = from_bits(c.bits);
  switch (c.edit) {
    case 'F': return fmt_F(v, c.w, c.d);
    case 'E': return fmt_E(v, c.w, c.d, c.k);
    default: return fmt_G(v, c.w, c.d, c.k);
  }
}

TEST(Fmt, RealEditsMatchTable) {
  int bad = 0;
  for (const auto& c : kFmtReal) {
    std::string got = edit(c);
    if (got != c.text && ++bad <= 20)
      ADD_FAILURE() << c.k << "P" << c.edit << c.w << "." << c.d << " of " << from_bits(c.bits) << " (0x"
                    << std::hex << c.bits << std::dec << "): expected \"" << c.text << "\", got \"" << got << "\"";
  }
  EXPECT_EQ(bad, 0);
}

TEST(Fmt, IntegerEditsMatchTable) {
  for (const auto& c : kFmtInt) EXPECT_EQ(fmt_I(c.v, c.w), c.text) << "I" << c.w << " of " << c.v;
}

// The examples the displays and files are laid out around.
TEST(Fmt, LayoutExamples) {
  EXPECT_EQ(fmt_G(5.0f, 9, 3), " 5.00    ");
  EXPECT_EQ(fmt_G(1.0e-4f, 9, 3), "0.100E-03");
  EXPECT_EQ(fmt_G(25000.0f, 12, 5), "  25000.    ");
  EXPECT_EQ(fmt_E(1234.5f, 12, 5), " 0.12345E+04");
  EXPECT_EQ(fmt_E(-0.001f, 12, 5), "-0.10000E-02");
  EXPECT_EQ(fmt_G(1.0e-4f, 10, 3, 1), " 1.000E-04");
  EXPECT_EQ(fmt_E(1.2e4f, 8, 1, 1), " 1.2E+04");
  EXPECT_EQ(fmt_I(16384, 5), "16384");
}

// A double argument is edited as the float it converts to.
TEST(Fmt, ArgumentIsTakenAsReal) {
  EXPECT_EQ(fmt_F(0.125, 4, 2), "0.12");             // exact tie, to even
  EXPECT_EQ(fmt_F(2.675, 5, 2), " 2.67");            // float 2.67499995...
  EXPECT_EQ(fmt_E(1.0e300, 12, 5), "    Infinity");  // beyond a float
}

}  // namespace
