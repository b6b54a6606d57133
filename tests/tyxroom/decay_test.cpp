// The figures against decays whose answers are worked out on paper. An
// exponential decay whose energy falls 60 dB in T has a backward integral
// falling at 60/T dB/s, so EDT = T20 = T30 = T; with k = 13.82/T (= 6 ln 10/T)
// the energy before t over the energy after it is e^(k t) - 1, so
// C_t = 10 lg(e^(k t) - 1) and D50 = 1 - e^(-0.05 k); the centre time is 1/k.
// The time origin is the broadband onset (the first sample 20 dB below the
// largest).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tyxroom/room.h"

namespace {

const double kK = 6.0 * std::log(10.0);  // 13.82

double c_paper(double t, double T) { return 10.0 * std::log10(std::exp(kK * t / T) - 1.0); }
double d50_paper(double T) { return 1.0 - std::exp(-kK * 0.05 / T); }

// A response: lead zeros, then x(t) from the onset, then white noise over
// the whole at pnr dB below the largest sample's square.
WavData response(const std::vector<double>& x, double fs, double pnr_db, std::uint64_t seed, std::size_t lead = 240) {
  WavData w;
  w.rate = fs;
  w.bits = 32;
  w.is_float = true;
  std::vector<double> y(lead, 0.0);
  y.insert(y.end(), x.begin(), x.end());
  double peak = 0;
  for (double v : y) peak = std::max(peak, std::fabs(v));
  std::mt19937_64 rng(seed ^ 0x5eed);
  std::normal_distribution<double> g;
  const double sd = peak * std::pow(10.0, -pnr_db / 20.0);
  if (pnr_db < 200) {
    for (double& v : y) v += sd * g(rng);
  }
  w.channels.push_back(y);
  return w;
}

// Exponentially decaying white noise of random signs: its energy is the
// envelope's own, sample by sample, so that one recording's broadband
// figures are those on paper (Gaussian samples scatter C80 by 0.2 dB at
// T = 0.3 s from one recording to the next).
std::vector<double> decaying_signs(double T, double fs, double len, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<double> x(static_cast<std::size_t>(len * fs));
  for (std::size_t i = 0; i < x.size(); ++i)
    x[i] = ((rng() >> 63) ? 1.0 : -1.0) * std::exp(-0.5 * kK * static_cast<double>(i) / fs / T);
  return x;
}

// Exponentially decaying Gaussian white noise: energy down 60 dB in T, lasting len s.
std::vector<double> decaying_noise(double T, double fs, double len, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::normal_distribution<double> g;
  std::vector<double> x(static_cast<std::size_t>(len * fs));
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = g(rng) * std::exp(-0.5 * kK * static_cast<double>(i) / fs / T);
  return x;
}

// A decaying tone at f (sine phase, so its onset is its first rise).
std::vector<double> decaying_tone(double f, double T, double fs, double len) {
  std::vector<double> x(static_cast<std::size_t>(len * fs));
  for (std::size_t i = 0; i < x.size(); ++i) {
    double t = static_cast<double>(i) / fs;
    x[i] = std::sin(2 * M_PI * f * t) * std::exp(-0.5 * kK * t / T);
  }
  return x;
}

// The decay must reach the noise with room to spare for the noise estimate.
double length_for(double T, double pnr) { return T * (pnr + 20.0) / 60.0 + 0.3; }

const RoomRow& broadband(const RoomResult& r) { return r.rows.back(); }

struct Broadband {
  double T, pnr;
};
class BroadbandDecay : public ::testing::TestWithParam<Broadband> {};

TEST_P(BroadbandDecay, FiguresMatchThePaper) {
  const auto [T, pnr] = GetParam();
  const double fs = 48000;
  WavData w = response(decaying_signs(T, fs, length_for(T, pnr), 11), fs, pnr, 3);
  RoomOptions opt;
  opt.from = opt.to = 1000;  // one band beside the broadband row
  RoomResult r;
  std::string why;
  ASSERT_TRUE(analyse_room(w, opt, r, why)) << why;
  EXPECT_EQ(r.onset, 240u);
  const RoomRow& b = broadband(r);
  ASSERT_TRUE(b.t20.computed && b.t30.computed && b.edt.computed);
  EXPECT_NEAR(b.t20.value, T, 0.02 * T);
  EXPECT_NEAR(b.t30.value, T, 0.02 * T);
  EXPECT_NEAR(b.edt.value, T, 0.03 * T);
  EXPECT_NEAR(b.c80.value, c_paper(0.08, T), 0.2);
  EXPECT_NEAR(b.c50.value, c_paper(0.05, T), 0.2);
  EXPECT_NEAR(b.d50.value, d50_paper(T), 0.01);
  EXPECT_NEAR(b.ts.value, 1000.0 * T / kK, 0.03 * 1000.0 * T / kK);
  // The decay range: the envelope starts at the peak, so it is the
  // peak-to-noise ratio; T30 is trusted from 50 dB of it, T20 from 40.
  EXPECT_NEAR(b.decay.range_db, pnr, 1.5);
  EXPECT_EQ(b.t30.valid, pnr >= 60);
  if (pnr >= 60) {
    EXPECT_TRUE(b.t20.valid && b.edt.valid && b.c80.valid);
  }
  if (!b.t30.valid) {
    ASSERT_FALSE(b.t30.why.empty());
    EXPECT_NE(b.t30.why[0].find("decay range"), std::string::npos) << b.t30.why[0];
  }
}

INSTANTIATE_TEST_SUITE_P(Paper, BroadbandDecay,
                         ::testing::Values(Broadband{0.3, 40}, Broadband{0.3, 60}, Broadband{0.3, 80},
                                           Broadband{1, 40}, Broadband{1, 60}, Broadband{1, 80}, Broadband{2, 40},
                                           Broadband{2, 60}, Broadband{2, 80}, Broadband{5, 40}, Broadband{5, 60},
                                           Broadband{5, 80}));

// The noise beyond the crossing point neither bends the decay nor is counted
// as energy: with the noise 40 dB down, the figures are those without it.
TEST(Lundeby, NoiseTailLeavesTheDecayStraight) {
  const double fs = 48000, T = 1.0;
  std::vector<double> x = decaying_noise(T, fs, 4.0, 5);
  RoomOptions opt;
  opt.from = opt.to = 1000;
  RoomResult quiet, noisy;
  std::string why;
  ASSERT_TRUE(analyse_room(response(x, fs, 300, 1), opt, quiet, why));
  ASSERT_TRUE(analyse_room(response(x, fs, 45, 1), opt, noisy, why));
  const RoomRow &q = broadband(quiet), &n = broadband(noisy);
  EXPECT_NEAR(n.t20.value, q.t20.value, 0.01 * T);
  EXPECT_NEAR(n.c80.value, q.c80.value, 0.05);
  // Where the decay meets the noise: 45 - 12 dB of decay at 60 dB/s.
  EXPECT_NEAR(n.decay.cross_s, 33.0 / 60.0 * T, 0.1 * T);
  // The plain backward integral from the end of the record would hold the
  // noise: its T30 comes out far longer.
  const Decay& d = n.decay;
  double plain0 = 0, plain_at = 0;
  const WavData wn = response(x, fs, 45, 1);
  const std::vector<double>& raw = wn.channels[0];
  for (std::size_t i = noisy.onset; i < raw.size(); ++i) plain0 += raw[i] * raw[i];
  for (std::size_t i = noisy.onset + static_cast<std::size_t>(0.5 * fs); i < raw.size(); ++i)
    plain_at += raw[i] * raw[i];
  EXPECT_GT(10 * std::log10(plain_at / plain0), decay_level_db(d, static_cast<std::size_t>(0.5 * fs)) + 3.0);
}

// Per band, a decaying tone at each midband: T20 and T30 within 1 % from
// 250 Hz up, EDT within 3 % from 500 Hz up; the energy figures within the
// broadband limits with the reversed filtering.
TEST(BandDecay, TonesAtEveryMidband) {
  const double fs = 48000;
  for (int b : {1, 3})
    for (const Band& band : band_set(b)) {
      if (band.nominal < 250 || band.f2 > 0.45 * fs) continue;
      const double T = 0.8 + 0.2 * std::log2(band.fm / 250.0) / 5.0;  // 0.8 .. 1 s
      WavData w = response(decaying_tone(band.fm, T, fs, length_for(T, 90)), fs, 90, 2, 0);
      for (bool reverse : {false, true}) {
        RoomOptions opt;
        opt.bands = b;
        opt.from = opt.to = band.nominal;
        opt.reverse = reverse;
        RoomResult r;
        std::string why;
        ASSERT_TRUE(analyse_room(w, opt, r, why)) << why;
        ASSERT_EQ(r.rows.size(), 2u);
        const RoomRow& row = r.rows[0];
        const std::string at = std::to_string(band.nominal) + (reverse ? " Hz reversed" : " Hz");
        EXPECT_NEAR(row.t20.value, T, 0.01 * T) << at;
        EXPECT_NEAR(row.t30.value, T, 0.01 * T) << at;
        EXPECT_TRUE(row.t20.valid && row.t30.valid) << at;
        if (band.nominal >= 500 || reverse) {
          EXPECT_NEAR(row.edt.value, T, 0.03 * T) << at;
        }
        if (reverse) {
          EXPECT_NEAR(row.c80.value, c_paper(0.08, T), 0.2) << at;
          EXPECT_NEAR(row.c50.value, c_paper(0.05, T), 0.2) << at;
          EXPECT_NEAR(row.d50.value, d50_paper(T), 0.01) << at;
          EXPECT_NEAR(row.ts.value, 1000.0 * T / kK, 0.03 * 1000.0 * T / kK) << at;
        }
      }
    }
}

// A sum of tones, one per octave midband, each with its own T: each band
// finds its own.
TEST(BandDecay, SumOfTonesWithTheirOwnDecays) {
  const double fs = 48000;
  const std::vector<double> Ts = {1.6, 1.3, 1.1, 0.9, 0.8, 0.7};  // 250 Hz .. 8 kHz
  std::vector<Band> bands;
  for (const Band& b : band_set(1))
    if (b.nominal >= 250 && b.nominal <= 8000) bands.push_back(b);
  ASSERT_EQ(bands.size(), Ts.size());
  std::vector<double> x(static_cast<std::size_t>(length_for(1.6, 90) * fs), 0.0);
  for (std::size_t k = 0; k < bands.size(); ++k) {
    std::vector<double> t = decaying_tone(bands[k].fm, Ts[k], fs, static_cast<double>(x.size()) / fs);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] += t[i];
  }
  RoomOptions opt;
  opt.from = 250;
  opt.to = 8000;
  opt.reverse = true;
  RoomResult r;
  std::string why;
  ASSERT_TRUE(analyse_room(response(x, fs, 90, 4, 0), opt, r, why)) << why;
  ASSERT_EQ(r.rows.size(), Ts.size() + 1);
  for (std::size_t k = 0; k < Ts.size(); ++k) {
    EXPECT_NEAR(r.rows[k].t20.value, Ts[k], 0.01 * Ts[k]) << bands[k].nominal;
    EXPECT_NEAR(r.rows[k].t30.value, Ts[k], 0.01 * Ts[k]) << bands[k].nominal;
    EXPECT_NEAR(r.rows[k].edt.value, Ts[k], 0.03 * Ts[k]) << bands[k].nominal;
    EXPECT_NEAR(r.rows[k].c80.value, c_paper(0.08, Ts[k]), 0.2) << bands[k].nominal;
  }
}

// On noise, a band's energy fluctuates from one recording to the next: one
// octave band's T20 scatters by about 6 % at 250 Hz and 2 % at 2 kHz for
// T = 1 s, so that a mean over 20 seeds is itself uncertain by 1.3 % and
// 0.45 %. The mean over 20 seeds is held to the limits from 1 kHz up, with
// T = 2 s (twice the decay to average over).
TEST(BandDecay, NoiseMeanOverSeeds) {
  const double fs = 48000, T = 2.0;
  RoomOptions opt;
  opt.from = 1000;
  opt.to = 8000;
  opt.reverse = true;
  const int seeds = 20;
  const std::size_t bands = 4;
  std::vector<double> t20(bands), t30(bands), edt(bands), c80(bands), c50(bands), d50(bands), ts(bands);
  for (int s = 0; s < seeds; ++s) {
    RoomResult r;
    std::string why;
    ASSERT_TRUE(analyse_room(response(decaying_noise(T, fs, 3.6, 100 + s), fs, 90, 7), opt, r, why)) << why;
    ASSERT_EQ(r.rows.size(), bands + 1);
    for (std::size_t k = 0; k < bands; ++k) {
      t20[k] += r.rows[k].t20.value / seeds;
      t30[k] += r.rows[k].t30.value / seeds;
      edt[k] += r.rows[k].edt.value / seeds;
      c80[k] += r.rows[k].c80.value / seeds;
      c50[k] += r.rows[k].c50.value / seeds;
      d50[k] += r.rows[k].d50.value / seeds;
      ts[k] += r.rows[k].ts.value / seeds;
    }
  }
  for (std::size_t k = 0; k < bands; ++k) {
    EXPECT_NEAR(t20[k], T, 0.01 * T) << k;
    EXPECT_NEAR(t30[k], T, 0.01 * T) << k;
    EXPECT_NEAR(edt[k], T, 0.03 * T) << k;
    EXPECT_NEAR(c80[k], c_paper(0.08, T), 0.2) << k;
    EXPECT_NEAR(c50[k], c_paper(0.05, T), 0.2) << k;
    EXPECT_NEAR(d50[k], d50_paper(T), 0.01) << k;
    EXPECT_NEAR(ts[k], 1000.0 * T / kK, 0.03 * 1000.0 * T / kK) << k;
  }
}

// A decay shorter than the band filter's own ringing is marked: at 125 Hz
// in third octaves (B = 29 Hz) a 0.3 s decay gives B T = 8.7, under 16
// forward, over 4 reversed.
TEST(Validity, FilterRingingMarksShortDecays) {
  const double fs = 48000, T = 0.3;
  WavData w = response(decaying_tone(125.9, T, fs, 1.5), fs, 90, 2, 0);
  for (bool reverse : {false, true}) {
    RoomOptions opt;
    opt.bands = 3;
    opt.from = opt.to = 125;
    opt.reverse = reverse;
    RoomResult r;
    std::string why;
    ASSERT_TRUE(analyse_room(w, opt, r, why)) << why;
    const Figure& t20 = r.rows[0].t20;
    ASSERT_TRUE(t20.computed);
    EXPECT_EQ(t20.valid, reverse);
    if (!reverse) {
      ASSERT_EQ(t20.why.size(), 1u);
      EXPECT_NE(t20.why[0].find("ringing"), std::string::npos) << t20.why[0];
    }
  }
}

}  // namespace
