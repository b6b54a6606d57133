// The command loop: the commands that hand on to another (Db/lin draws the
// data again through Replot, a new max_frQ clears the frame), and what a
// command chosen in another menu does when it ends the impedance view.
#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/plot_pixels.h"
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"

namespace {

using e2e::Box;
using e2e::Result;

TEST(CommandLoop, DbLinRedrawsTheDataAndANewMaxFrqClearsThem) {
  struct Case {
    const char* what;
    const char* keys;  // after a measurement, from the MEASURE menu
    bool curve;        // the curve stands in the new frame
  } cases[] = {
      {"Db/lin, then Replot", "<Esc>sd<Enter>", true},
      {"max_frQ, then Clear", "<Esc>aq10<Enter>", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result r = e2e::run(std::string(" mf") + c.keys + "<Shot after>" + kQuit);
    ASSERT_EQ(r.status, 0) << r.dump();
    pc::Image after = r.shot("after");
    Box b = e2e::frame(after, e2e::kWhite);
    ASSERT_GT(b.x1 - b.x0, after.width / 2) << "no frame found";
    // Inside the frame, clear of its ticks: the curve or nothing.
    int ink = lit(after, b.x0 + 20, b.y0 + 2, b.x1 - 20, b.y1 - 1);
    EXPECT_EQ(ink > (b.x1 - b.x0) / 2, c.curve) << ink;
    e2e::cleanup(r);
  }
}

// IMPEDANCE has no Escape of its own: Escape takes the bar to MAIN, and the
// command chosen from there ends the view. Clear then runs; a parameter
// command, or Quit, is lost and must be chosen again (not a new FFT length,
// which its menu has already set: FrequencyViews shows it taking effect).
TEST(CommandLoop, ACommandFromAnotherMenuEndsTheImpedanceView) {
  const std::string view = " ads<Esc>mfpi10<Enter>";  // stereo, Freq_rsp, Impedance behind 10 ohms
  const std::string voltage = " Enter voltage level (must be between 0 and 10.0)";

  Result r = e2e::run(view + "<Esc>mc" + kQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  auto g = r.gtexts();
  auto at = std::find(g.begin(), g.end(), "Z phase/pi");
  ASSERT_NE(at, g.end()) << r.dump();
  EXPECT_NE(std::find(at, g.end(), "frequency (kHz)"), g.end()) << "Clear did not run";
  e2e::cleanup(r);

  r = e2e::run(view + "<Esc>avv1<Enter>" + kQuit);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(voltage), 1) << r.dump();
  EXPECT_EQ(r.count_g_containing(" voltage: 1.00 "), 1) << r.dump();
  e2e::cleanup(r);

  r = e2e::run(view + "<Esc>q<Shot still>q");
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_TRUE(std::filesystem::exists(r.dir / "shots" / "still.png")) << "the first Quit ended the program";
  e2e::cleanup(r);
}

}  // namespace
