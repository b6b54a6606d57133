#include "pc/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool blank(const std::uint8_t* g) {
  for (int y = 0; y < pc::kFontH; ++y)
    if (g[y]) return false;
  return true;
}
bool on(std::uint8_t code, int x, int y) { return (pc::glyph(code)[y] >> (7 - x)) & 1; }

std::string picture(std::uint8_t code) {
  std::string s;
  for (int y = 0; y < pc::kFontH; ++y) {
    for (int x = 0; x < pc::kFontW; ++x) s += on(code, x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

TEST(Font, PrintableAsciiIsDistinctAndSpaced) {
  EXPECT_TRUE(blank(pc::glyph(' ')));
  EXPECT_TRUE(blank(pc::glyph(0)));
  for (int a = 32; a <= 126; ++a) {
    const auto ca = static_cast<std::uint8_t>(a);
    EXPECT_TRUE(pc::has_glyph(ca)) << a;
    if (a > 32) {
      EXPECT_FALSE(blank(pc::glyph(ca))) << "'" << char(a) << "' is empty";
    }
    // The right column separates neighbours; only the underscore runs on.
    if (a != '_') {
      for (int y = 0; y < pc::kFontH; ++y) EXPECT_FALSE(on(ca, 7, y)) << "'" << char(a) << "' row " << y;
    }
    for (int b = a + 1; b <= 126; ++b)
      EXPECT_NE(std::memcmp(pc::glyph(ca), pc::glyph(static_cast<std::uint8_t>(b)), pc::kFontH), 0)
          << "'" << char(a) << "' and '" << char(b) << "' look the same:\n" << picture(ca);
  }
  for (int c : {0xEA, 0xF8, 0xE6}) {
    EXPECT_TRUE(pc::has_glyph(static_cast<std::uint8_t>(c))) << c;
    for (int a = 33; a <= 126; ++a)
      EXPECT_NE(std::memcmp(pc::glyph(static_cast<std::uint8_t>(c)), pc::glyph(static_cast<std::uint8_t>(a)), 8), 0)
          << c << " looks like '" << char(a) << "'";
  }
  // A code nobody drew shows blank.
  EXPECT_FALSE(pc::has_glyph(0xB0));
  EXPECT_TRUE(blank(pc::glyph(0xB0)));
}

// The double-line frame: which sides of the cell each character leaves by.
struct Frame {
  std::uint8_t code;
  bool n, s, w, e;
};
const Frame kFrames[] = {
    {0xB9, 1, 1, 1, 0},  // ╣
    {0xBA, 1, 1, 0, 0},  // ║
    {0xBB, 0, 1, 1, 0},  // ╗
    {0xBC, 1, 0, 1, 0},  // ╝
    {0xC8, 1, 0, 0, 1},  // ╚
    {0xC9, 0, 1, 0, 1},  // ╔
    {0xCA, 1, 0, 1, 1},  // ╩
    {0xCB, 0, 1, 1, 1},  // ╦
    {0xCC, 1, 1, 0, 1},  // ╠
    {0xCD, 0, 0, 1, 1},  // ═
    {0xCE, 1, 1, 1, 1},  // ╬
};

// Lit pixels along one edge of a cell, as a bit mask over the edge.
unsigned edge(std::uint8_t code, char side) {
  unsigned m = 0;
  for (int i = 0; i < 8; ++i) {
    int x = side == 'w' ? 0 : side == 'e' ? 7 : i;
    int y = side == 'n' ? 0 : side == 's' ? 7 : i;
    m |= unsigned(on(code, x, y)) << i;
  }
  return m;
}

TEST(Font, FrameCharactersJoinCellToCell) {
  for (const Frame& f : kFrames) {
    SCOPED_TRACE(picture(f.code));
    EXPECT_TRUE(pc::has_glyph(f.code));
    // Two parallel lines leave by each connected side; nothing touches the others.
    for (auto [side, connected] : {std::pair{'n', f.n}, {'s', f.s}, {'w', f.w}, {'e', f.e}}) {
      unsigned m = edge(f.code, side);
      if (connected)
        EXPECT_EQ(__builtin_popcount(m), 2) << side;
      else
        EXPECT_EQ(m, 0u) << side;
    }
  }
  // Any character that leaves east meets any that enters from the west on
  // the same rows, and likewise north-south.
  for (const Frame& a : kFrames)
    for (const Frame& b : kFrames) {
      if (a.e && b.w) {
        EXPECT_EQ(edge(a.code, 'e'), edge(b.code, 'w')) << int(a.code) << " then " << int(b.code);
      }
      if (a.s && b.n) {
        EXPECT_EQ(edge(a.code, 's'), edge(b.code, 'n')) << int(a.code) << " above " << int(b.code);
      }
    }
}

}  // namespace
