// A delay longer than half a record's period 1/df turns the phase step of
// neighbouring bins past pi: the group delay wraps to tau - 1/df.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "plot/curves.h"

namespace {

TEST(GroupDelay, LongDelayWrapsByOnePeriod) {
  const int n = 256;
  const float dt = 20e-6f;
  const double df = 1.0 / (n * dt);
  for (int m : {100, 160, 200}) {
    std::vector<float> z(n + 2);
    for (int k = 0; k <= n / 2; ++k) {
      std::complex<double> v = std::polar(1.0, -2 * M_PI * m * k / n);
      z[2 * k] = static_cast<float>(v.real());
      z[2 * k + 1] = static_cast<float>(v.imag());
    }
    double tau = m * dt, want = 1000 * (tau > 0.5 / df ? tau - 1 / df : tau);
    std::vector<float> d = gastdl(z.data(), n, dt, 25000);
    for (std::size_t k = 1; k < d.size(); ++k) ASSERT_NEAR(d[k], want, 1e-3) << "m " << m << " bin " << k + 1;
  }
}

}  // namespace
