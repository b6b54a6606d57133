// Where GRID puts the lines across a linear axis.
#include "plot/axes.h"

std::vector<float> grdpos(int n, float a, float b) {
  std::vector<float> pos;
  if (n == 0) return pos;
  if (n <= -1) {
    float t0, dt;
    NUM_TICS(a, b, t0, dt);
    // more than 19 lines would crowd the frame: one line at t0 then
    float c = (b - (t0 - dt)) / dt + 1.0f;
    int count = c > 0.0f ? (c < 1000.0f ? static_cast<int>(c) : 1000) : 0;
    if (count > 19) count = 1;
    for (int i = 0; i < count; ++i) pos.push_back(t0 + static_cast<float>(i) * dt);
    return pos;
  }
  // n equal intervals; the last line lies on the frame
  float dt = (b - a) / static_cast<float>(n);
  for (int i = 1; i <= n; ++i) pos.push_back(a + static_cast<float>(i) * dt);
  return pos;
}
