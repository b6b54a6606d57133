// Finding the plot frame and a curve's pixels on a screenshot.
#pragma once
#include <algorithm>
#include <vector>

#include "pc/video.h"

namespace e2e {

struct Box {
  int x0 = 0, x1 = -1, y0 = 0, y1 = -1;  // pixel rows from the top
};

// The plot frame: the rows and columns that the foreground colour crosses
// for most of the screen's width and of the frame's height.
inline Box frame(const pc::Image& img, pc::Rgb fg) {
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

inline Curve pixels(const pc::Image& img, pc::Rgb c, const Box& b) {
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

// The mean row of colour c in columns x0..x1 inside the box; -1 when none.
inline double mean_row(const pc::Image& img, pc::Rgb c, const Box& b, int x0, int x1) {
  long sum = 0, n = 0;
  for (int x = std::max(x0, b.x0); x <= std::min(x1, b.x1); ++x)
    for (int y = b.y0; y <= b.y1; ++y)
      if (img.at(x, y) == c) sum += y, ++n;
  return n ? static_cast<double>(sum) / n : -1.0;
}

const pc::Rgb kWhite = pc::kStdColors[15];  // icolmap(17) by default
const pc::Rgb kBlue = pc::kStdColors[1];    // icolmap(1)
const pc::Rgb kGreen = pc::kStdColors[2];   // icolmap(2)

}  // namespace e2e
