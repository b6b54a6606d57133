// The samples of a time signal inside the window, plus one beyond the right edge.
#include <algorithm>

#include "plot/curves.h"

static int tb_int(float x, int lo, int hi) {
  if (!(x > static_cast<float>(lo))) return lo;
  if (x >= static_cast<float>(hi)) return hi;
  return static_cast<int>(x);
}

void timebins(int n, float dt, float xmin, float xmax, int& i1, int& i2) {
  i1 = std::max(tb_int(xmin / dt + 1.0f, -1, n + 1), 1);
  i2 = std::min(tb_int(xmax / dt + 2.0f, -1, n + 1), n);
}
