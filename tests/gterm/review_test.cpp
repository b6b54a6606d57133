// Texts that carry a NUL: blanks before it count, what follows it does not.
#include <string>

#include "fixture.h"
#include "pc/console.h"
#include "plot/text.h"

using namespace std::string_literals;
using TextLength = GtermTest;

TEST_F(TextLength, BlanksBeforeANulCountTrailingBlanksDoNot) {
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

using Closing = GtermTest;

// The program's end closes the terminal once more after an error path has
// already closed it and written its message: the message stays readable.
TEST_F(Closing, SecondFinittKeepsTheTextScreen) {
  open("vga");
  FINITT(0, 0);
  pc::console_line("Error text");
  ASSERT_EQ(pc::video.text_ch[0][0], 'E');
  FINISH(0, 0);
  EXPECT_EQ(pc::video.text_ch[0][0], 'E');
  EXPECT_EQ(pc::video_mode(), 3);
}

using Overwrite = GtermTest;

// Menus and prompts are replaced by writing over them: the background box of
// RPLTXT must take every pixel of the text that was there, on every display.
TEST_F(Overwrite, BlanksOverTextLeaveNoInk) {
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
