// Terminal core: displays, transforms, clipping, moves and draws, saved states.
#include <cmath>
#include <cstdio>

#include "common/program_end.h"
#include "fixture.h"
#include "gterm/display.h"
#include "pc/console.h"
#include "pc/session.h"

using Core = GtermTest;

TEST_F(Core, DisplayTableGivesPixelScaleReachAndCharacterCell) {
  struct Row { const char* esi; int idev, w, h, ixpix, iypix, pxmax, pymax, chw, chh, icol; };
  // A pixel step is a whole number of screen units, so pxmax and pymax are 16383 divided by the
  // step and cut: for vga 16383 / 26 gives 630 and 16383 / 35 gives 468. The cell is a whole
  // number of steps too, as in 8 * 26 = 208 and 10 * 35 = 350.
  const Row rows[] = {
      {"orda", 64, 640, 400, 26, 42, 630, 390, 208, 420, 1},
      {"orb640", 66, 640, 400, 26, 42, 630, 390, 208, 420, 7},
      {"tech", 32, 640, 400, 26, 42, 630, 390, 208, 420, 1},
      {"cga", 6, 640, 200, 26, 83, 630, 197, 208, 747, 1},
      {"ega", 16, 640, 350, 26, 47, 630, 348, 208, 423, 7},
      {"vga", 18, 640, 480, 26, 35, 630, 468, 208, 350, 7},
      {"herc", 20, 720, 348, 23, 48, 712, 341, 184, 480, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.esi);
    // The rows share one global gterm, so each display must start from the program-start state,
    // not from what the previous row left.
    reset_gterm_state();
    open(r.esi);
    EXPECT_EQ(gterm.idev, r.idev);
    EXPECT_EQ(gterm.icol, r.icol);
    EXPECT_EQ(pc::video.width, r.w);
    EXPECT_EQ(pc::video.height, r.h);
    int ixs, iys, chw, chh;
    SEESCL(ixs, iys);
    EXPECT_EQ(ixs, r.ixpix);
    EXPECT_EQ(iys, r.iypix);
    CSIZE(chw, chh);
    EXPECT_EQ(chw, r.chw);
    EXPECT_EQ(chh, r.chh);
    // (16383, 0) lands short of the last column and row; (0, 16383) on (0, 0).
    MOVABS(0, 16383);
    DRWABS(16383, 0);
    EXPECT_NE(pc::get_pixel(0, 0), 0);
    EXPECT_NE(pc::get_pixel(r.pxmax, r.pymax), 0);
    EXPECT_EQ(pc::get_pixel(r.w - 1, r.h - 1), 0);
    // HOME: the first text line's reference point.
    HOME();
    EXPECT_EQ(gterm.ixcur, 0);
    // Integer division matters here: for vga 350 / 4 is 87, which puts the beam at 16383 - 350 +
    // 87 = 16120.
    EXPECT_EQ(gterm.iycur, 16383 - r.chh + r.chh / 4);
  }
}

TEST_F(Core, DeviceKeywordIsCaseSensitiveAndTrailingBlanksDoNotCount) {
  // The trace keeps the whole error text for the line checks below; the screen check looks at one
  // character only. Trace lines carry a leading "C " that the screen does not show.
  std::string trace = (dir_ / "trace.txt").string();
  pc::SessionConfig cfg;
  cfg.trace_path = trace;
  pc::pc_start_with(cfg);
  setenv("ESI", "EGA", 1);
  EXPECT_EQ(support::expect_end([] { INITT(0); }, 2).message, "");  // INITT must refuse EGA
  EXPECT_FALSE(pc::in_graphics());
  FINISH(0, 0);  // main closes the terminal: the error screen stays
  EXPECT_EQ(pc::video.text_ch[0][0], 'D');
  pc::pc_finish();
  auto lines = lines_of(slurp(trace));
  // Must stop the test on a mismatch, because the lines are indexed up to 12 below.
  ASSERT_EQ(lines.size(), 13u);
  EXPECT_EQ(lines[0], "C DOS environment variable \"ESI\" is not correctly set !!");
  EXPECT_EQ(lines[2], "C  USE LOWER CASE ONLY!!");
  EXPECT_EQ(lines[3], "C");
  EXPECT_EQ(lines[4], "C   COMMAND\t   SYSTEM\t   RESOLUTION");
  EXPECT_EQ(lines[5], "C " + std::string(51, '_'));
  EXPECT_EQ(lines[6], "C set esi=orb640\tOrda PC ORB640\t(640x400, 16 color)");
  EXPECT_EQ(lines[12], "C set esi=tech\tTechmar\t\t(640x400, 16 color)");

  // A blank in front or a tab behind is refused; only trailing spaces are dropped, as "ega   "
  // shows further down. A value of nothing but spaces fails like an empty one.
  for (const char* bad : {"", "   ", " vga", "vga\t"}) {
    setenv("ESI", bad, 1);
    EXPECT_THROW(INITT(0), ProgramEnd) << "[" << bad << "]";
  }
  setenv("ESI", "ega   ", 1);
  INITT(0);
  EXPECT_EQ(gterm.idev, 16);
}

TEST_F(Core, FinittReturnsToTheTextModeFoundAtTheFirstInitt) {
  pc::set_video_mode(7);
  open("vga");
  EXPECT_EQ(pc::video_mode(), 18);
  FINITT(0, 0);
  EXPECT_EQ(pc::video_mode(), 7);
  pc::set_video_mode(3);  // not read again
  // This INITT finds mode 3, yet the FINISH below must go back to 7.
  open("herc");
  EXPECT_EQ(pc::video_mode(), 20);
  FINISH(0, 0);
  EXPECT_EQ(pc::video_mode(), 7);
  EXPECT_FALSE(pc::in_graphics());
}

TEST_F(Core, WincotRoundsHalfUpAndTruncatesTowardTheWindow) {
  open("vga");
  TWINDO(1000, 2000, 3000, 4000);
  // 1000 screen units over 10 data units give a factor of 100, so ix is 1000 plus the truncated
  // value of 100 * x + 0.5.
  DWINDO(0.0f, 10.0f, 0.0f, 10.0f);
  struct Case { float x; int ix; };
  const Case cases[] = {
      {10.0f, 2000},   // vxmax -> itxmax
      {4.996f, 1500},  // 499.6 + 0.5
      {4.994f, 1499},
      {-0.004f, 1000},  // -0.4 + 0.5 = 0.1
      {-0.01f, 1000},   // -0.5 truncates to 0, not -1
      {-0.016f, 999},   // -1.1 -> -1
  };
  for (const Case& c : cases) {
    int ix, iy;
    WINCOT(c.x, 10.0f, ix, iy);
    EXPECT_EQ(ix, c.ix) << c.x;
    EXPECT_EQ(iy, 4000);
  }
  float x, y;
  // The inverse mapping: (1500 - 1000) / 100 = 5 and (3250 - 3000) / 100 = 2.5. A point outside
  // the screen window, such as x = 2100 below, is reported through ivis.
  REVCOT(1500, 3250, x, y);
  EXPECT_FLOAT_EQ(x, 5.0f);
  EXPECT_FLOAT_EQ(y, 2.5f);
  EXPECT_EQ(gterm.ivis, 0);
  REVCOT(2100, 3250, x, y);
  EXPECT_EQ(gterm.ivis, 1);

  // Log x: decades equally spaced.
  DWINDO(10.0f, 1000.0f, 1.0f, 100.0f);
  // Key 3 asks for log on both axes. 100 is the middle of the two decades from 10 to 1000 and 10
  // the middle of 1 to 100, so both land halfway across the window.
  LOGTRN(3);
  int ix, iy;
  WINCOT(100.0f, 10.0f, ix, iy);
  EXPECT_EQ(ix, 1500);
  EXPECT_EQ(iy, 3500);
  REVCOT(1500, 3500, x, y);
  EXPECT_NEAR(x, 100.0f, 1e-3);
  EXPECT_NEAR(y, 10.0f, 1e-4);
}

TEST_F(Core, RescalDemotesLogAxesWithoutPositiveLimits) {
  open("vga");
  TWINDO(0, 1000, 0, 1000);
  // key is what LOGTRN is asked for (1 log x, 2 log y, 3 both) and seetr what SEETR reports once
  // impossible axes are dropped. itrans is 2 while at least one log axis is left and 1 when both
  // are linear.
  struct Case { float x0, x1, y0, y1; int key, seetr, itrans; float xfac, yfac; };
  // A log axis scales by the natural log of the limits' ratio, about 1000 / 4.605 = 217.1 for 1 to
  // 100; a linear one by their difference, 1000 / 99.
  const float l100 = std::log(100.0f), l10 = std::log(10.0f);
  const Case cases[] = {
      {1, 100, 0, 10, 3, 1, 2, 1000 / l100, 100},        // y not positive: log x only
      {1, 100, 0, 10, 2, 0, 1, 1000 / 99.0f, 100},       // log y impossible: linear
      {-1, 100, 1, 10, 3, 2, 2, 1000 / 101.0f, 1000 / l10},  // x not positive: log y only
      {0, 100, 1, 10, 1, 0, 1, 10, 1000 / 9.0f},         // log x impossible: linear
      {1, 100, 1, 10, 3, 3, 2, 1000 / l100, 1000 / l10},
  };
  for (const Case& c : cases) {
    DWINDO(c.x0, c.x1, c.y0, c.y1);
    LOGTRN(c.key);
    int k;
    SEETR(k);
    EXPECT_EQ(k, c.seetr) << c.key << " " << c.x0 << " " << c.y0;
    EXPECT_EQ(gterm.itrans, c.itrans);
    EXPECT_NEAR(gterm.xfac, c.xfac, 1e-3);
    EXPECT_NEAR(gterm.yfac, c.yfac, 1e-3);
  }
  // The demotion holds until the next LOGTRN.
  DWINDO(0, 100, 1, 10);
  LOGTRN(1);
  DWINDO(1, 100, 1, 10);
  EXPECT_EQ(gterm.itrans, 1);

  // Equal limits leave no range to divide by, so the program ends, with a separate message for
  // each axis.
  EXPECT_EQ(support::expect_end([] { DWINDO(1.0f, 1.0f, 0.0f, 1.0f); }, 1).message, "rescal_err1");
  EXPECT_EQ(support::expect_end([] { DWINDO(0.0f, 1.0f, 2.0f, 2.0f); }, 1).message, "rescal_err2");
}

TEST_F(Core, CliptCases) {
  open("vga");
  // The orders differ: win holds both x limits and then both y limits, while p and q hold x, y of
  // the first end and then x, y of the second.
  struct Case {
    const char* what;
    float win[4];  // DWINDO xmin, xmax, ymin, ymax
    int log;
    float p[4];
    int ivis;
    float q[4];
  };
  // Worked case "entry and exit": from (-1, 0) to (2, 1.5) the slope is 0.5, so the line meets x =
  // 0 at y = 0.5 and x = 1 at y = 1. "entry from above" touches the window only at (1, 1) and
  // still counts as visible, with both ends on that corner.
  const Case cases[] = {
      {"reject left", {0, 1, 0, 1}, 0, {-1, 0.5f, -0.5f, 2}, 1, {}},
      {"reject above", {0, 1, 0, 1}, 0, {0.2f, 1.5f, 0.8f, 1.1f}, 1, {}},
      {"inside", {0, 1, 0, 1}, 0, {0.2f, 0.3f, 0.7f, 0.9f}, 0, {0.2f, 0.3f, 0.7f, 0.9f}},
      {"vertical", {0, 1, 0, 1}, 0, {0.5f, -1, 0.5f, 2}, 0, {0.5f, 0, 0.5f, 1}},
      {"horizontal", {0, 1, 0, 1}, 0, {3, 0.5f, -1, 0.5f}, 0, {1, 0.5f, 0, 0.5f}},
      {"entry and exit", {0, 1, 0, 1}, 0, {-1, 0, 2, 1.5f}, 0, {0, 0.5f, 1, 1}},
      {"exit top", {0, 1, 0, 1}, 0, {0.5f, 0.5f, 1, 2}, 0, {0.5f, 0.5f, 2.0f / 3, 1}},
      {"entry at a corner", {0, 1, 0, 1}, 0, {-1, 3, 0.5f, 0}, 0, {0, 1, 0.5f, 0}},
      {"entry from above", {0, 1, 0, 1}, 0, {-1, 5, 2, -1}, 0, {1, 1, 1, 1}},
      {"misses corner", {0, 1, 0, 1}, 0, {-1, 0.5f, 0.5f, 5}, 1, {}},
      {"reversed window", {1, 0, 1, 0}, 0, {-1, 0, 2, 1.5f}, 0, {0, 0.5f, 1, 1}},
      {"reversed vertical", {1, 0, 1, 0}, 0, {0.5f, -1, 0.5f, 2}, 0, {0.5f, 0, 0.5f, 1}},
      {"log horizontal", {1, 1000, 1, 100}, 3, {0.1f, 10, 1e4f, 10}, 0, {1, 10, 1000, 10}},
      {"log diagonal", {1, 1000, 1, 100}, 3, {0.1f, 1, 10, 100}, 0, {1, 10, 10, 100}},
      {"log x below window", {1, 1000, 1, 100}, 1, {0.5f, 10, 0.9f, 50}, 1, {}},
      {"log y linear x", {0, 10, 1, 100}, 2, {5, 0.1f, 5, 1e4f}, 0, {5, 1, 5, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the log key of the previous case, since cases with log 0 never call LOGTRN.
    LINTRN();
    DWINDO(c.win[0], c.win[1], c.win[2], c.win[3]);
    if (c.log) LOGTRN(c.log);
    // -77 is not an expected coordinate in the table, so a write to Q on a rejected line shows up.
    float q[4] = {-77, -77, -77, -77};
    CLIPT(c.p, q);
    EXPECT_EQ(gterm.ivis, c.ivis);
    // For visible lines the tolerance grows with the expected value above 1: 1e-4 near 1, but 0.1
    // at 1000.
    for (int i = 0; i < 4; ++i) {
      if (c.ivis == 1)
        EXPECT_EQ(q[i], -77) << "Q touched at " << i;
      else
        EXPECT_NEAR(q[i], c.q[i], 1e-4 * std::max(1.0f, std::fabs(c.q[i]))) << i;
    }
  }
  // Points: bounds are inside, also in a reversed window.
  DWINDO(1, 0, 0, 1);
  PCLIPT(1, 0);
  EXPECT_EQ(gterm.ivis, 0);
  PCLIPT(0.5f, 1.01f);
  EXPECT_EQ(gterm.ivis, 1);
}

TEST_F(Core, VirtualDrawsClipAndSkipZeroLengthVectors) {
  open("vga");
  TWINDO(1000, 9000, 1000, 9000);
  DWINDO(0, 1, 0, 1);
  MOVEA(-1, 0.5f);  // outside: beam stays, next draw clipped from here
  int bx, by;
  SEELOC(bx, by);
  EXPECT_EQ(bx, 0);
  int before = ink();
  // Draws nothing, but its end (-0.5, 2) must be remembered as the start of the next draw.
  DRAWA(-0.5f, 2);  // wholly outside
  EXPECT_EQ(ink(), before);
  // The line falls 1.5 per unit of x, so it crosses y = 1 at x = 0.167, inside the top edge. The
  // end maps to 1000 + 0.5 * 8000 = 5000 on both axes.
  DRAWA(0.5f, 0.5f);  // from (-0.5, 2): enters through the top edge
  SEELOC(bx, by);
  EXPECT_EQ(bx, 5000);
  EXPECT_EQ(by, 5000);
  EXPECT_NE(pc::get_pixel(5000 / 26, (16383 - 5000) / 35), 0);
  int n = ink();
  EXPECT_GT(n, before);
  // 0.50001 * 8000 + 0.5 truncates to 4000, the same screen point as before.
  DRAWA(0.50001f, 0.50001f);  // maps onto the beam: nothing
  EXPECT_EQ(ink(), n);
}

TEST_F(Core, LinefWrapsAndCartnReturnsToTheLeftEdge) {
  open("vga");
  MOVABS(5000, 100);
  // A line feed of one 350-unit cell from y = 100 would go below 0, so the beam wraps to the top.
  LINEF();
  EXPECT_EQ(gterm.iycur, 16383);
  EXPECT_EQ(gterm.imode, 0);
  CARTN();
  EXPECT_EQ(gterm.ixcur, 0);
  MOVABS(300, 16383 + 0);
  // Puts the beam above the top by hand; ALFMOD must bring it down to one cell below 16383.
  gterm.iycur = 16400;
  ALFMOD();
  EXPECT_EQ(gterm.iycur, 16383 - 350);
}

TEST_F(Core, SavedStatesBringBackEveryPanelField) {
  open("vga");
  TWINDO(1000, 7000, 2000, 8000);
  DWINDO(10, 1000, -5, 5);
  LOGTRN(1);
  SETCLR(12, 0, 0);
  DSHMOD(4262);
  MOVABS(3000, 4000);
  // Dash mode is switched on again after the move, so the state is saved in the middle of a dashed
  // line.
  DSHMOD(62);
  TermState a = SVSTAT();
  // Copied after SVSTAT, as the reference for the byte comparison below.
  GtermState saved = gterm;

  TWINDO(9000, 15000, 9000, 15000);  // another panel
  DWINDO(0, 1, 0, 1);
  LINTRN();
  SETCLR(3, 0, 0);
  MOVEA(0.5f, 0.5f);
  DRAWA(0.2f, 0.7f);
  TermState b = SVSTAT();

  int n = ink();
  RESTAT(a);
  EXPECT_EQ(ink(), n) << "RESTAT cleared or drew";
  GtermState now = gterm;
  // Dash mode comes back as vector mode, the clip cache is invalid; all else as saved.
  EXPECT_EQ(now.imode, 1);
  EXPECT_EQ(now.iclpok, 0);
  EXPECT_EQ(now.idash, 62);
  // These three fields may differ after RESTAT, so they are levelled before the comparison.
  // Everything else, including a field added to GtermState later, is compared byte for byte.
  now.imode = saved.imode;
  now.iclpok = saved.iclpok;
  now.ipsmov = saved.ipsmov;
  EXPECT_EQ(std::memcmp(&now, &saved, sizeof now), 0);
  int ikey;
  SEETR(ikey);
  EXPECT_EQ(ikey, 1);
  // Each saved state stands on its own: b still restores its panel after a has been restored.
  RESTAT(b);
  EXPECT_EQ(gterm.itxmin, 9000);
  EXPECT_EQ(gterm.icol, 3);
}

TEST_F(Core, SetclrReducesColoursPerDisplay) {
  struct Case { const char* esi; int k, icol; };
  // With 15 colours, values above 15 wrap onto 1 to 15 (16 and 46 give 1, 30 gives 15), 0 stays 0
  // and -3 becomes 1. On cga the wrap is over 3 (6 gives 3, 7 gives 1) and -2 passes unchanged.
  // herc, orda and tech give 1, even for 0.
  const Case cases[] = {
      {"ega", 16, 1}, {"ega", 31, 1}, {"ega", 30, 15}, {"ega", 15, 15}, {"ega", 0, 0},
      {"ega", -3, 1}, {"vga", 46, 1}, {"orb640", 20, 5},
      {"cga", 4, 1},  {"cga", 6, 3},   {"cga", 7, 1},   {"cga", 2, 2},  {"cga", 0, 0}, {"cga", -2, -2},
      {"herc", 14, 1}, {"orda", 0, 1}, {"tech", 9, 1},
  };
  for (const Case& c : cases) {
    reset_gterm_state();
    open(c.esi);
    SETCLR(c.k, 0, 0);
    int i, b, k;
    SEECLR(i, b, k);
    EXPECT_EQ(i, c.icol) << c.esi << " " << c.k;
  }
  // A new background clears the screen; the same one does not.
  reset_gterm_state();
  open("ega");
  MOVABS(0, 0);
  DRWABS(8000, 8000);
  int n = ink();
  SETCLR(5, 0, 0);
  EXPECT_EQ(ink(), n);
  // The changed third argument goes into palette entry 0 and wipes the picture, so a background
  // has to be chosen before drawing.
  SETCLR(5, 0, 1);
  EXPECT_EQ(ink(), 0);
  EXPECT_EQ(pc::video.palette[0], 1);
}

TEST_F(Core, DashesAndPointsOnTheScreen) {
  open("vga");
  MOVABS(0, 16383);
  DSHMOD(0);  // dotted line A
  // 26 units make one pixel, so this ends at pixel 8. Pattern A leaves out every fourth step but
  // sets the first pixel: 4 and 8 stay dark.
  TKDASH(26 * 8, 16383);
  for (int px = 0; px <= 8; ++px) EXPECT_EQ(pc::get_pixel(px, 0) != 0, px % 4 != 0 || px == 0) << px;
  DSHMOD(3);  // dotted line B, the pattern starting again
  TKDASH(26 * 16, 16383);
  // Counting restarts at pixel 8, so 8, 11 and 14 are lit and 16, at step 8, is not.
  for (int px = 8; px <= 16; ++px) EXPECT_EQ(pc::get_pixel(px, 0) != 0, (px - 8) % 3 == 0) << px;
  int n = ink();
  EXPECT_EQ(pc::get_pixel(16, 0), 0);
  TKDASH(26 * 16, 16383);  // onto the beam: its one pixel
  EXPECT_NE(pc::get_pixel(16, 0), 0);
  EXPECT_EQ(ink(), n + 1);
  gterm.idash = -1;
  EXPECT_EQ(support::expect_end([] { TKDASH(0, 0); }, 1).message, "tkdash_error_plot10");
  // DASHA outside draws nothing but moves the starting point.
  DWINDO(0, 1, 0, 1);
  MOVEA(0.5f, 0.5f);
  n = ink();
  // Starts inside, so the part up to the right edge is drawn; the next call lies wholly outside
  // and adds nothing.
  DASHA(2, 0.5f, 22);
  DASHA(3, 0.5f, 22);
  EXPECT_GT(ink(), n);
  n = ink();
  DASHA(3, 0.9f, 22);
  EXPECT_EQ(ink(), n);
  EXPECT_EQ(gterm.vxlast, 3);
  // The pattern 22 passed to DASHA does not stay behind in idash.
  EXPECT_EQ(gterm.idash, 1);
}

// The program's end closes the terminal once more after an error path has
// already closed it and written its message: the message stays readable.
TEST_F(Core, SecondFinittKeepsTheTextScreen) {
  open("vga");
  FINITT(0, 0);
  pc::console_line("Error text");
  // Confirms that the message starts in the top left corner; without this the last character check
  // would prove nothing.
  ASSERT_EQ(pc::video.text_ch[0][0], 'E');
  FINISH(0, 0);
  EXPECT_EQ(pc::video.text_ch[0][0], 'E');
  EXPECT_EQ(pc::video_mode(), 3);
}
