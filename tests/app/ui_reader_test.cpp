// The command reader driven by key scripts: menus, codes, the settings menus,
// special keys, and macro keys recorded and played.
#include "app/ui.h"
#include "app/ui_screen.h"
#include "pc/video.h"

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
    cmdst.cmd = "ph";
    TYXCHR();
  }
  EXPECT_EQ(cmdst.cmd.view(), std::string(c.cmd)) << c.what;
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
  EXPECT_EQ(cmdst.cmd.view(), "fr");
  EXPECT_EQ(nsgnl.nfft, 512);
  EXPECT_EQ(count_g(" Sorry. This FFT length can only be used with a/d mode: A mono."), 1);

  // The longest length reached in stereo (from a data file): the first key
  // of A/D MODE forces mode A.
  start("adk.l");
  nsgnl.nfft = 16384;
  nsgnl.iadflag = 3;
  nsgnl.ich2 = 2;
  TYXCHR();
  EXPECT_EQ(cmdst.cmd.view(), "co");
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
  EXPECT_EQ(cmdst.cmd.view(), "qu");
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
  start("<Up>.q");
  TYXCHR();
  EXPECT_EQ(count_g(" Sorry.  The cursor readout is not available yet."), 1);
  EXPECT_EQ(cmdst.cmd.view(), "qu");
  start("<Up><Left>q");
  flags.lkeys = false;
  TYXCHR();
  EXPECT_EQ(count_g(" Sorry.  The cursor readout is not available yet."), 0);
  EXPECT_EQ(cmdst.cmd.view(), "qu");
}

TEST_F(UiScreen, KeysAreRecordedWithTheirMenu) {
  start("mhxp.q");
  ASSERT_TRUE(mac_open_write("rec.mac"));
  macst.lmacrec = true;
  cmdst.imenu = 1;
  TYXCHR();  // m: MEASURE, h: help
  EXPECT_EQ(cmdst.cmd.view(), "hh");
  TYXCHR();  // x: MAIN, p: refused PROCESS (no data) ... q quits
  ASSERT_TRUE(mac_close());
  EXPECT_EQ(read_file("rec.mac"), " menu: MAIN\r\n.m\r\n menu: MEASURE\r\n.x\r\n menu: MAIN\r\n.p\r\n");
}

TEST_F(UiScreen, KeysArePlayedFromTheMacroFile) {
  start(".xq");
  play("Macro file created: 01/02/03 10:11:12.\r\n\r\nnote by hand\r\n menu: MAIN\r\n.m\r\n&  pause\r\n.t\r\n");
  TYXCHR();
  EXPECT_EQ(cmdst.cmd.view(), "to");
  EXPECT_TRUE(macst.lmacrun);
  EXPECT_EQ(count_g(" A pause was found in the macro file."), 1);
  // End of file: playback ends quietly and the keyboard takes over.
  TYXCHR();
  EXPECT_FALSE(macst.lmacrun);
  EXPECT_FALSE(mac_is_open());
  EXPECT_EQ(cmdst.cmd.view(), "qu");
}

}  // namespace
