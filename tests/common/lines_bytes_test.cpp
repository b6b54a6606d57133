// The line splitter of our text files and the little-endian numbers of our
// binary files, against texts and bytes worked out by hand.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/le_bytes.h"
#include "common/lines.h"

namespace {

using namespace std::string_view_literals;

struct Want {
  std::string_view text;
  bool ended;
};

TEST(Lines, SplitAsOurFilesAreRead) {
  struct Case {
    std::string_view text;
    std::vector<Want> lines;
  } cases[] = {
      {""sv, {}},
      {"a"sv, {{"a", false}}},
      {"a\n"sv, {{"a", true}}},
      {"a\r\n"sv, {{"a", true}}},
      {"a\r\nb"sv, {{"a", true}, {"b", false}}},
      {"a\nb\r\n"sv, {{"a", true}, {"b", true}}},
      // An empty line before the end is a line; nothing follows the last LF.
      {"a\n\n"sv, {{"a", true}, {"", true}}},
      {"\n"sv, {{"", true}}},
      {"\r\n\r\n"sv, {{"", true}, {"", true}}},
      // A CR anywhere but at the line end is the line's own.
      {"a\rb\r\n"sv, {{"a\rb", true}}},
      {"\ra\n"sv, {{"\ra", true}}},
      {"a\r\r\n"sv, {{"a\r", true}}},
      // A CR LF cut short at the end of the text.
      {"a\r"sv, {{"a", false}}},
      {"\r"sv, {{"", false}}},
      {"a\n\r"sv, {{"a", true}, {"", false}}},
      {"a\r\rb"sv, {{"a\r\rb", false}}},
      // Every other byte is text, NUL included.
      {"x\0y\n\xff"sv, {{"x\0y"sv, true}, {"\xff", false}}},
  };
  for (const Case& c : cases) {
    std::vector<TextLine> got = split_lines(c.text);
    ASSERT_EQ(got.size(), c.lines.size()) << testing::PrintToString(std::string(c.text));
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].text, c.lines[k].text) << testing::PrintToString(std::string(c.text)) << " line " << k;
      EXPECT_EQ(got[k].ended, c.lines[k].ended) << testing::PrintToString(std::string(c.text)) << " line " << k;
    }
  }
}

// A reader that takes bytes of its own first (the data file's binary form
// falls back to lines) goes on from any offset; the offset moves past each
// line end and stays at the end.
TEST(Lines, NextLineFromAnOffset) {
  const std::string_view text = "ab\r\ncd\nef"sv;
  struct Step {
    std::size_t from;
    std::string_view line;
    bool ended;
    std::size_t to;
  } steps[] = {
      {0, "ab", true, 4}, {4, "cd", true, 7}, {7, "ef", false, 9},
      {1, "b", true, 4},  {3, "", true, 4},   {8, "f", false, 9},
  };
  for (const Step& s : steps) {
    std::size_t at = s.from;
    TextLine l;
    ASSERT_TRUE(next_line(text, at, l)) << s.from;
    EXPECT_EQ(l.text, s.line) << s.from;
    EXPECT_EQ(l.ended, s.ended) << s.from;
    EXPECT_EQ(at, s.to) << s.from;
  }
  for (std::size_t end : {text.size(), text.size() + 5}) {
    std::size_t at = end;
    TextLine l;
    EXPECT_FALSE(next_line(text, at, l)) << end;
    EXPECT_EQ(at, end);
  }
}

TEST(LeBytes, SixteenBitWords) {
  struct Case {
    std::uint16_t u;
    std::int16_t i;  // the same bits as a signed word
    std::string_view bytes;
  } cases[] = {
      {0x0000, 0, "\x00\x00"sv},        {0x0001, 1, "\x01\x00"sv},
      {0x0100, 256, "\x00\x01"sv},      {0x1234, 0x1234, "\x34\x12"sv},
      {0x7fff, 32767, "\xff\x7f"sv},    {0x8000, -32768, "\x00\x80"sv},
      {0xfffe, -2, "\xfe\xff"sv},       {0xffff, -1, "\xff\xff"sv},
  };
  for (const Case& c : cases) {
    std::string u, i;
    put_u16(u, c.u);
    put_i16(i, c.i);
    EXPECT_EQ(u, c.bytes) << c.u;
    EXPECT_EQ(i, c.bytes) << c.i;
    // Read back from the middle of a longer string.
    const std::string at3 = "abc" + std::string(c.bytes) + "z";
    EXPECT_EQ(get_u16(at3, 3), c.u);
    EXPECT_EQ(get_i16(at3, 3), c.i);
  }
}

TEST(LeBytes, ThirtyTwoBitWordsAndSingles) {
  struct Case {
    std::uint32_t bits;
    float value;  // the single with these bits
    std::string_view bytes;
  } cases[] = {
      {0x00000000u, 0.0f, "\x00\x00\x00\x00"sv},
      {0x80000000u, -0.0f, "\x00\x00\x00\x80"sv},
      {0x3f800000u, 1.0f, "\x00\x00\x80\x3f"sv},
      {0xc0200000u, -2.5f, "\x00\x00\x20\xc0"sv},
      {0x3dcccccdu, 0.1f, "\xcd\xcc\xcc\x3d"sv},
      {0x44fa0000u, 2000.0f, "\x00\x00\xfa\x44"sv},
      {0x00000001u, 1.4e-45f, "\x01\x00\x00\x00"sv},  // the smallest denormal
      {0x7f800000u, std::bit_cast<float>(0x7f800000u), "\x00\x00\x80\x7f"sv},  // infinity
      {0x7fc00001u, std::bit_cast<float>(0x7fc00001u), "\x01\x00\xc0\x7f"sv},  // a NaN keeps its payload
  };
  for (const Case& c : cases) {
    std::string u, f;
    put_u32(u, c.bits);
    put_f32(f, c.value);
    EXPECT_EQ(u, c.bytes) << std::hex << c.bits;
    EXPECT_EQ(f, c.bytes) << std::hex << c.bits;
    const std::string at5 = "hdr:\x01" + std::string(c.bytes);
    EXPECT_EQ(get_u32(at5, 5), c.bits) << std::hex << c.bits;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(get_f32(at5, 5)), c.bits) << std::hex << c.bits;
  }
  // Unsigned words beyond the sign bit, as the WAV and MAT headers hold them.
  std::string s;
  put_u32(s, 0x12345678u);
  put_u32(s, 0xfffffffeu);
  EXPECT_EQ(s, "\x78\x56\x34\x12\xfe\xff\xff\xff"sv);
  EXPECT_EQ(get_u32(s, 4), 0xfffffffeu);
  EXPECT_EQ(get_u32(s, 2), 0xfffe1234u);
}

// The same bytes appended to a vector of bytes as to a string.
TEST(LeBytes, IntoAByteVector) {
  std::vector<unsigned char> v;
  put_i16(v, -2);
  put_f32(v, 1.0f);
  put_u32(v, 0x01020304u);
  EXPECT_EQ(v, (std::vector<unsigned char>{0xfe, 0xff, 0x00, 0x00, 0x80, 0x3f, 0x04, 0x03, 0x02, 0x01}));
}

}  // namespace
