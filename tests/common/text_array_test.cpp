// Fixed-length texts and the two index bases of the array views.
#include <gtest/gtest.h>

#include <cstring>

#include "common/array.h"
#include "common/text.h"

namespace {

TEST(Text, AssignmentPadsAndTruncates) {
  Text<6> t("ab");
  EXPECT_EQ(std::string(t.c_str()), "ab    ");  // blank padded, NUL after column 6
  EXPECT_EQ(t.c[6], '\0');
  EXPECT_EQ(t.len_trim(), 2u);
  t = "abcdefgh";
  EXPECT_EQ(t.view(), "abcdef");
  Text<3> s;
  s = t;  // longer text into a shorter one
  EXPECT_EQ(s.view(), "abc");
  Text<5> blank;
  EXPECT_EQ(blank.view(), "     ");
  EXPECT_EQ(blank.len_trim(), 0u);
  EXPECT_EQ(Text<4>(" a  ").trimmed(), " a");  // leading blanks stay
}

TEST(Text, ShownStopsAtNulAndTrailingBlanks) {
  Text<12> t("volt: 5.0 ");
  t(8) = '\0';  // a NUL ends what is drawn even with text after it
  EXPECT_EQ(t.shown(), "volt: 5");
  EXPECT_EQ(t.len_trim(), 9u);  // LEN_TRIM counts past the NUL
  Text<6> u("ab  ");
  EXPECT_EQ(u.shown(), "ab");
}

TEST(Text, ComparisonPadsTheShorterWithBlanks) {
  Text<6> t("ab");
  EXPECT_TRUE(t == "ab");
  EXPECT_TRUE(t == "ab        ");
  EXPECT_FALSE(t == "abc");
  EXPECT_FALSE(t == "ab       x");
  EXPECT_TRUE(t == Text<2>("ab"));
  EXPECT_FALSE(t == Text<8>(" ab"));
}

TEST(Text, SubstringsAreOneBasedAndInclusive) {
  Text<8> t("abcdefgh");
  EXPECT_EQ(t.sub(3, 5), "cde");
  EXPECT_EQ(t(1), 'a');
  EXPECT_EQ(t[1], 'b');
  t.set_sub(2, 4, "XY");  // short source: the rest of the slice is blanked
  EXPECT_EQ(t.view(), "aXY efgh");
  t.set_sub(7, 8, "1234");  // long source: cut to the slice, nothing beyond it
  EXPECT_EQ(t.view(), "aXY ef12");
  EXPECT_EQ(t.c[8], '\0');
}

TEST(Array, OneBasedAndZeroBasedViewsShareStorage) {
  Arr<float, 5> a;
  for (long i = 1; i <= 5; ++i) a(i) = static_cast<float>(10 * i);
  EXPECT_EQ(a[0], 10.0f);
  EXPECT_EQ(a[4], 50.0f);
  Vec<float> v = a.view();
  EXPECT_EQ(v.size(), 5);
  EXPECT_EQ(v(1), 10.0f);
  v[2] = -1.0f;
  EXPECT_EQ(a(3), -1.0f);
  Vec<float> tail = v.from(4);  // elements 4..5 as 1..2
  EXPECT_EQ(tail.size(), 2);
  EXPECT_EQ(tail(1), 40.0f);
  EXPECT_EQ(tail[1], 50.0f);
  float sum = 0;
  for (float x : tail) sum += x;
  EXPECT_EQ(sum, 90.0f);
}

#if defined(TYRAX_BOUNDS)
TEST(ArrayDeathTest, IndexOutsideTheStorageAborts) {
  Arr<int, 4> a;
  Vec<int> v = a.view().from(2);
  EXPECT_DEATH(a(0), "out of range");
  EXPECT_DEATH(a[4], "out of range");
  EXPECT_DEATH(v(4), "out of range");  // view of 3 elements
  EXPECT_DEATH(v[-1], "out of range");
}
#endif

}  // namespace
