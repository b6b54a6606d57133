// tyxsweep's command line: what each option sets, the defaults a back end's
// rate and full scale give, and every refusal as the one line the program
// prints.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tyxsweep/options.h"

namespace {

struct Words {
  std::vector<std::string> w;
  std::vector<const char*> argv() const {
    std::vector<const char*> v{"tyxsweep"};
    for (const auto& s : w) v.push_back(s.c_str());
    return v;
  }
};

// Parse and settle against a back end of native rate and full scale; the
// reason when either refuses.
std::string refusal(const std::vector<std::string>& words, double native = 0, double scale = 10) {
  Words ws{words};
  auto argv = ws.argv();
  SweepOptions o;
  std::string why;
  if (!parse_sweep_options(static_cast<int>(argv.size()), argv.data(), o, why)) return why;
  SweepPlan p;
  if (!settle_sweep_options(o, native, scale, p, why)) return why;
  return "";
}

SweepPlan settled(const std::vector<std::string>& words, double native = 0, double scale = 10) {
  Words ws{words};
  auto argv = ws.argv();
  SweepOptions o;
  SweepPlan p;
  std::string why;
  EXPECT_TRUE(parse_sweep_options(static_cast<int>(argv.size()), argv.data(), o, why)) << why;
  EXPECT_TRUE(settle_sweep_options(o, native, scale, p, why)) << why;
  return p;
}

TEST(SweepOptions, DefaultsAndTheBackEndsRate) {
  SweepPlan p = settled({"out"});
  EXPECT_EQ(p.f1, 20);
  EXPECT_EQ(p.f2, 20000);
  EXPECT_EQ(p.rate, 48000);
  EXPECT_EQ(p.level, 1);
  EXPECT_EQ(p.harmonics, 5);
  EXPECT_EQ(p.ntail, 24000);
  EXPECT_NEAR(p.l, 2 / std::log(1000.0), 1e-12);  // 2 s asked: 2 s from 20 Hz to 20 kHz
  EXPECT_EQ(p.t, 2);
  EXPECT_EQ(p.harmonics_cut_from, 0);
  // A sound server at 44100 Hz: its rate, and the top held at 0.45 of it.
  SweepPlan s = settled({"out"}, 44100);
  EXPECT_EQ(s.rate, 44100);
  EXPECT_EQ(s.f2, 0.45 * 44100);
  // A card of 0.5 V full scale: that for a level.
  EXPECT_EQ(settled({"out"}, 48000, 0.5).level, 0.5);
  SweepPlan o = settled({"--from", "50", "--to", "10000", "--seconds", "4", "--level", "2.5", "--rate", "96000",
                         "--tail", "0.25", "--harmonics", "3", "--ref", "b", "--channel", "a", "m"});
  EXPECT_EQ(o.f1, 50);
  EXPECT_EQ(o.f2, 10000);
  EXPECT_EQ(o.rate, 96000);
  EXPECT_EQ(o.level, 2.5);
  EXPECT_EQ(o.ntail, 24000);
  EXPECT_EQ(o.harmonics, 3);
}

// A back end that resamples (JACK) takes --rate beside its own: the plan at
// the asked rate, the top held at 0.45 of that; one that does not is held to
// its own (the refusal below).
TEST(SweepOptions, AResamplingBackEndTakesAnotherRate) {
  Words ws{{"--rate", "44100", "x"}};
  auto argv = ws.argv();
  SweepOptions o;
  SweepPlan p;
  std::string why;
  ASSERT_TRUE(parse_sweep_options(static_cast<int>(argv.size()), argv.data(), o, why)) << why;
  ASSERT_TRUE(settle_sweep_options(o, 48000, 10, p, why, true)) << why;
  EXPECT_EQ(p.rate, 44100);
  EXPECT_EQ(p.f2, 0.45 * 44100);
  EXPECT_FALSE(settle_sweep_options(o, 48000, 10, p, why));
  EXPECT_EQ(why, "--rate: the back end runs at 48000 Hz, not 44100");
}

// Decimal forms are numbers: a sign, a point on either side, an exponent.
// Without --harmonics, K is cut to what the band holds (4 x 5000 Hz is
// 20 kHz, not below it: H2 and H3), down to none; the plan says so.
TEST(SweepOptions, DecimalNumbersAndTheDefaultHarmonicsCutToTheBand) {
  EXPECT_EQ(settled({"--from", "+16", "x"}).f1, 16);
  EXPECT_EQ(settled({"--level", ".5", "x"}).level, 0.5);
  EXPECT_EQ(settled({"--level", "5.", "x"}).level, 5);
  EXPECT_EQ(settled({"--tail", "25E-2", "x"}).ntail, 12000);
  struct Case {
    const char* from;
    int k, cut_from;
  } cases[] = {{"20", 5, 0}, {"4000", 4, 5}, {"5000", 3, 5}, {"6667", 2, 5}, {"10000", 1, 5}, {"15000", 1, 5}};
  for (const Case& c : cases) {
    SweepPlan p = settled({"--from", c.from, "x"});
    EXPECT_EQ(p.harmonics, c.k) << c.from;
    EXPECT_EQ(p.harmonics_cut_from, c.cut_from) << c.from;
  }
  EXPECT_EQ(settled({"--harmonics", "5", "--from", "20", "x"}).harmonics_cut_from, 0);
  EXPECT_EQ(settled({"--harmonics", "3", "--from", "5000", "x"}).harmonics, 3);
}

TEST(SweepOptions, EachRefusalNamesItsOption) {
  struct Case {
    std::vector<std::string> words;
    double native, scale;
    const char* why;
  } cases[] = {
      {{}, 0, 10, "OUT: missing (the name the output files start with)"},
      {{"a", "b"}, 0, 10, "OUT: one name only, not a and b"},
      {{""}, 0, 10, "OUT: an empty name"},
      {{"--bogus", "x"}, 0, 10, "--bogus: unknown option (see tyxsweep --help)"},
      {{"x", "--from"}, 0, 10, "--from: wants a value"},
      {{"--from", "abc", "x"}, 0, 10, "--from: not a number: abc"},
      {{"--to", "2k", "x"}, 0, 10, "--to: not a number: 2k"},
      {{"--seconds", "nan", "x"}, 0, 10, "--seconds: not a number: nan"},
      {{"--from", "0", "x"}, 0, 10, "--from: wants a frequency above 0 Hz, not 0"},
      {{"--from", "30000", "x"}, 0, 10, "--from: 30000 Hz is not below --to (20000 Hz)"},
      {{"--from", "500", "--to", "500", "x"}, 0, 10, "--from: 500 Hz is not below --to (500 Hz)"},
      {{"--to", "22000", "x"}, 0, 10, "--to: 22000 Hz is above 0.45 of the rate (21600 Hz)"},
      {{"--rate", "44100.5", "x"}, 0, 10, "--rate: wants a whole number of Hz from 1000 to 768000, not 44100.5"},
      {{"--rate", "999", "x"}, 0, 10, "--rate: wants a whole number of Hz from 1000 to 768000, not 999"},
      {{"--rate", "44100", "x"}, 48000, 10, "--rate: the back end runs at 48000 Hz, not 44100"},
      {{"--level", "11", "x"}, 0, 10, "--level: 11 V is above the back end's full scale (10 V)"},
      {{"--level", "2.5", "x"}, 0, 2.2, "--level: 2.5 V is above the back end's full scale (2.2 V)"},
      {{"--level", "-1", "x"}, 0, 10, "--level: wants a peak above 0 V, not -1"},
      {{"--seconds", "0", "x"}, 0, 10, "--seconds: wants a duration above 0 s, not 0"},
      {{"--tail", "-0.5", "x"}, 0, 10, "--tail: wants a duration above 0 s, not -0.5"},
      {{"--harmonics", "1", "x"}, 0, 10, "--harmonics: wants a whole number from 2 to 9, not 1"},
      {{"--harmonics", "10", "x"}, 0, 10, "--harmonics: wants a whole number from 2 to 9, not 10"},
      {{"--harmonics", "2.5", "x"}, 0, 10, "--harmonics: wants a whole number from 2 to 9, not 2.5"},
      {{"--harmonics", "5", "--from", "5000", "x"}, 0, 10,
       "--harmonics: harmonic 5 of 5000 Hz is not below --to (20000 Hz)"},
      {{"--ref", "a", "x"}, 0, 10, "--ref: wants b (channel B as the reference), not a"},
      {{"--ref", "b", "--channel", "b", "x"}, 0, 10, "--ref: b would divide channel B by itself (measure --channel a)"},
      {{"--channel", "c", "x"}, 0, 10, "--channel: wants a or b, not c"},
      {{"--seconds", "0.05", "x"}, 0, 10, "--seconds: 0.05 s is too short a sweep from 20 Hz"},
      // decimal numbers only, in every numeric option
      {{"--from", "0x10", "x"}, 0, 10, "--from: not a number: 0x10"},
      {{"--to", "0x1p14", "x"}, 0, 10, "--to: not a number: 0x1p14"},
      {{"--seconds", "inf", "x"}, 0, 10, "--seconds: not a number: inf"},
      {{"--level", "1e", "x"}, 0, 10, "--level: not a number: 1e"},
      {{"--rate", "0X1F40", "x"}, 0, 10, "--rate: not a number: 0X1F40"},
      {{"--tail", ".", "x"}, 0, 10, "--tail: not a number: ."},
      {{"--tail", " 0.5", "x"}, 0, 10, "--tail: not a number:  0.5"},
      {{"--harmonics", "0x3", "x"}, 0, 10, "--harmonics: wants a whole number from 2 to 9, not 0x3"},
      // an explicit K that does not fit stays a refusal; the tail named when it is too long
      {{"--harmonics", "2", "--from", "15000", "x"}, 0, 10,
       "--harmonics: harmonic 2 of 15000 Hz is not below --to (20000 Hz)"},
      {{"--tail", "21", "x"}, 0, 10,
       "--tail: a sweep of 2.20069 s and a tail of 21 s need 1113633 samples, more than 1048576"},
      // the picture's
      {{"--plot", "gif", "x"}, 0, 10, "--plot wants png, svg or pdf"},
      {{"x", "--plot"}, 0, 10, "--plot: wants a value"},
      {{"--theme", "grey", "x"}, 0, 10, "--theme wants light or dark"},
      {{"--size", "100x100", "x"}, 0, 10, "--size wants WxH, from 320x200 to 8000x8000 pixels"},
      {{"--range", "-10", "x"}, 0, 10, "--range wants LO:HI in dB, LO below HI"},
      {{"--title"}, 0, 10, "--title: wants a value"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& w : c.words) joined += "'" + w + "' ";
    EXPECT_EQ(refusal(c.words, c.native, c.scale), c.why) << joined;
  }
}

}  // namespace
