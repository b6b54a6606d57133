// The minimum-phase counterpart against responses whose minimum phase is
// known on paper: a constant, a pure delay, a one-pole lowpass with and
// without a delay in front, and a response with a zero outside the unit
// circle (the counterpart mirrors it inside).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

using cplx = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

// The packed spectrum of H(w) on the grid of n points, w = 2 pi k/n.
std::vector<float> packed(int n, const std::function<cplx(double)>& h) {
  std::vector<float> x(n + 2);
  for (int k = 0; k <= n / 2; ++k) {
    cplx v = h(2 * kPi * k / n);
    x[2 * k] = static_cast<float>(v.real());
    x[2 * k + 1] = static_cast<float>(v.imag());
  }
  return x;
}

cplx onepole(double w) { return 1.0 / (1.0 - 0.5 * std::polar(1.0, -w)); }

TEST(MinimumPhase, KnownCounterparts) {
  const int n = 512;
  struct Case {
    const char* what;
    std::function<cplx(double)> in, want;  // the response and its minimum-phase counterpart
    double tol;                            // radians and relative magnitude
  } cases[] = {
      {"constant", [](double) { return cplx(2.5, 0); }, [](double) { return cplx(2.5, 0); }, 1e-5},
      {"delay of 7 samples", [](double w) { return 3.0 * std::polar(1.0, -7 * w); },
       [](double) { return cplx(3.0, 0); }, 1e-5},
      {"delay of 0.4 sample", [](double w) { return std::polar(1.0, -0.4 * w); }, [](double) { return cplx(1, 0); },
       1e-5},
      // The one-pole system is minimum phase already; a delay in front goes.
      {"one pole", onepole, onepole, 2e-3},
      {"one pole behind 5 samples", [](double w) { return onepole(w) * std::polar(1.0, -5 * w); }, onepole, 2e-3},
      // A zero at 2 (outside) and its mirror at 1/2, scaled to the same magnitude.
      {"zero outside", [](double w) { return 1.0 - 2.0 * std::polar(1.0, -w); },
       [](double w) { return 2.0 - std::polar(1.0, -w); }, 2e-3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<float> x = packed(n, c.in), w(n + 2);
    minphase(x.data(), w.data(), n);
    // DC and Nyquist take their neighbours' magnitudes; compare the bins between.
    for (int k = 1; k < n / 2; ++k) {
      cplx want = c.want(2 * kPi * k / n), got(x[2 * k], x[2 * k + 1]);
      ASSERT_NEAR(std::abs(got) / std::abs(want), 1.0, c.tol) << "bin " << k;
      ASSERT_NEAR(std::arg(got / want), 0.0, c.tol) << "bin " << k;
      ASSERT_EQ(w[2 * k], x[2 * k]);
      ASSERT_EQ(w[2 * k + 1], x[2 * k + 1]);
    }
    EXPECT_NEAR(std::hypot(x[0], x[1]), std::hypot(x[2], x[3]), 1e-4 * std::hypot(x[2], x[3]));
    EXPECT_NEAR(std::hypot(x[n], x[n + 1]), std::hypot(x[n - 2], x[n - 1]), 1e-4 * std::hypot(x[n - 2], x[n - 1]));
  }
}

// A spectrum with empty bins (the cleared DC, a notch) stays finite: the
// floor keeps the logarithm finite, and the other bins keep their magnitude.
TEST(MinimumPhase, EmptyBinsStayFinite) {
  const int n = 256;
  std::vector<float> x = packed(n, [](double) { return cplx(1, 0); }), w(n + 2);
  x[0] = 0;
  x[40] = x[41] = 0;  // bin 20
  minphase(x.data(), w.data(), n);
  for (int i = 0; i < n + 2; ++i) ASSERT_TRUE(std::isfinite(x[i])) << i;
  EXPECT_LT(std::hypot(x[40], x[41]), 1e-6);
  EXPECT_NEAR(std::hypot(x[0], x[1]), 1.0, 0.05);  // DC from bin 1
  EXPECT_NEAR(std::hypot(x[200], x[201]), 1.0, 0.05);
}

}  // namespace
