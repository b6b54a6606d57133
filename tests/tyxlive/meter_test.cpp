// The sound level meter: tones at the frequencies of the weighting table of
// the sound level meters' standard read its A and C values within class 1's
// limits, a tone switched on for half the time reads 3 dB less Leq, and the
// time weightings settle with their time constants.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tyxlive/meter.h"

namespace {

// Leq (mean square) of A, C and Z for a tone of f Hz, 1 V peak, at rate:
// 1.5 s to settle, then 2 s measured.
MeterReading tone(double f, double rate) {
  Meter m(rate);
  std::vector<float> x(4800);
  long long t = 0;
  auto run = [&](double seconds) {
    for (long long end = t + static_cast<long long>(seconds * rate); t < end;) {
      for (float& v : x) v = static_cast<float>(std::sin(2 * std::numbers::pi * f * static_cast<double>(t++) / rate));
      m.feed(x.data(), static_cast<int>(x.size()), 1.0);
    }
  };
  run(1.5);
  m.reset();
  run(2.0);
  return m.reading();
}

TEST(LiveMeter, WeightingsWithinClassOneAtTheTableFrequencies) {
  // Nominal frequency, A and C (dB) and class 1's limits (+, -) of the table.
  struct Row {
    double f, a, c, up, down;
  } table[] = {
      {10, -70.4, -14.3, 3.5, 99},   {12.5, -63.4, -11.2, 3.0, 99}, {16, -56.7, -8.5, 2.5, 4.5},
      {20, -50.5, -6.2, 2.5, 2.5},   {25, -44.7, -4.4, 2.5, 2.0},   {31.5, -39.4, -3.0, 2.0, 2.0},
      {40, -34.6, -2.0, 1.5, 1.5},   {50, -30.2, -1.3, 1.5, 1.5},   {63, -26.2, -0.8, 1.5, 1.5},
      {80, -22.5, -0.5, 1.5, 1.5},   {100, -19.1, -0.3, 1.5, 1.5},  {125, -16.1, -0.2, 1.5, 1.5},
      {160, -13.4, -0.1, 1.5, 1.5},  {200, -10.9, 0.0, 1.5, 1.5},   {250, -8.6, 0.0, 1.4, 1.4},
      {315, -6.6, 0.0, 1.4, 1.4},    {400, -4.8, 0.0, 1.4, 1.4},    {500, -3.2, 0.0, 1.4, 1.4},
      {630, -1.9, 0.0, 1.4, 1.4},    {800, -0.8, 0.0, 1.4, 1.4},    {1000, 0.0, 0.0, 1.1, 1.1},
      {1250, 0.6, 0.0, 1.4, 1.4},    {1600, 1.0, -0.1, 1.6, 1.6},   {2000, 1.2, -0.2, 1.6, 1.6},
      {2500, 1.3, -0.3, 1.6, 1.6},   {3150, 1.2, -0.5, 1.6, 1.6},   {4000, 1.0, -0.8, 1.6, 1.6},
      {5000, 0.5, -1.3, 2.1, 2.1},   {6300, -0.1, -2.0, 2.1, 2.6},  {8000, -1.1, -3.0, 2.1, 3.1},
      {10000, -2.5, -4.4, 2.6, 3.6}, {12500, -4.3, -6.2, 3.0, 6.0}, {16000, -6.6, -8.5, 3.5, 17.0},
      {20000, -9.3, -11.2, 4.0, 99},
  };
  for (double rate : {48000.0, 96000.0}) {
    for (int i = 0; i < static_cast<int>(std::size(table)); ++i) {
      const Row& r = table[i];
      if (r.f >= 0.45 * rate) continue;
      // The exact frequency behind the nominal one: 1 kHz times 10^(n/10).
      const double f = 1000.0 * std::pow(10.0, (i - 20) / 10.0);
      SCOPED_TRACE(std::to_string(r.f) + " Hz at " + std::to_string(rate));
      MeterReading m = tone(f, rate);
      const double a = 10 * std::log10(m.aeq_r / m.zeq_r), c = 10 * std::log10(m.ceq_r / m.zeq_r);
      EXPECT_LE(a - r.a, r.up);
      EXPECT_GE(a - r.a, -r.down);
      EXPECT_LE(c - r.c, r.up);
      EXPECT_GE(c - r.c, -r.down);
      // Where the table's 0.1 dB rounding is all there is to it, the filter
      // is on the formula.
      if (f < 4000) {
        EXPECT_NEAR(a, r.a, 0.1);
        EXPECT_NEAR(c, r.c, 0.1);
      }
      EXPECT_NEAR(m.zeq_r, 0.5, 4e-3);  // a 1 V peak tone: 0.5 V^2, less a part cycle
    }
  }
}

TEST(LiveMeter, HalfTheTimeOnIsThreeDecibelsDownAndTheTimeWeightingsSettle) {
  const double rate = 48000;
  Meter m(rate);
  std::vector<float> on(48000), off(48000, 0.0f);
  for (std::size_t i = 0; i < on.size(); ++i)
    on[i] = static_cast<float>(std::sqrt(2.0) * std::sin(2 * std::numbers::pi * 1000.0 * static_cast<double>(i) / rate));
  for (int s = 0; s < 5; ++s) m.feed(on.data(), 48000, 1.0);
  MeterReading r = m.reading();
  EXPECT_NEAR(10 * std::log10(r.zf), 0.0, 0.05);   // 1 V RMS: F has settled
  EXPECT_NEAR(10 * std::log10(r.as), 0.0, 0.05);   // S too, 5 time constants on
  EXPECT_NEAR(20 * std::log10(r.zpeak), 20 * std::log10(std::sqrt(2.0)), 0.01);
  for (int s = 0; s < 5; ++s) m.feed(off.data(), 48000, 1.0);
  r = m.reading();
  EXPECT_NEAR(10 * std::log10(r.zeq), -3.0103, 0.05);
  EXPECT_NEAR(10 * std::log10(r.aeq), -3.0103, 0.05);
  EXPECT_NEAR(10 * std::log10(r.ceq), -3.0103, 0.05);
  EXPECT_LT(r.zf, 1e-12);  // F after 5 s of silence: 40 time constants down
  // 1 s of S's decay: e^-1 of the level, 4.34 dB down, 0.125 s of F's likewise.
  Meter d(rate);
  for (int s = 0; s < 10; ++s) d.feed(on.data(), 48000, 1.0);
  d.feed(off.data(), 6000, 1.0);
  EXPECT_NEAR(10 * std::log10(d.reading().zf), -4.343, 0.05);
  d.feed(off.data(), 42000, 1.0);
  EXPECT_NEAR(10 * std::log10(d.reading().as), -4.343, 0.05);
  EXPECT_NEAR(10 * std::log10(d.reading().aeq), 10 * std::log10(10.0 / 11.0), 0.05);
  d.reset();
  d.feed(on.data(), 48000, 1.0);
  EXPECT_NEAR(10 * std::log10(d.reading().aeq_r), 0.0, 0.05);
}

}  // namespace
