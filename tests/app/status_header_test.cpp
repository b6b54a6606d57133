// The status header, plot label, busy notice, curve colours, help pages and
// the colour dialog on the screen.
#include <string>

#include "app/commands.h"
#include "app/menus.h"
#include "app/screen_fixture.h"
#include "pc/video.h"
#include "ui/ui.h"

namespace {

std::string at(int x, int y, const std::string& text) {
  return "G " + std::to_string(x) + " " + std::to_string(y) + " " + text;
}

TEST_F(UiScreen, StatusHeader) {
  start("");
  flags.lcont = true;
  macst.lmacrun = true;
  HOME();
  int ix, iy;
  SEELOC(ix, iy);
  TYXHEAD();
  EXPECT_TRUE(traced(at(ix, iy, " voltage: 5.00    ; a/d mode: A mono; FFT length:   512")));
  EXPECT_TRUE(traced(at(0, txtpos.iyline2, " averages:    20; delay:  0.00     ms; noise type: Chirp")));
  EXPECT_TRUE(traced(at(0, txtpos.iyline3, " CONTINUOUS MODE")));
  EXPECT_TRUE(traced(at(29 * chw_, txtpos.iyline3, " MACRO RUN")));  // after fields of 17 and 12
  EXPECT_EQ(count_g(" MACRO SAVE"), 0);
  EXPECT_EQ(gterm.ixcur, 0);
  EXPECT_EQ(gterm.iycur, txtpos.iyline4);
  EXPECT_EQ(gterm.icol, colors.icolmap(17));
}

TEST_F(UiScreen, LabelBusyNoticeAndCurveColours) {
  start("");
  TWINDO(1000, 15000, 2000, 12000);
  MOVABS(123, 456);
  HEADER("my label   ");
  EXPECT_TRUE(traced(at(1000, 12000 + chh_ / 4, "my label")));
  EXPECT_EQ(gterm.ixcur, 123);
  EXPECT_EQ(gterm.iycur, 456);
  // A plot box up to the top of the screen: the label stays on the first line.
  TWINDO(1000, 15000, 2000, 16383);
  HEADER("top");
  EXPECT_TRUE(traced(at(1000, 16383 - chh_, "top")));

  WAIT_PLS();
  EXPECT_TRUE(traced(at(mbar.ixmb, mbar.iymb1, " ...PLEASE WAIT")));
  UNWAIT_PLS();
  EXPECT_EQ(gterm.ixcur, mbar.ixmb);
  EXPECT_EQ(gterm.iycur, mbar.iymb1);

  colors.icurve = 1;
  for (int k = 1; k <= 16; ++k) {
    GCLR();
    EXPECT_EQ(gterm.icol, k <= 15 ? k : 1) << k;
  }
}

TEST_F(UiScreen, HelpPage) {
  start("x");
  cmdst.imenu = 5;
  TYXHLP(command_of("hh"));
  EXPECT_TRUE(traced("C Control parameters"));
  EXPECT_TRUE(traced("C               (64,128,256,512,1024,2048,4096,8192,16384)"));
  EXPECT_TRUE(traced("C  eXit       - return to main menu"));
  EXPECT_TRUE(pc::in_graphics());
  // Not from a sub-menu, not for another code: nothing happens, no key is read.
  std::size_t n = trace().size();
  cmdst.imenu = 7;
  TYXHLP(command_of("hh"));
  cmdst.imenu = 1;
  TYXHLP(command_of("ax"));
  EXPECT_EQ(trace().size(), n);
}

TEST_F(UiScreen, ColourDialog) {
  // Foreground equal to background: the pair falls back to icolmap(15) on 0.
  start("3<Enter>3<Enter><Enter><Enter>n");
  TYXSC();
  EXPECT_EQ(colors.icolmap(17), 15);
  EXPECT_EQ(colors.icolmap(18), 0);
  EXPECT_EQ(colors.icolmap(19), 14);
  EXPECT_EQ(count_g("color  0 (black)"), 1);
  EXPECT_EQ(count_g("color 15"), 1);

  // Out-of-range screen colours are clamped; an illegal map value is asked
  // again; Escape ends the dialog with what was accepted.
  start("99<Enter><Enter>0<Enter><Enter>y16<Enter>9<Enter><Esc>");
  TYXSC();
  EXPECT_EQ(colors.icolmap(17), 15);
  EXPECT_EQ(colors.icolmap(19), 1);
  EXPECT_EQ(colors.icolmap(1), 9);
  EXPECT_EQ(colors.icolmap(2), 2);
  EXPECT_EQ(count_g("illegal value"), 1);
  EXPECT_EQ(count_g("Mapped color  1 - 9"), 1);

  // Escape right after an illegal value keeps the element's colour.
  start("<Enter><Enter><Enter><Enter>y0<Enter><Esc>");
  TYXSC();
  EXPECT_EQ(colors.icolmap(1), 1);

  // One colour: the list has colours 0 and 1, and the map elements 1 and 2.
  start("<Enter><Enter><Enter><Enter>y1<Enter>1<Enter>");
  colors.ncolor = 1;
  for (int i = 1; i <= 20; ++i) colors.icolmap(i) = i == 18 ? 0 : 1;
  TYXSC();
  EXPECT_EQ(count_g("color  1"), 1);
  EXPECT_EQ(count_g("color  2"), 0);
  EXPECT_EQ(count_g("Mapped color  2 - 1"), 1);
  EXPECT_EQ(count_g("Mapped color  3:"), 0);
}

}  // namespace
