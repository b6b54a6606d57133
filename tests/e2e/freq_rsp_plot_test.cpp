// The measured curve on the screen: where it lies in the plot box and in
// which colour.
#include <algorithm>
#include <cmath>
#include <vector>

#include "e2e/run_tyrax.h"

namespace {

using e2e::Result;

struct Box {
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // pixel rows from the top
};

// The plot frame: the rows and columns that the foreground colour crosses
// for most of the screen's width and of the frame's height.
Box frame(const pc::Image& img, pc::Rgb fg) {
  Box b;
  std::vector<int> rows;
  for (int y = 0; y < img.height; ++y) {
    int n = 0;
    for (int x = 0; x < img.width; ++x) n += img.at(x, y) == fg;
    if (n > img.width / 2) rows.push_back(y);
  }
  if (rows.empty()) return b;
  b.y0 = rows.front();
  b.y1 = rows.back();
  std::vector<int> cols;
  for (int x = 0; x < img.width; ++x) {
    int n = 0;
    for (int y = b.y0; y <= b.y1; ++y) n += img.at(x, y) == fg;
    if (n > (b.y1 - b.y0) * 8 / 10) cols.push_back(x);
  }
  if (cols.empty()) return b;
  b.x0 = cols.front();
  b.x1 = cols.back();
  return b;
}

struct Curve {
  int n = 0, outside = 0, xmin = 1 << 30, xmax = -1;
  std::vector<int> ys;
};

Curve pixels(const pc::Image& img, pc::Rgb c, const Box& b) {
  Curve k;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      if (!(img.at(x, y) == c)) continue;
      ++k.n;
      if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1) ++k.outside;
      k.xmin = std::min(k.xmin, x);
      k.xmax = std::max(k.xmax, x);
      k.ys.push_back(y);
    }
  std::sort(k.ys.begin(), k.ys.end());
  return k;
}

const pc::Rgb kWhite = pc::kStdColors[15];  // icolmap(17) by default
const pc::Rgb kBlue = pc::kStdColors[1];    // icolmap(1)
const pc::Rgb kGreen = pc::kStdColors[2];   // icolmap(2)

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
