// The command reader and value entry checked against what a user sees: exits
// of every menu kind, the settings menus' refusals, the bell, recorded keys,
// the menu-key colours and where prompts, defaults and messages stand.
#include <cstdio>
#include <string>

#include "app/ui.h"
#include "app/ui_screen.h"
#include "pc/video.h"
#include "plot/text.h"

namespace {

int bells(const std::string& out) {
  int n = 0;
  for (char c : out) n += c == '\a';
  return n;
}

TEST_F(UiScreen, EveryMenuKindLeavesAsItShould) {
  struct Case {
    int menu;  // menu shown when the second call starts (cmd "ph" held)
    const char* keys;
    const char* cmd;
    int menu_after;
  } cases[] = {
      // Escape in the top menus and the settings menus: MAIN, no command.
      {2, "<Esc>q", "qu", 1}, {3, "<Esc>q", "qu", 1},  {4, "<Esc>q", "qu", 1},  {5, "<Esc>q", "qu", 1},
      {6, "<Esc>q", "qu", 1}, {15, "<Esc>q", "qu", 1}, {16, "<Esc>q", "qu", 1}, {17, "<Esc>q", "qu", 1},
      {18, "<Esc>q", "qu", 1},
      // Escape in the sub-menus leaves them like "x".
      {8, "<Esc>", "ph", 3},  {9, "<Esc>", "ph", 8},   {10, "<Esc>", "ph", 8},  {13, "<Esc>", "di", 2},
      // IMPEDANCE has no Escape of its own.
      {14, "<Esc>q", "qu", 1},
      // With data, PROCESS opens its views.
      {1, "pt", "ti", 8},     {1, "pu", "ts", 8},      {1, "pi", "ez", 14},
      // Settings menus: x goes back to PARAMETERS / SCREEN.
      {15, "xq", "mf", 5},    {16, "xq", "mf", 5},     {17, "xq", "mf", 5},     {18, "xc", "ax", 4},
      // 8192 in stereo is refused only where it is the longest length.
      {17, "h", "tl", 17},
  };
  for (const Case& c : cases) {
    start(std::string("q") + c.keys);
    TYXCHR();
    nsgnl.fscal = 1.0f;
    nsgnl.iadflag = 3;
    nsgnl.ich2 = 2;
    cmdst.imenu = static_cast<std::int16_t>(c.menu);
    cmdst.cmd = "ph";
    TYXCHR();
    EXPECT_EQ(cmdst.cmd.view(), std::string(c.cmd)) << c.menu << " " << c.keys;
    EXPECT_EQ(cmdst.imenu, c.menu_after) << c.menu << " " << c.keys;
  }
}

TEST_F(UiScreen, FftLength8192RefusedWhenItIsTheLongest) {
  start("qfh.mf");
  TYXCHR();
  globals.nfftmax = 8192;
  nsgnl.iadflag = 3;
  cmdst.imenu = 5;
  TYXCHR();
  EXPECT_EQ(cmdst.cmd.view(), "fr");
  EXPECT_EQ(nsgnl.nfft, 512);
  EXPECT_EQ(count_g(" Sorry. This FFT length can only be used when the a/d mode is A mono."), 1);
}

TEST_F(UiScreen, BellRingsForEveryChosenCommandOnly) {
  struct Case {
    int menu;
    const char* keys;
    int rings;
  } cases[] = {{1, "mf", 1}, {1, "h", 0}, {1, "zz<Esc>q", 1}, {11, "x", 0}, {11, "l", 1}, {7, "x", 1}};
  for (const Case& c : cases) {
    start(std::string("q") + c.keys);
    TYXCHR();
    flags.lbell = true;
    nsgnl.fscal = 1.0f;
    cmdst.imenu = static_cast<std::int16_t>(c.menu);
    cmdst.cmd = "ph";
    ::testing::internal::CaptureStdout();
    TYXCHR();
    EXPECT_EQ(bells(::testing::internal::GetCapturedStdout()), c.rings) << c.menu << " " << c.keys;
  }
}

TEST_F(UiScreen, RecordedKeysNameTheirMenuAndPausesAreMarked) {
  start("qx<C-w>.mf");
  TYXCHR();
  ASSERT_TRUE(mac_open_write("rec.mac"));
  macst.lmacrec = true;
  nsgnl.fscal = 1.0f;
  cmdst.imenu = 7;
  cmdst.cmd = "ph";
  TYXCHR();  // x: PHASE left
  EXPECT_EQ(cmdst.cmd.view(), "ph");
  TYXCHR();  // Ctrl-W: a pause; ".": nothing; m: MEASURE; f
  EXPECT_EQ(cmdst.cmd.view(), "fr");
  ASSERT_TRUE(mac_close());
  EXPECT_EQ(read_file("rec.mac"),
            " menu: PHASE\r\n.x\r\n&  pause the macro\r\n\r\n menu: PROCESS\r\n.m\r\n menu: MEASURE\r\n.f\r\n");
  EXPECT_EQ(count_g(" Pause added in macro file."), 1);
}

}  // namespace

namespace {

std::string at(int x, int y, const std::string& text) {
  return "G " + std::to_string(x) + " " + std::to_string(y) + " " + text;
}

TEST_F(UiScreen, PromptDefaultAndTypedTextFollowEachOther) {
  // " Enter a value " (15 cells, its last blank kept), "[   1000.00]" (12),
  // then the typed characters one cell each.
  start("12<BS>5<Enter>");
  TYXPROMPT();
  const int y = mbar.iymb1;
  int iflag;
  float x = 1000.0f;
  NEWX(iflag, " Enter a value ", x);
  EXPECT_FLOAT_EQ(x, 15.0f);
  EXPECT_TRUE(traced(at(mbar.ixmb, y, " Enter a value")));
  EXPECT_TRUE(traced(at(15 * chw_, y, "[   1000.00]")));
  EXPECT_TRUE(traced(at(27 * chw_, y, "1")));
  EXPECT_TRUE(traced(at(28 * chw_, y, "2")));
  EXPECT_TRUE(traced(at(28 * chw_, y, "5")));  // over the erased "2"
  EXPECT_EQ(gterm.ixcur, mbar.ixmb);
  EXPECT_EQ(gterm.iycur, y);

  start("7<Enter>");
  TYXPROMPT();
  std::int16_t i = 20;
  NEWI(iflag, "n ", i);
  EXPECT_TRUE(traced(at(2 * chw_, y, "[      20]")));
  EXPECT_TRUE(traced(at(12 * chw_, y, "7")));

  start("y");
  TYXPROMPT();
  bool yes = false;
  NEWL(yes, "Go on?");
  EXPECT_TRUE(yes);
  EXPECT_TRUE(traced(at(6 * chw_, y, " (y,n)[ n]")));
}

TEST_F(UiScreen, MessageAndAcknowledgementStandOnTheTwoMenuLines) {
  start("x");
  TYXANYKEY(" ERROR: something. ");
  EXPECT_TRUE(traced(at(mbar.ixmb, mbar.iymb1, " ERROR: something.")));
  EXPECT_TRUE(traced(at(mbar.ixmb, mbar.iymb2, " Hit any key to continue.")));
  int ink = 0;
  for (auto c : pc::video.fb) ink += c != 0;
  EXPECT_EQ(ink, 0);  // both lines erased after the key
}

TEST_F(UiScreen, BackspaceAsTheFirstKeyOfATextRings) {
  start("<BS><Enter>");
  int iflag;
  Text<8> t("label");
  ::testing::internal::CaptureStdout();
  NEWST(iflag, "Label: ", t);
  EXPECT_EQ(bells(::testing::internal::GetCapturedStdout()), 1);
  EXPECT_EQ(iflag, 1);
  EXPECT_EQ(t.view(), "        ");
}

TEST_F(UiScreen, MenuKeyLettersInTheirOwnColour) {
  // Every ink pixel of a capital's cell is icolmap(19), every other icolmap(17).
  start("q");
  colors.icolmap(17) = 15;
  colors.icolmap(19) = 14;
  TYXCHR();
  int ixs, iys, ix0, ix1, iy0, iy1;
  SEESCL(ixs, iys);
  SEESCN(ix0, ix1, iy0, iy1);
  const std::string line = "MAIN: Measure Process Screen pArameters disK_i/o";
  const int wp = chw_ / ixs, hp = chh_ / iys;
  const int bottom = (iy1 - mbar.iymb1) / iys + 1;  // the first line's cells, descenders included
  int key_ink = 0, text_ink = 0;
  for (int py = bottom - (hp - hp / 4) + 1; py <= bottom; ++py)
    for (int px = 0; px < static_cast<int>(line.size()) * wp; ++px) {
      int c = pc::get_pixel(px, py);
      if (c == 0) continue;
      bool cap = line[px / wp] >= 'A' && line[px / wp] <= 'Z';
      EXPECT_EQ(c, cap ? 14 : 15) << "cell " << px / wp << " '" << line[px / wp] << "'";
      (cap ? key_ink : text_ink)++;
    }
  EXPECT_GT(key_ink, 0);
  EXPECT_GT(text_ink, 0);
}

}  // namespace

namespace {

// Ink in the character cells [c0, c1) of the text line whose beam is at iy:
// the rows a text drawn there clears.
int ink_in_cells(int iy, int c0, int c1) {
  int ixs, iys, ix0, ix1, iy0, iy1, chw, chh;
  SEESCL(ixs, iys);
  SEESCN(ix0, ix1, iy0, iy1);
  CSIZE(chw, chh);
  const int wp = chw / ixs, hp = chh / iys, bottom = (iy1 - iy) / iys + 1;
  int n = 0;
  for (int py = bottom - (hp - hp / 4) + 1; py <= bottom; ++py)
    for (int px = c0 * wp; px < c1 * wp; ++px) n += pc::get_pixel(px, py) != 0;
  return n;
}

TEST_F(UiScreen, FieldsOfBlanksEraseExactlyTheirCells) {
  start("");
  // The third header line with every mode off: 41 cells erased, no more.
  MOVABS(0, txtpos.iyline3);
  RPLTXT(std::string(50, 'X'));
  TYXHEAD();
  EXPECT_EQ(ink_in_cells(txtpos.iyline3, 0, 41), 0);
  EXPECT_GT(ink_in_cells(txtpos.iyline3, 41, 42), 0);

  // An all-blank label erases the 64 cells of the label area only.
  TWINDO(0, 15000, 2000, 12000);
  const int y = 12000 + chh_ / 4;
  MOVABS(0, y);
  RPLTXT(std::string(70, 'X'));
  HEADER(std::string(40, ' '));
  EXPECT_EQ(ink_in_cells(y, 0, 64), 0);
  EXPECT_GT(ink_in_cells(y, 64, 65), 0);

  // The busy notice removed: 44 cells of the first menu line.
  start("");
  WAIT_PLS();
  EXPECT_GT(ink_in_cells(mbar.iymb1, 0, 15), 0);
  UNWAIT_PLS();
  EXPECT_EQ(ink_in_cells(mbar.iymb1, 0, 75), 0);
}

}  // namespace

namespace {

TEST_F(UiScreen, PlayedRealsTakeEveryExponentLetterOfTheirField) {
  // A real record may come from an edited macro: "D" exponents as well as "E".
  start("");
  play("#r  0.15D+04\r\n#r    2.5d-1\r\n");
  int iflag;
  float x = 0.0f;
  NEWX(iflag, "x", x);
  EXPECT_EQ(iflag, 1);
  EXPECT_FLOAT_EQ(x, 1500.0f);
  NEWX(iflag, "x", x);
  EXPECT_EQ(iflag, 1);
  EXPECT_FLOAT_EQ(x, 0.25f);
  EXPECT_TRUE(macst.lmacrun);
}

}  // namespace
