// The impedance view's plt_Lim with phase limits far apart: the phase graph
// is drawn with a readable grid in a moment, whatever span was typed, and the
// view goes on (no endless drawing of lines, no out-of-range conversion).
#include <chrono>
#include <string>
#include <vector>

#include "e2e/plot_pixels.h"
#include "e2e/run_tyrax.h"

namespace {

// The lower panel's frame: the last run of rows the foreground colour
// crosses for most of the width is its bottom, the run before it its top.
e2e::Box lower_panel(const pc::Image& img) {
  std::vector<int> rows;
  for (int y = 0; y < img.height; ++y) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) n += img.at(x, y) == e2e::kWhite;
    if (n > img.width / 2) rows.push_back(y);
  }
  e2e::Box b;
  if (rows.size() < 2) return b;
  b.y1 = rows.back();
  std::size_t i = rows.size() - 1;
  while (i > 0 && rows[i - 1] >= rows[i] - 1) --i;  // the bottom line may be thick
  if (i == 0) return b;
  b.y0 = rows[i - 1];
  // The left side: the column with the most foreground between the two.
  int best = -1;
  for (int x = 0; x < img.width / 2; ++x) {
    int n = 0;
    for (int y = b.y0; y <= b.y1; ++y) n += img.at(x, y) == e2e::kWhite;
    if (n > best) best = n, b.x0 = x;
  }
  return b;
}

TEST(ImpedancePhaseLimits, WideSpanKeepsTheGridReadable) {
  struct Case {
    const char* lo;
    const char* hi;
  };
  // A span of 10^8 asked for as many grid lines; 10^30 does not fit an int.
  const Case cases[] = {{"-5e7", "5e7"}, {"-1e30", "1e30"}, {"0", "3e38"}};
  for (const Case& c : cases) {
    e2e::Options o;
    o.env["TYRAX_ADC"] = "model";
    o.env["TYRAX_DUT"] = "zload=6,0.5,40,3,0.5;rseries=10";
    // Stereo, Freq_rsp, Impedance behind 10 ohms, plt_Lim keeping the
    // magnitude window, the two phase limits, a picture, eXit, Quit.
    const std::string keys = std::string(" ads<Esc>mfpi10<Enter>l<Enter><Enter>") + c.lo + "<Enter>" + c.hi +
                             "<Enter><Shot wide>x<Esc>q";
    auto t0 = std::chrono::steady_clock::now();
    e2e::Result r = e2e::run(keys, o);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    SCOPED_TRACE(std::string(c.lo) + " .. " + c.hi);
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_LT(secs, 4.0);

    pc::Image img = r.shot("wide");
    e2e::Box b = lower_panel(img);
    ASSERT_GT(b.y1 - b.y0, 20);
    // Just inside the left side the ticks are short marks with gaps between
    // them, not one solid bar of lines.
    int lit = 0, all = 0;
    for (int y = b.y0 + 3; y <= b.y1 - 3; ++y, ++all) lit += img.at(b.x0 + 2, y) == e2e::kWhite;
    EXPECT_LT(lit, all / 2) << "ticks " << lit << " of " << all << " rows";
    e2e::cleanup(r);
  }
}

}  // namespace
