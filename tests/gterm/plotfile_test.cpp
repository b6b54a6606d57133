// The plot file: opening rules, the exact records, lazy moves, reopening.
#include <cstdlib>

#include "fixture.h"
#include "gterm/module.h"
#include "plot/colors.h"
#include "plot/text.h"

using PlotFile = GtermTest;

namespace {
// Records after the two written by INITT.
std::vector<std::string> after_initt(std::vector<std::string> r) {
  EXPECT_GE(r.size(), 3u);
  EXPECT_EQ(r[0], "     0 16383     0 16383  page_size");
  // Drops page_size, font_size and the opening move to HOME. EXPECT_GE does not stop the test, so
  // std::min keeps the range valid when fewer than three records came.
  return std::vector<std::string>(r.begin() + std::min<std::size_t>(3, r.size()), r.end());
}
}  // namespace

TEST_F(PlotFile, DashListTexts) {
  struct Case { int l, ixpix; const char* text; };
  // Each decimal digit becomes one length, digit times ixpix: 4262 at 26 gives 104, 52, 156, 52. A
  // zero digit is left out (4042 at 23 gives 92, 92, 46), the sign is ignored, and 123456 comes
  // out as four nines, 9 * 26 = 234. The single digits 0 to 3 have patterns of their own, 1 being
  // the solid line.
  const Case cases[] = {
      {22, 26, "[  52   52] linetype"},
      {4262, 26, "[ 104   52  156   52] linetype"},
      {1, 26, "[] linetype"},
      {0, 26, "[  26] linetype"},
      {2, 26, "[  52   52] linetype"},
      {3, 26, "[  26   78] linetype"},
      {4042, 23, "[  92   92   46] linetype"},
      {-62, 26, "[ 156   52] linetype"},
      {123456, 26, "[ 234  234  234  234] linetype"},
  };
  for (const Case& c : cases) EXPECT_EQ(ps_dash_list(c.l, c.ixpix), c.text) << c.l;
}

TEST_F(PlotFile, InittStartsAFreshFileFromThePrologAndWritesTheSizes) {
  // The temporary stream closes at the end of the statement, so the old text is on disk before
  // INITT runs. The count of exactly four records below shows that nothing was appended to it.
  std::ofstream("plt.out") << "old plot\n";
  open("vga", "on");
  int ion, iunit;
  SEEDKIO(ion, iunit);
  EXPECT_EQ(ion, 1);
  EXPECT_EQ(iunit, 29);
  FINITT(0, 0);
  auto r = records();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0], "     0 16383     0 16383  page_size");
  EXPECT_EQ(r[1], "   208   350  font_size");
  EXPECT_EQ(r[2], "     0 16120 m");  // HOME
  EXPECT_EQ(r[3], "showgraf");

  // "On" is a file name, not the switch.
  reset_gterm_state();
  open("ega", "On");
  FINITT(0, 0);
  EXPECT_TRUE(fs::exists("On"));
  EXPECT_EQ(records("On")[1], "   208   423  font_size");
}

TEST_F(PlotFile, RecordsOfADrawingSequence) {
  open("vga", "plot.ps");
  // With these windows a data value v lands on 1000 + 8000 v on both axes, so 0.75 is written as
  // 7000.
  TWINDO(1000, 9000, 1000, 9000);
  DWINDO(0, 1, 0, 1);
  MOVEA(0.5f, 0.5f);
  DRAWA(0.5f, 0.5f);  // zero length: nothing
  DRAWA(0.75f, 0.5f);
  // From (0.75, 0.5) the slope is 1.5 / 1.25 = 1.2, so the line meets x = 1 at y = 0.8, written as
  // 9000 7400. The beam itself goes on to (2, 2), which is why the way back from (3, 3) enters at
  // the corner 9000 9000.
  DRAWA(2, 2);        // leaves the window: cut at the edge
  DRAWA(3, 3);        // wholly outside: nothing
  DRAWA(0.5f, 0.5f);  // re-enters: a move to the entry point, then the draw
  MOVABS(100, 200);
  DRWREL(50, 0);
  DRWABS(150, 200);   // onto the beam: nothing
  MOVEA(0.5f, 0.25f);
  DASHA(0.5f, 0.75f, 22);
  // Three points share one linetype record, since the point style is written only when it changes.
  for (int i = 0; i < 3; ++i) PNTA(0.1f * (i + 1), 0.9f);
  // Colour 12 selects line style 4262, hence the four-length dash list, followed by a move that
  // restates the beam at the last point.
  SETCOLOR(12);
  ERASE();
  PNTMOD();
  FINITT(0, 0);
  auto r = after_initt(records("plot.ps"));
  const std::vector<std::string> expected = {
      "  5000  5000 m",
      "  7000  5000 d",
      "  9000  7400 d",
      "  9000  9000 m",
      "  5000  5000 d",
      "   100   200 m",
      "   150   200 d",
      "  5000  3000 m",
      "[  52   52] linetype",
      "  5000  3000 m",
      "  5000  7000 d",
      "[] linetype",
      "  5000  7000 m",
      "[   26  26 ] linetype",
      "  1800  8200 pntabs",
      "  2600  8200 pntabs",
      "  3400  8200 pntabs",
      "[ 104   52  156   52] linetype",
      "  3400  8200 m",
      "erase",
      "  3400  8200 m",
      "[   26  26 ] linetype",
      "showgraf",
  };
  EXPECT_EQ(r, expected);
}

TEST_F(PlotFile, TextRecordsAreEscapedAndScreenOnlyTextWritesNothing) {
  open("vga", "on");
  MOVABS(1000, 2000);
  PHOR("f (Hz) \\ a)(   ");
  // Vertical text is written one character at a time, each after a move down by the character
  // height of 350: 2000, 1650, 1300.
  PVER("a)");
  auto size = fs::file_size("plt.out");
  RPLTXT(" menu (x) ");
  int ion, iunit;
  SEEDKIO(ion, iunit);
  EXPECT_EQ(ion, 1);
  EXPECT_EQ(fs::file_size("plt.out"), size);
  FINITT(0, 0);
  auto r = after_initt(records());
  const std::vector<std::string> expected = {
      "  1000  2000 m",
      "(f \\(Hz\\) \\\\ a\\)\\() hstring",
      "  3496  2000 m",  // 12 characters of 208
      "  3496  1650 m",
      "(a) vstring",
      "  3496  1300 m",
      "(\\)) vstring",
      "showgraf",
  };
  EXPECT_EQ(r, expected);
}

TEST_F(PlotFile, FinittThenInittAppendsAndDkoffSuspends) {
  open("vga", "on");
  MOVABS(10, 20);
  DKOFF();
  // Leaves no trace in the file: the next draw is recorded as a plain d to 50 60, with no move to
  // 30 40 before it.
  DRWABS(30, 40);
  DKON();  // resumes without reopening
  DRWABS(50, 60);
  FINITT(0, 0);
  open("vga", "other.ps");  // still on: ESI_PS is not read again
  DRWABS(70, 80);
  FINITT(0, 0);
  EXPECT_FALSE(fs::exists("other.ps"));
  auto r = records();
  const std::vector<std::string> expected = {
      "     0 16383     0 16383  page_size", "   208   350  font_size", "     0 16120 m",
      "    10    20 m", "    50    60 d", "showgraf",
      "     0 16383     0 16383  page_size", "   208   350  font_size", "     0 16120 m",
      "    70    80 d", "showgraf",
  };
  EXPECT_EQ(r, expected);
}

TEST_F(PlotFile, PrologAlongPathOrMissing) {
  fs::create_directory("bin");
  fs::rename("header.ps", "bin/header.ps");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  std::string old_path = std::getenv("PATH");
  setenv("PATH", ("/nonexistent:" + (dir_ / "bin").string()).c_str(), 1);
  open("vga", "on");
  setenv("PATH", old_path.c_str(), 1);
  FINITT(0, 0);
  EXPECT_EQ(slurp("plt.out").compare(0, 5, "%!PS-"), 0);

  // No prolog anywhere: no file, output off, the refusal on the screen.
  reset_gterm_state();
  fs::remove("plt.out");
  fs::remove("bin/header.ps");
  pc::set_video_mode(3);
  open("vga", "on");
  int ion, iunit;
  SEEDKIO(ion, iunit);
  EXPECT_EQ(ion, 0);
  EXPECT_FALSE(fs::exists("plt.out"));
  // Checked before DRWABS, so that the ink counted cannot come from that line.
  EXPECT_GT(ink(), 0);
  DRWABS(100, 100);
  FINITT(0, 0);
  EXPECT_FALSE(fs::exists("plt.out"));
}

// Without a prolog there is no plot to put in its place: the file that
// stands at the name stays as it was.
TEST_F(PlotFile, WithoutAPrologAnExistingFileIsKept) {
  fs::remove("header.ps");
  std::string old_path = std::getenv("PATH");
  // With header.ps gone from the working directory, this also rules out a prolog found along the
  // real PATH.
  setenv("PATH", "/nonexistent", 1);
  std::ofstream("old.ps") << "old plot\n";
  open("vga", "old.ps");
  setenv("PATH", old_path.c_str(), 1);
  int ion, iunit;
  SEEDKIO(ion, iunit);
  EXPECT_EQ(ion, 0);
  FINITT(0, 0);
  EXPECT_EQ(slurp("old.ps"), "old plot\n");
}
