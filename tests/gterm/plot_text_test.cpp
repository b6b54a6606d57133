// Text, titles, plot boxes and colours of the plot layer.
#include <string>

#include "common/program_end.h"
#include "fixture.h"
#include "gterm/display.h"
#include "pc/font.h"
#include "pc/session.h"
#include "pc/system.h"
#include "plot/colors.h"
#include "plot/text.h"

using namespace std::string_literals;
using PlotText = GtermTest;

TEST_F(PlotText, BoxcordLayouts) {
  open("vga");  // chw 208, chh 350: usable area x 832..15551, y 700..15158
  struct Case { int ncol, nrow, icol, irow, ixmin, ixmax, iymin, iymax; };
  const Case cases[] = {
      {1, 1, 1, 1, 1664, 14719, 1400, 14633},  // (8 chw, 4 chh) - (16383 - 8 chw, 16383 - 5 chh - 0.5)
      {2, 1, 1, 1, 1664, 7359, 1400, 14633},
      {2, 1, 2, 1, 9023, 14718, 1400, 14633},  // the right half
      {1, 2, 1, 1, 1664, 14719, 8629, 14633},
      {1, 2, 1, 2, 1664, 14719, 1400, 7404},   // rows count from the top
      {2, 2, 2, 2, 9023, 14718, 1400, 7404},
  };
  for (const Case& c : cases) {
    int a, b, d, e;
    BOXCORD(c.ncol, c.nrow, c.icol, c.irow, a, b, d, e);
    EXPECT_EQ(a, c.ixmin) << c.ncol << c.nrow << c.icol << c.irow;
    EXPECT_EQ(b, c.ixmax);
    EXPECT_EQ(d, c.iymin);
    EXPECT_EQ(e, c.iymax);
    int t0, t1, t2, t3;
    SEETW(t0, t1, t2, t3);
    EXPECT_EQ(t0, a);
    EXPECT_EQ(t3, e);
  }
  std::string trace = (dir_ / "t.txt").string();
  pc::SessionConfig cfg;
  cfg.trace_path = trace;
  pc::pc_start_with(cfg);
  EXPECT_EQ(support::expect_end([] { GWINDO(8, 1, 1, 1); }, 1).message, "boxcord");  // 14719 / 8 = 1839 < 2080
  EXPECT_THROW(GWINDO(1, 5, 1, 1), ProgramEnd);  // 14458 / 5 = 2891 < 3500
  GWINDO(7, 4, 7, 4);
  pc::pc_finish();
  auto l = lines_of(slurp(trace));
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0], "C  boxcord - too many cols; ntcol=8");
  EXPECT_EQ(l[1], "C  boxcord - too many rows; ntrow=5");
}

TEST_F(PlotText, TextsMoveTheBeamAndAreTraced) {
  std::string trace = (dir_ / "t.txt").string();
  pc::SessionConfig cfg;
  cfg.trace_path = trace;
  pc::pc_start_with(cfg);
  setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 11/14/23 22:13:20 UTC
  open("vga");
  MOVABS(2000, 3000);
  PHOR("dB (re 1V)   ");
  EXPECT_EQ(gterm.ixcur, 2000 + 10 * 208);
  EXPECT_EQ(gterm.iycur, 3000);
  PHOR("    ");
  MOVABS(500, 15000);
  PVER(std::string(80, 'v'));
  EXPECT_EQ(gterm.iycur, 15000 - 70 * 350);
  EXPECT_EQ(gterm.ixcur, 500);
  HEAD("Tyrax");
  EXPECT_EQ(gterm.iycur, 15000 - 70 * 350);  // beam back
  TWINDO(1664, 14719, 1400, 14633);
  TITLE("a title");
  pc::pc_finish();
  unsetenv("SOURCE_DATE_EPOCH");
  auto l = lines_of(slurp(trace));
  const std::vector<std::string> expected = {
      "G 2000 3000 dB (re 1V)",
      "G 500 15000 " + std::string(70, 'v'),
      "G 13887 16033 Tyrax",
      "G 13887 15683 11/14/23",
      "G 13887 15333 22:13:20",
      "G 13263 14720 a title",
  };
  EXPECT_EQ(l, expected);
}

TEST_F(PlotText, TextOnTheScreenAndRpltxtBackground) {
  open("vga");
  // A line the replacement text must blank out, then text over it.
  MOVABS(1000, 8000 + 35 * 3);
  DRWABS(9000, 8000 + 35 * 3);
  int py_line = (16383 - (8000 + 105)) / 35;
  MOVABS(1040, 8000);  // pixel column 40, row 239
  RPLTXT("Hi");
  const int px = 40, py = (16383 - 8000) / 35;
  for (int c = 0; c < 2; ++c) {
    const std::uint8_t* g = pc::glyph("Hi"[c]);
    for (int r = 0; r < 8; ++r)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(pc::get_pixel(px + 8 * c + x, py - 6 + r), ((g[r] >> (7 - x)) & 1) ? 7 : 0) << c << x << r;
  }
  EXPECT_EQ(py - py_line, 3);  // the line ran through the cell ...
  EXPECT_EQ(pc::get_pixel(px + 16, py_line), 0);  // ... and is blanked to the box's right edge
  EXPECT_NE(pc::get_pixel(px + 17, py_line), 0);
  EXPECT_EQ(gterm.ixcur, 1040 + 2 * 208);
}

TEST_F(PlotText, LineStylesOfColours) {
  const int table[20] = {22, 42, 64, 23, 43, 62, 82, 84, 32, 2242, 2262, 4262, 4222, 4422, 1, 4442, 4462, 4264, 4242, 3235};
  for (int l = 1; l <= 41; ++l) {
    int s;
    LINE(s, l);
    EXPECT_EQ(s, table[(l - 1) % 20]) << l;
  }
  open("ega");
  SETCOLOR(16);
  EXPECT_EQ(gterm.icol, 1);
  EXPECT_EQ(gterm.idash, 4442);
  EXPECT_EQ(gterm.imode, 4);
  SETCOLOR(21);
  EXPECT_EQ(gterm.idash, 22);
  MOVABS(0, 0);
  DRWABS(8000, 0);
  int n = ink();
  SETCOLOR(15);  // never clears
  EXPECT_EQ(ink(), n);
  EXPECT_EQ(gterm.idash, 1);
}

// Texts that carry a NUL: blanks before it count, what follows it does not.
TEST_F(PlotText, BlanksBeforeANulCountTrailingBlanksDoNot) {
  open("vga", "on");  // chw 208, chh 350
  MOVABS(1000, 5000);
  PHOR("ab \0zz"s);  // three cells
  EXPECT_EQ(gterm.ixcur, 1000 + 3 * 208);
  MOVABS(1000, 5000);
  PHOR("ab   ");  // two
  EXPECT_EQ(gterm.ixcur, 1000 + 2 * 208);
  MOVABS(1000, 5000);
  PVER("a \0b"s);  // 'a' and the blank
  EXPECT_EQ(gterm.iycur, 5000 - 2 * 350);
  TWINDO(2000, 12000, 2000, 12000);
  TITLE("t \0"s);
  FINITT(0, 0);
  auto r = records();
  const std::vector<std::string> expected = {
      "  1000  5000 m", "(ab ) hstring", "  1624  5000 m",
      "  1000  5000 m", "(ab) hstring", "  1416  5000 m",
      "  1000  5000 m", "  1000  4650 m", "(a) vstring", "  1000  4300 m", "( ) vstring",
      " 11584 12087 m", "(t ) hstring", " 12000 12087 m", "  1000  4300 m", "showgraf",
  };
  ASSERT_GE(r.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(r.begin() + 3, r.end()), expected);
}

// Menus and prompts are replaced by writing over them: the background box of
// RPLTXT must take every pixel of the text that was there, on every display.
TEST_F(PlotText, BlanksOverTextLeaveNoInk) {
  for (const char* esi : {"vga", "ega", "cga", "herc", "orda"}) {
    SCOPED_TRACE(esi);
    reset_gterm_state();
    open(esi);
    for (int y : {8000, 8000 + gterm.iypix / 2, 123}) {
      MOVABS(1000, y);
      RPLTXT("MENU Aq|gy_^");
      ASSERT_GT(ink(), 40);
      MOVABS(1000, y);
      RPLTXT(std::string(12, ' '));
      EXPECT_EQ(ink(), 0) << y;
    }
  }
}
