// The band filters against the class-1 limits of the fractional-octave
// filter standard, at the rates a room is measured at, and the third-octave
// set's summed power.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tyxroom/filters.h"

namespace {

const double kG = std::pow(10.0, 0.3);

// The class-1 acceptance limits of relative attenuation (dB) at the octave
// breakpoints G^x above the midband (the same below it, at 1/W): the
// published table's lower and upper limit at each. At the band edge itself
// the limits either side of it are taken together (2.0 .. 5.0 dB), which is
// no looser than the table's. Beyond G^4 the attenuation stays at 70 dB or
// more down to 0 Hz and up to the Nyquist frequency.
struct Limit {
  double x;       // the breakpoint's power of G
  double lo, hi;  // relative attenuation, dB
};
const Limit kClass1[] = {
    {0.0, -0.4, 0.4},   {0.125, -0.4, 0.5}, {0.25, -0.4, 0.7},  {0.375, -0.4, 1.4},
    {0.5, 2.0, 5.0},    {1.0, 16.6, 1e9},   {2.0, 40.5, 1e9},   {3.0, 60.0, 1e9},
    {4.0, 70.0, 1e9},
};

// The breakpoint of a 1/b-octave filter for the octave breakpoint G^x.
double omega(double x, int b) {
  return 1.0 + (std::pow(kG, 1.0 / (2.0 * b)) - 1.0) / (std::pow(kG, 0.5) - 1.0) * (std::pow(kG, x) - 1.0);
}

double attenuation(const BandFilter& f, double freq) { return -20.0 * std::log10(std::abs(f.response(freq))); }

struct Case {
  int b;
  double fs;
};

class Mask : public ::testing::TestWithParam<Case> {};

TEST_P(Mask, EveryBandInsideTheClassOneLimits) {
  const auto [b, fs] = GetParam();
  int kept = 0;
  for (const Band& band : band_set(b)) {
    std::string why;
    if (!band_fits_rate(band, fs, why)) continue;
    ++kept;
    BandFilter f = design_band(band, fs);
    const double ref = attenuation(f, band.fm);
    for (const Limit& l : kClass1)
      for (double w : {omega(l.x, b), 1.0 / omega(l.x, b)}) {
        const double freq = band.fm * w;
        if (freq >= 0.5 * fs) continue;
        const double a = attenuation(f, freq) - ref;
        EXPECT_GE(a, l.lo) << band.nominal << " Hz at " << fs << " Hz, W = " << w;
        EXPECT_LE(a, l.hi) << band.nominal << " Hz at " << fs << " Hz, W = " << w;
      }
    // Beyond the last breakpoint, on both sides, at 48 points to the octave.
    const double w4 = omega(4.0, b);
    for (double freq = band.fm * w4; freq < 0.5 * fs; freq *= std::pow(2.0, 1.0 / 48))
      EXPECT_GE(attenuation(f, freq) - ref, 70.0) << band.nominal << " Hz at " << freq;
    for (double freq = band.fm / w4; freq > 0.5; freq /= std::pow(2.0, 1.0 / 48))
      EXPECT_GE(attenuation(f, freq) - ref, 70.0) << band.nominal << " Hz at " << freq;
  }
  // Every band whose upper edge lies below 0.45 of the rate is built.
  EXPECT_GE(kept, b == 1 ? (fs > 48000 ? 10 : 9) : (fs > 48000 ? 30 : 29));
}

INSTANTIATE_TEST_SUITE_P(Rates, Mask,
                         ::testing::Values(Case{1, 44100}, Case{1, 48000}, Case{1, 96000}, Case{3, 44100},
                                           Case{3, 48000}, Case{3, 96000}));

// The third-octave bands' power responses summed are flat from the lowest
// midband to the highest: within 1 dB either way, no wider than the
// standard's allowance for a set of class-1 filters. (The set sums to
// +0.13 dB at a midband on paper; near the Nyquist frequency, where the
// bands' skirts are no longer alike, to about +0.6 dB.)
TEST(ThirdOctaveSet, SummedPowerIsFlat) {
  for (double fs : {44100.0, 48000.0, 96000.0}) {
    std::vector<BandFilter> set;
    for (const Band& band : band_set(3)) {
      std::string why;
      if (band_fits_rate(band, fs, why)) set.push_back(design_band(band, fs));
    }
    ASSERT_FALSE(set.empty());
    double most = -1e9, least = 1e9;
    for (double freq = set.front().band.fm; freq <= set.back().band.fm; freq *= std::pow(2.0, 1.0 / 96)) {
      double p = 0;
      for (const BandFilter& f : set) p += std::norm(f.response(freq));
      most = std::max(most, 10 * std::log10(p));
      least = std::min(least, 10 * std::log10(p));
    }
    EXPECT_LT(most, 1.0) << fs;
    EXPECT_GT(least, -1.0) << fs;
  }
}

// The midbands are base 10: 1000 Hz exact, and 10^(3/10) to the octave.
TEST(Bands, BaseTenMidbands) {
  auto oct = band_set(1);
  ASSERT_EQ(oct.size(), 10u);
  EXPECT_DOUBLE_EQ(oct[5].fm, 1000.0);
  EXPECT_NEAR(oct[0].fm, 31.6228, 1e-3);
  EXPECT_NEAR(oct[9].fm, 15848.93, 1e-2);
  auto third = band_set(3);
  ASSERT_EQ(third.size(), 30u);
  EXPECT_NEAR(third[0].fm, 25.1189, 1e-3);
  EXPECT_NEAR(third[29].fm, 19952.62, 1e-2);
  for (const Band& b : third) EXPECT_NEAR(b.f2 / b.f1, std::pow(kG, 1.0 / 3), 1e-12);
}

// The filter as run is the filter whose response is drawn: a tone at a band
// edge comes through 3 dB down.
TEST(BandFilter, RunMatchesResponse) {
  const double fs = 48000;
  BandFilter f = design_band(band_set(1)[5], fs);
  for (double freq : {f.band.fm, f.band.f1, f.band.f2, 3 * f.band.fm}) {
    std::vector<double> x(static_cast<std::size_t>(fs));
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::sin(2 * M_PI * freq * static_cast<double>(i) / fs);
    f.run(x);
    double p = 0;
    for (std::size_t i = x.size() / 2; i < x.size(); ++i) p += x[i] * x[i];
    p /= static_cast<double>(x.size() / 2) * 0.5;
    EXPECT_NEAR(10 * std::log10(p), 20 * std::log10(std::abs(f.response(freq))), 0.01) << freq;
  }
  EXPECT_NEAR(20 * std::log10(std::abs(f.response(f.band.f1))), -3.01, 0.05);
}

}  // namespace
