// The device model's room: its description, and its response against the
// decay it was asked for.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "daq/model.h"

namespace {

Dut parsed(const std::string& text) {
  Dut d;
  std::string err;
  EXPECT_TRUE(parse_dut(text, d, err)) << err;
  return d;
}

// The model's answer on channel A to a unit impulse at sample 0.
std::vector<float> impulse_response(const std::string& text, int n, double rate) {
  DeviceModel m(parsed(text));
  std::vector<float> out(static_cast<std::size_t>(n), 0.0f), a(out.size()), b(out.size());
  out[0] = 1.0f;
  std::int16_t ierr = 1;
  m.play_record_once(out.data(), n, rate, a.data(), b.data(), ierr);
  EXPECT_EQ(ierr, 0);
  return a;
}

// The slope of the energy's level, dB/s, over means of 20 ms from t0 to t1.
double energy_slope(const std::vector<float>& x, double rate, double t0, double t1) {
  const std::size_t w = static_cast<std::size_t>(0.02 * rate);
  std::vector<double> t, l;
  for (std::size_t s = static_cast<std::size_t>(t0 * rate); s + w <= static_cast<std::size_t>(t1 * rate); s += w) {
    double m = 0;
    for (std::size_t i = s; i < s + w; ++i) m += static_cast<double>(x[i]) * x[i];
    t.push_back((static_cast<double>(s) + 0.5 * static_cast<double>(w)) / rate);
    l.push_back(10 * std::log10(m / static_cast<double>(w)));
  }
  double mt = 0, ml = 0;
  for (std::size_t i = 0; i < t.size(); ++i) mt += t[i], ml += l[i];
  mt /= static_cast<double>(t.size());
  ml /= static_cast<double>(t.size());
  double stt = 0, stl = 0;
  for (std::size_t i = 0; i < t.size(); ++i) stt += (t[i] - mt) * (t[i] - mt), stl += (t[i] - mt) * (l[i] - ml);
  return stl / stt;
}

TEST(RoomModel, ReadsTheForms) {
  Dut one = parsed("room=1.5");
  EXPECT_EQ(one.room, std::vector<double>{1.5});
  EXPECT_EQ(one.room_seed, 1u);
  EXPECT_FALSE(one.flat());
  EXPECT_EQ(parsed("room=1.5,9").room_seed, 9u);
  Dut six = parsed("room=2,1.8,1.5,1.2,1,0.8");
  EXPECT_EQ(six.room.size(), 6u);
  EXPECT_EQ(six.room_seed, 1u);
  Dut seven = parsed("gain=0.5;room=2,1.8,1.5,1.2,1,0.8,4;noise=1e-4");
  EXPECT_EQ(seven.room.size(), 6u);
  EXPECT_EQ(seven.room_seed, 4u);
}

TEST(RoomModel, RefusesBadRooms) {
  struct Case {
    const char* dut;
    const char* message;
  } cases[] = {
      {"room=0", "TYRAX_DUT: room=0: a decay time must be above 0 and at most 100 s"},
      {"room=1,2,3", "TYRAX_DUT: room=1,2,3: wants room=T[,seed] or T125,T250,T500,T1k,T2k,T4k[,seed]"},
      {"room=1,1.5", "TYRAX_DUT: room=1,1.5: the seed must be a whole number >= 0"},
      {"room=1,2,-3,4,5,6", "TYRAX_DUT: room=1,2,-3,4,5,6: a decay time must be above 0 and at most 100 s"},
      {"room=1;room=2", "TYRAX_DUT: room=2: given twice"},
      {"room", "TYRAX_DUT: room: wants room=T[,seed] or T125,T250,T500,T1k,T2k,T4k[,seed]"},
  };
  for (const auto& c : cases) {
    Dut d;
    std::string err;
    EXPECT_FALSE(parse_dut(c.dut, d, err)) << c.dut;
    EXPECT_EQ(err, c.message) << c.dut;
  }
}

// The response is the room's: unit energy, its energy falling 60 dB in T,
// the same for the same seed and another for another seed.
TEST(RoomModel, ImpulseResponseDecaysAsAsked) {
  const double rate = 48000, T = 0.5;
  const int n = 1 << 16;
  std::vector<float> a = impulse_response("room=0.5", n, rate);
  double energy = 0;
  for (float v : a) energy += static_cast<double>(v) * v;
  EXPECT_NEAR(energy, 1.0, 1e-5);
  EXPECT_NEAR(energy_slope(a, rate, 0.0, 1.0), -60.0 / T, 0.02 * 60.0 / T);
  EXPECT_EQ(impulse_response("room=0.5,1", n, rate), a);
  std::vector<float> other = impulse_response("room=0.5,2", n, rate);
  EXPECT_NE(other, a);
  EXPECT_NEAR(energy_slope(other, rate, 0.0, 1.0), -60.0 / T, 0.02 * 60.0 / T);
}

// One T per octave: the crossfades add up to 1 at every frequency, so six
// equal times are the single room itself; unequal ones give each octave
// its own decay near its midband.
TEST(RoomModel, TimePerOctave) {
  const double rate = 48000;
  const int n = 1 << 16;
  std::vector<float> single = impulse_response("room=0.4,3", n, rate);
  std::vector<float> equal = impulse_response("room=0.4,0.4,0.4,0.4,0.4,0.4,3", n, rate);
  ASSERT_EQ(single.size(), equal.size());
  for (std::size_t i = 0; i < single.size(); i += 97) EXPECT_NEAR(equal[i], single[i], 1e-6) << i;
  // The lowest and highest octaves apart: the 4 kHz part dies first, so the
  // late response is the 125 Hz part's alone, decaying at its rate.
  std::vector<float> two = impulse_response("room=0.8,0.8,0.8,0.8,0.8,0.2", n, rate);
  EXPECT_NEAR(energy_slope(two, rate, 0.4, 1.2), -60.0 / 0.8, 0.05 * 60.0 / 0.8);
}

}  // namespace
