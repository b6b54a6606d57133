// The device model's piston against its far field on paper: 2 J1(x)/x with
// x = k a sin(theta), J1 taken from values scipy.special.j1 gave (below), the
// floor behind the baffle, the orbits and signs of the angle, the record
// through the model, and the descriptions refused.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "daq/model.h"
#include "daq/model_support.h"

namespace {

using model_support::cplx;
using model_support::dft;
using model_support::parsed;

// scipy.special.j1(x), printed with repr: x, J1(x). 3.8317... and 7.0155...
// are J1's first two zeros.
const double kJ1[][2] = {
    {0.5, 0.24226845767487387},
    {1.0, 0.44005058574493355},
    {2.0, 0.5767248077568734},
    {3.8317059702075125, -9.335846914555864e-17},
    {5.0, -0.3275791375914653},
    {7.0155866698156, -5.543344013722097e-15},
    {10.0, 0.04347274616886141},
    {25.0, -0.1253502495802898},
};

// The frequency at which a piston of a mm heard at theta degrees has k a sin(theta) = x.
double frequency_for(double x, double a_mm, double theta_deg) {
  return x * 343.0 / (2.0 * M_PI * a_mm / 1000.0 * std::sin(theta_deg * M_PI / 180.0));
}

TEST(PistonModel, PatternIsTwoJ1OverX) {
  struct Angle {
    const char* item;
    double theta;
  } angles[] = {{"angle=h30", 30}, {"angle=v-20", 20}, {"angle=h-60", 60}, {"angle=v90", 90}, {"angle=h10", 10}};
  for (const Angle& an : angles)
    for (double a : {12.5, 100.0}) {
      Dut d = parsed("piston=" + std::to_string(a) + ";" + an.item);
      for (const auto& j : kJ1) {
        const double f = frequency_for(j[0], a, an.theta), want = 2.0 * j[1] / j[0];
        SCOPED_TRACE(std::string(an.item) + " a " + std::to_string(a) + " x " + std::to_string(j[0]));
        cplx got = d.h(f);
        EXPECT_NEAR(got.imag(), 0.0, 1e-15);
        EXPECT_NEAR(got.real(), want, 1e-12);
        if (std::fabs(want) > 1e-6) {
          EXPECT_NEAR(20 * std::log10(std::fabs(got.real()) / std::fabs(want)), 0.0, 0.01);
        }
      }
    }
}

// On axis the piston passes everything; behind the baffle it is 100 dB down;
// a lowpass before it multiplies; the orbit and the sign of the angle do not
// change a circular piston's pattern.
TEST(PistonModel, AxisBaffleAndOtherItems) {
  EXPECT_EQ(parsed("piston=50").h(5000.0), cplx(1.0, 0.0));
  EXPECT_EQ(parsed("piston=50;angle=h0").h(20000.0), cplx(1.0, 0.0));
  for (const char* behind : {"angle=h100", "angle=h180", "angle=v-170", "angle=h-91"})
    EXPECT_EQ(parsed(std::string("piston=50;") + behind).h(1000.0), cplx(1.0e-5, 0.0)) << behind;
  const double f = frequency_for(2.0, 50, 30), p = 2.0 * 0.5767248077568734 / 2.0;
  cplx lp = parsed("lp=2000,0.707").h(f);
  cplx both = parsed("lp=2000,0.707;piston=50;angle=h30").h(f);
  EXPECT_NEAR(std::abs(both - lp * p), 0.0, 1e-12);
  EXPECT_EQ(parsed("piston=50;angle=v-30").h(f), parsed("piston=50;angle=h30").h(f));
  Dut d = parsed("angle=v-20;piston=30");
  EXPECT_EQ(d.orbit, 'v');
  EXPECT_EQ(d.angle_deg, -20.0);
  EXPECT_EQ(d.piston_mm, 30.0);
  EXPECT_FALSE(d.flat());
}

// The record through the model carries the pattern in every bin.
TEST(PistonModel, RecordCarriesThePattern) {
  const int n = 1024;
  const double rate = 48000.0, df = rate / n;
  std::vector<float> out(n, 0.0f);
  out[3] = 1.0f;  // an impulse: energy in every bin
  Dut d = parsed("piston=60;angle=h45");
  DeviceModel m(d);
  std::vector<float> a(n), b(n);
  std::int16_t ierr = 1;
  m.play_record_once(out.data(), n, rate, a.data(), b.data(), ierr);
  ASSERT_EQ(ierr, 0);
  auto A = dft(a), S = dft(out);
  for (int k = 1; k < n / 2; ++k) {
    const double x = 2 * M_PI * k * df / 343.0 * 0.06 * std::sin(M_PI / 4);
    const double want = 2 * std::cyl_bessel_j(1.0, x) / x;
    ASSERT_NEAR(std::abs(A[k] / S[k] - want), 0.0, 1e-6) << "bin " << k;
  }
}

TEST(PistonModel, RefusesBadDescriptions) {
  struct Case {
    const char* dut;
    const char* message;
  } cases[] = {
      {"piston=0", "TYRAX_DUT: piston=0: the radius must be above 0 and at most 10000 mm"},
      {"piston=-5", "TYRAX_DUT: piston=-5: the radius must be above 0 and at most 10000 mm"},
      {"piston=20000", "TYRAX_DUT: piston=20000: the radius must be above 0 and at most 10000 mm"},
      {"piston=50;piston=60", "TYRAX_DUT: piston=60: given twice"},
      {"piston", "TYRAX_DUT: piston: wants piston=RADIUS_MM"},
      {"piston=50;angle=30", "TYRAX_DUT: angle=30: wants angle=hDEGREES or vDEGREES"},
      {"piston=50;angle=x30", "TYRAX_DUT: angle=x30: wants angle=hDEGREES or vDEGREES"},
      {"piston=50;angle=h", "TYRAX_DUT: angle=h: wants angle=hDEGREES or vDEGREES"},
      {"piston=50;angle=hq", "TYRAX_DUT: angle=hq: q is not a number"},
      {"piston=50;angle=h190", "TYRAX_DUT: angle=h190: the angle must lie within -180 .. 180 degrees"},
      {"piston=50;angle=v-181", "TYRAX_DUT: angle=v-181: the angle must lie within -180 .. 180 degrees"},
      {"piston=50;angle=h10;angle=v10", "TYRAX_DUT: angle=v10: given twice"},
      {"angle=h30;gain=1", "TYRAX_DUT: angle=h30: an angle needs a piston (piston)"},
  };
  for (const auto& c : cases) {
    Dut d;
    std::string err;
    EXPECT_FALSE(parse_dut(c.dut, d, err)) << c.dut;
    EXPECT_EQ(err, c.message) << c.dut;
  }
}

}  // namespace
