// The command reader driven by key scripts: menus, codes, the settings menus,
// special keys, and macro keys recorded and played.
#include "app/screen_fixture.h"
#include "pc/video.h"
#include "plot/text.h"
#include "ui/ui.h"

#include <cstdio>
#include <cstring>

namespace {

struct ReaderCase {
  const char* what;
  int menu;            // menu shown when the reader starts
  const char* keys;
  const char* cmd;     // code left in cmdst.cmd
  int menu_after;
};

class Reader : public UiScreen, public ::testing::WithParamInterface<ReaderCase> {};

TEST_P(Reader, KeysChooseCodesAndMenus) {
  const ReaderCase& c = GetParam();
  start(c.keys);
  TYXCHR();  // the first call shows MAIN
  if (c.menu != 1) {
    cmdst.imenu = static_cast<std::int16_t>(c.menu);
    cmdst.cmd = Command::phase;
    TYXCHR();
  }
  EXPECT_EQ(command_code(cmdst.cmd), std::string(c.cmd)) << c.what;
  EXPECT_EQ(cmdst.imenu, c.menu_after) << c.what;
}

// The first TYXCHR always starts in MAIN; for another menu the case's keys
// are read by a second call (the first consumes "q" of the prefix).
INSTANTIATE_TEST_SUITE_P(
    Menus, Reader,
    ::testing::Values(ReaderCase{"measure freq_rsp", 1, "mf", "fr", 2},
                      ReaderCase{"escape back to main, quit", 1, "m<Esc>q", "qu", 1},
                      ReaderCase{"capital letters", 1, "MT", "to", 2},
                      ReaderCase{"help from a top menu", 1, "sH", "hh", 4},
                      ReaderCase{"help not in a sub-menu", 7, "qHx", "ph", 3},
                      ReaderCase{"phase exit keeps the code", 7, "qx", "ph", 3},
                      ReaderCase{"group delay exit", 12, "q<Esc>", "gd", 3},
                      ReaderCase{"envelope exit returns at once", 11, "q<Esc>", "ph", 3},
                      ReaderCase{"unknown keys do nothing", 1, "z9mzf", "fr", 2},
                      ReaderCase{"same fft length gives no command", 1, "afdek", "tl", 17},
                      ReaderCase{"grid type, then disk", 1, "sgdkl", "co", 6},
                      ReaderCase{"noise type mls", 1, "atl", "ud", 15}),
    [](const ::testing::TestParamInfo<ReaderCase>& i) { return "case" + std::to_string(i.index); });

TEST_F(UiScreen, FftLengthAndAdModeRules) {
  // 16384 only in mode A: refused in stereo, with the message, length kept.
  start("afi.mf");
  nsgnl.iadflag = 3;
  TYXCHR();
  EXPECT_EQ(command_code(cmdst.cmd), "fr");
  EXPECT_EQ(nsgnl.nfft, 512);
  EXPECT_EQ(count_g(" Sorry. This FFT length can only be used with a/d mode: A mono."), 1);

  // The longest length reached in stereo (from a data file): the first key
  // of A/D MODE forces mode A.
  start("adk.l");
  nsgnl.nfft = 16384;
  nsgnl.iadflag = 3;
  nsgnl.ich2 = 2;
  TYXCHR();
  EXPECT_EQ(command_code(cmdst.cmd), "co");
  EXPECT_EQ(nsgnl.iadflag, 1);
  EXPECT_EQ(nsgnl.ich1, 1);
  EXPECT_EQ(nsgnl.ich2, 1);
  EXPECT_EQ(count_g(" Sorry. The maximum FFT length can only be used with a/d mode: A mono."), 1);

  // Channel B: the channel pair follows the mode.
  start("adbmf");
  TYXCHR();
  EXPECT_EQ(nsgnl.iadflag, 2);
  EXPECT_EQ(nsgnl.ich1, 2);
  EXPECT_EQ(nsgnl.ich2, 2);
  EXPECT_EQ(cmdst.imenu, 2);
}

TEST_F(UiScreen, ProcessRefusedBeforeData) {
  start("p.q");
  TYXCHR();
  EXPECT_EQ(count_g(" Sorry.  No data has been collected. The Process menu is not enabled yet."), 1);
  EXPECT_EQ(count_g(" Hit any key to continue."), 1);
  EXPECT_EQ(command_code(cmdst.cmd), "qu");
}

TEST_F(UiScreen, MenuBarShowsTheMenuWithItsKeyLetters) {
  start("q");
  TYXCHR();
  // The fragments put in their character cells give the two lines; every
  // capital is drawn on its own.
  std::string bar[2] = {std::string(75, ' '), std::string(75, ' ')};
  for (const std::string& l : trace()) {
    int x, y;
    char text[100] = "";
    if (std::sscanf(l.c_str(), "G %d %d %99[^\n]", &x, &y, text) != 3) continue;
    int row = y == mbar.iymb1 ? 0 : y == mbar.iymb2 ? 1 : -1;
    if (row < 0) continue;
    if (text[0] >= 'A' && text[0] <= 'Z') {
      EXPECT_EQ(std::strlen(text), 1u) << text;
    }
    bar[row].replace(x / chw_, std::strlen(text), text);
  }
  EXPECT_EQ(bar[0], "MAIN: Measure Process Screen pArameters disK_i/o" + std::string(27, ' '));
  EXPECT_EQ(bar[1], "MISC: Help Quit" + std::string(60, ' '));
  EXPECT_EQ(mbar.iymb1, chh_ + chh_ / 5);
  EXPECT_EQ(mbar.iymb2, chh_ / 10);
}

TEST_F(UiScreen, ThePromptLineErasesTheMenuBar) {
  // Blanks drawn over a line clear its cells: nothing of the bar is left.
  start("q");
  ERASE();  // only the menu bar on the screen
  TYXCHR();
  int ink = 0;
  for (auto c : pc::video.fb) ink += c != 0;
  EXPECT_GT(ink, 0);
  TYXPROMPT();
  ink = 0;
  for (auto c : pc::video.fb) ink += c != 0;
  EXPECT_EQ(ink, 0);
}

TEST_F(UiScreen, SpecialKeys) {
  // Arrows reach the cursor readout only while the special keys are on; off,
  // an arrow is dropped whole (its scan code is not a letter "h").
  const std::string active = " Cursor is active.  Use the arrow keys to move the cursor in steps.";
  start("<Up><Enter>.q");
  TYXCHR();
  EXPECT_EQ(count_g(active), 1);
  EXPECT_EQ(command_code(cmdst.cmd), "qu");
  start("<Up><Left>q");
  flags.lkeys = false;
  TYXCHR();
  EXPECT_EQ(count_g(active), 0);
  EXPECT_EQ(command_code(cmdst.cmd), "qu");
}

TEST_F(UiScreen, KeysAreRecordedWithTheirMenu) {
  start("mhxp.q");
  ASSERT_TRUE(mac_open_write("rec.mac"));
  macst.lmacrec = true;
  cmdst.imenu = 1;
  TYXCHR();  // m: MEASURE, h: help
  EXPECT_EQ(command_code(cmdst.cmd), "hh");
  TYXCHR();  // x: MAIN, p: refused PROCESS (no data) ... q quits
  ASSERT_TRUE(mac_close());
  EXPECT_EQ(read_file("rec.mac"), " menu: MAIN\r\n.m\r\n menu: MEASURE\r\n.x\r\n menu: MAIN\r\n.p\r\n");
}

TEST_F(UiScreen, KeysArePlayedFromTheMacroFile) {
  start(".xq");
  play("Macro file created: 01/02/03 10:11:12.\r\n\r\nnote by hand\r\n menu: MAIN\r\n.m\r\n&  pause\r\n.t\r\n");
  TYXCHR();
  EXPECT_EQ(command_code(cmdst.cmd), "to");
  EXPECT_TRUE(macst.lmacrun);
  EXPECT_EQ(count_g(" A pause was found in the macro file."), 1);
  // End of file: playback ends quietly and the keyboard takes over.
  TYXCHR();
  EXPECT_FALSE(macst.lmacrun);
  EXPECT_FALSE(mac_is_open());
  EXPECT_EQ(command_code(cmdst.cmd), "qu");
}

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
    cmdst.cmd = Command::phase;
    TYXCHR();
    EXPECT_EQ(command_code(cmdst.cmd), std::string(c.cmd)) << c.menu << " " << c.keys;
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
  EXPECT_EQ(command_code(cmdst.cmd), "fr");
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
    cmdst.cmd = Command::phase;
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
  cmdst.cmd = Command::phase;
  TYXCHR();  // x: PHASE left
  EXPECT_EQ(command_code(cmdst.cmd), "ph");
  TYXCHR();  // Ctrl-W: a pause; ".": nothing; m: MEASURE; f
  EXPECT_EQ(command_code(cmdst.cmd), "fr");
  ASSERT_TRUE(mac_close());
  EXPECT_EQ(read_file("rec.mac"),
            " menu: PHASE\r\n.x\r\n&  pause the macro\r\n\r\n menu: PROCESS\r\n.m\r\n menu: MEASURE\r\n.f\r\n");
  EXPECT_EQ(count_g(" Pause added in macro file."), 1);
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
