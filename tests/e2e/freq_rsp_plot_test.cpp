// The measured curve on the screen: where it lies in the plot box and in
// which colour.
#include <algorithm>
#include <cmath>
#include <vector>

#include "e2e/plot_pixels.h"
#include "e2e/run_tyrax.h"

namespace {

using e2e::Box;
using e2e::Curve;
using e2e::Result;
using e2e::frame;
using e2e::pixels;
using e2e::kBlue;
using e2e::kGreen;
using e2e::kWhite;

// The loop answers with the output level in every bin: a flat line at 5 V on
// the logarithmic axis from 1e-4 to 10 V, across the whole frequency range.
// The same with the longest record (FFT LENGTH I_16384).
TEST(FreqRspPlot, FlatCurveInTheFirstCurveColour) {
  for (const char* to_measure : {" m", " afim"}) {
    SCOPED_TRACE(to_measure);
    Result r = e2e::run(std::string(to_measure) + "<Shot before>f<Shot after><Esc>q");
    ASSERT_EQ(r.status, 0) << r.dump();
    pc::Image before = r.shot("before"), after = r.shot("after");
    Box b = frame(after, kWhite);
    ASSERT_GT(b.x1 - b.x0, after.width / 2) << "no frame found";
    ASSERT_GT(b.y1 - b.y0, after.height / 3) << "no frame found";
    EXPECT_EQ(pixels(before, kBlue, b).n, 0);
    Curve k = pixels(after, kBlue, b);
    ASSERT_GT(k.n, (b.x1 - b.x0) / 2);
    EXPECT_EQ(k.outside, 0);
    EXPECT_LT(k.xmin - b.x0, (b.x1 - b.x0) / 10);
    EXPECT_LT(b.x1 - k.xmax, 3);
    double want = b.y1 - (b.y1 - b.y0) * (std::log10(5.0) + 4.0) / 5.0;
    EXPECT_NEAR(k.ys[k.ys.size() / 2], want, 2.0);
    EXPECT_LE(k.ys.back() - k.ys.front(), 2);  // flat
    e2e::cleanup(r);
  }
}

// Stereo: channel A, then channel B in the next colour; on the loop they are
// the same curve, so B covers A.
TEST(FreqRspPlot, StereoDrawsBothChannels) {
  Result r = e2e::run(" adsmf<Shot after><Esc>q");
  ASSERT_EQ(r.status, 0) << r.dump();
  pc::Image after = r.shot("after");
  Box b = frame(after, kWhite);
  Curve a = pixels(after, kBlue, b), g = pixels(after, kGreen, b);
  EXPECT_GT(g.n, (b.x1 - b.x0) / 2) << "no second curve";
  EXPECT_EQ(g.outside, 0);
  EXPECT_LT(a.n, g.n / 4);
  e2e::cleanup(r);
}

}  // namespace
