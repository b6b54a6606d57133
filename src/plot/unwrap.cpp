// Phase and group delay of a spectrum, unwrapped bin by bin from DC.
#include <algorithm>
#include <cmath>

#include "common/grid.h"
#include "plot/curves.h"

static constexpr float kPi = 3.14159265f;
static constexpr float kTwoPi = 2.0f * kPi;

float phstep(float d) {
  if (std::fabs(d + kTwoPi) < std::fabs(d)) d += kTwoPi;
  if (std::fabs(d - kTwoPi) < std::fabs(d)) d -= kTwoPi;
  return d;
}

// Number of bins from DC that a window ending where q (= xmax/df, plus what
// the routine adds) says covers; never past the Nyquist bin nh.
static int uw_bins(float q, int nh) {
  if (!(q >= 1.0f)) return 0;
  return q >= static_cast<float>(nh) ? nh : static_cast<int>(q);
}

std::vector<float> pastph(const float* z, int n, float dt, float xmax) {
  int nh = n / 2 + 1;
  const float df = grid_from_period(dt, n).df;
  int kmax = uw_bins(xmax / df + 1.0f, nh);
  std::vector<float> ph;
  ph.reserve(static_cast<std::size_t>(kmax));
  float prev = 0.0f, acc = 0.0f;
  for (int k = 1; k <= kmax; ++k) {
    float re = z[2 * (k - 1)], im = z[2 * (k - 1) + 1];
    if (std::hypot(re, im) == 0.0f) re = 1.0e-10f, im = 0.0f;
    float phi = std::atan2(im, re);
    acc += phstep(phi - prev);
    prev = phi;
    ph.push_back(acc / kPi);
  }
  return ph;
}

std::vector<float> gastdl(const float* z, int n, float dt, float xmax) {
  int nh = n / 2 + 1;
  const float df = grid_from_period(dt, n).df;
  int kmax = uw_bins(xmax / df, nh);
  std::vector<float> tau;
  tau.reserve(static_cast<std::size_t>(kmax));
  float prev = 0.0f;
  for (int k = 1; k <= kmax; ++k) {
    float re = z[2 * (k - 1)], im = z[2 * (k - 1) + 1];
    float phi = (k == 1 || std::hypot(re, im) == 0.0f) ? 0.0f : std::atan2(im, re);
    float d = phstep(phi - prev);
    prev = phi;
    // minus the phase step over the angular frequency step, in ms
    tau.push_back(d * 1000.0f / (-kTwoPi * df));
  }
  return tau;
}
