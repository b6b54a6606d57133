// The device model against values worked out on paper: the response of each
// item, the record through the model bin by bin, the nonlinearity's
// harmonics, the load, the noise, and the descriptions it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "daq/backend.h"
#include "daq/model.h"
#include "daq/model_support.h"
#include "measure/stimulus.h"

namespace {

using model_support::cplx;
using model_support::dft;
using model_support::parsed;

// A chirp record of n samples at 5 V peak: energy in every bin.
std::vector<std::int16_t> chirp(int n) {
  std::vector<float> wave(n + 2);
  float peak = 0.0f;
  DFSWEEP(wave.data(), n, 16384.0f, peak);
  std::vector<std::int16_t> out(n);
  for (int i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(wave[i]);
  return out;
}

struct Record {
  std::vector<float> a, b;
};

Record play(DeviceModel& m, const std::vector<std::int16_t>& out, int iclk, int navg = 1) {
  const int n = static_cast<int>(out.size());
  Record r{std::vector<float>(n, -99.0f), std::vector<float>(n, -99.0f)};
  std::int16_t ierr = 1;
  m.play_record(navg, iclk, out.data(), r.a.data(), r.b.data(), n, ierr, 3);
  EXPECT_EQ(ierr, 0);
  return r;
}

double rms(const std::vector<float>& x) {
  double s = 0.0;
  for (float v : x) s += static_cast<double>(v) * v;
  return std::sqrt(s / static_cast<double>(x.size()));
}

void expect_cplx(cplx got, cplx want, double tol, const std::string& what) {
  EXPECT_NEAR(got.real(), want.real(), tol) << what;
  EXPECT_NEAR(got.imag(), want.imag(), tol) << what;
}

// Each linear item at frequencies where its formula comes out in round numbers.
TEST(DeviceModel, LinearItemsOnPaper) {
  const double r = std::sqrt(0.5);
  struct Case {
    const char* dut;
    double f;
    cplx want;
  } cases[] = {
      {"gain=0.5", 1234.0, {0.5, 0.0}},
      {"gain=-2", 0.0, {-2.0, 0.0}},
      {"delay=1", 250.0, {0.0, -1.0}},    // a quarter period late
      {"delay=1", 125.0, {r, -r}},
      {"delay=0.5", 1000.0, {-1.0, 0.0}},
      {"delay=0.25", 100.0, {std::cos(M_PI / 20), -std::sin(M_PI / 20)}},  // fractional: no rounding to samples
      {"lp=1000,0.5", 1000.0, {0.0, -0.5}},  // at f0: -iQ
      {"lp=1000,1", 2000.0, {-3.0 / 13, -2.0 / 13}},  // 1/(-3 + 2i)
      {"lp=1000,0.707", 0.0, {1.0, 0.0}},
      {"hp=1000,2", 1000.0, {0.0, 2.0}},  // at f0: iQ
      {"hp=1000,1", 500.0, {-3.0 / 13, 2.0 / 13}},  // -0.25/(0.75 + 0.5i)
      {"hp=1000,1", 0.0, {0.0, 0.0}},
      {"peak=1000,1,6", 1000.0, {std::pow(10.0, 0.3), 0.0}},  // at f0: A^2 = 10^(dB/20)
      {"peak=1000,3,-20", 1000.0, {0.1, 0.0}},
      {"peak=1000,1,6", 0.0, {1.0, 0.0}},
      {"gain=2;lp=1000,0.5", 1000.0, {0.0, -1.0}},  // items multiply
      {"lp=1000,0.5;delay=0.25", 1000.0, {-0.5, 0.0}},  // -0.5i times a quarter turn back, -i
      {"echo=1,0.5", 500.0, {0.5, 0.0}},    // the copy half a period late: 1 - 0.5
      {"echo=1,0.5", 250.0, {1.0, -0.5}},   // a quarter period late: 1 - 0.5i
      {"echo=2,-0.25", 1000.0, {0.75, 0.0}},
  };
  for (const auto& c : cases) {
    expect_cplx(parsed(c.dut).h(c.f), c.want, 1e-12, std::string(c.dut) + " at " + std::to_string(c.f));
  }
}

// The load: at resonance with no voice-coil inductance the motional branch
// is all resistance, |Z| = Re + Res, Res = Re Qms/Qes; at DC only Re.
TEST(DeviceModel, LoadOnPaper) {
  Dut d = parsed("zload=6,0,40,3,0.5;rseries=10");
  expect_cplx(d.z(40.0), {42.0, 0.0}, 1e-12, "fs");
  expect_cplx(d.z(0.0), {6.0, 0.0}, 1e-12, "DC");
  expect_cplx(d.divider(40.0), {42.0 / 52.0, 0.0}, 1e-12, "divider at fs");
  // half an octave either side the motional branch is 36/(1 -+ i 3 (2 - 1/2)): conjugates
  expect_cplx(d.z(80.0), cplx(6.0, 0.0) + 36.0 / cplx(1.0, 4.5), 1e-12, "2 fs");
  expect_cplx(d.z(20.0), cplx(6.0, 0.0) + 36.0 / cplx(1.0, -4.5), 1e-12, "fs/2");
  Dut l = parsed("zload=6,1,40,3,0.5");
  expect_cplx(l.z(40.0), {42.0, 2.0 * M_PI * 40.0 * 0.001}, 1e-12, "Le = 1 mH at fs");
  EXPECT_EQ(l.rseries, 1000.0);
  // A lossy coil adds K (i w)^n: n = 1/2 at w = 10000 (f = 5000/pi) is
  // K 100 (1 + i)/sqrt 2; n = 1 is a plain inductance of K henry.
  const double f = 5000.0 / M_PI;
  const cplx mot = 36.0 / cplx(1.0, 3.0 * (f / 40.0 - 40.0 / f));
  Dut k = parsed("zload=6,0,40,3,0.5;zlossy=0.02,0.5");
  expect_cplx(k.z(f), cplx(6.0, 0.0) + mot + cplx(2.0, 2.0) / std::sqrt(2.0), 1e-12, "K (iw)^0.5");
  Dut k1 = parsed("zload=6,0,40,3,0.5;zlossy=0.001,1");
  expect_cplx(k1.z(f), cplx(6.0, 10.0) + mot, 1e-12, "K (iw)^1");
  // L2 = 1 mH parallel R2 = 10 ohms at w = 10000: i 10 * 10/(10 + i 10) = 5 + 5i.
  Dut p2 = parsed("zload=6,0.5,40,3,0.5;zl2r2=1,10");
  expect_cplx(p2.z(f), cplx(6.0, 5.0) + mot + cplx(5.0, 5.0), 1e-12, "L2 || R2");
}

// Through the record: channel A over channel B is H in every bin of the
// record's grid (at the Nyquist bin its real part), B is the stimulus.
TEST(DeviceModel, RecordCarriesHInEveryBin) {
  const int n = 512, iclk = 25;
  const double df = 1.0e6 / (n * iclk);  // 78.125 Hz
  auto out = chirp(n);
  for (const char* text : {"gain=0.5;lp=2000,0.707", "delay=0.37", "hp=300,0.5", "peak=1000,2,-6", "lp=2000,0.707;echo=1.3,0.4",
                           "delay=0.1;gain=-2;lp=5000,3", "zload=6,0.5,40,3,0.5;rseries=10",
                           "zload=6,0,40,3,0.5;zlossy=0.02,0.7;zl2r2=0.5,8;rseries=10"}) {
    SCOPED_TRACE(text);
    DeviceModel m(parsed(text));
    Record r = play(m, out, iclk);
    auto A = dft(r.a), B = dft(r.b);
    auto S = dft(std::vector<float>(out.begin(), out.end()));
    const Dut& d = m.dut();
    for (int k = 1; k <= n / 2; ++k) {
      // without a load B is the stimulus itself
      cplx h = d.h(k * df), hb = d.load ? d.divider(k * df) : 1.0 / h;
      if (k == n / 2) h = h.real(), hb = d.load ? hb.real() : 1.0 / h;
      hb *= h;
      cplx a = A[k] / (S[k] * (10.0 / 32768.0)), b = B[k] / (S[k] * (10.0 / 32768.0));
      ASSERT_LT(std::abs(a - h), 1e-5 * std::abs(h)) << "A, bin " << k;
      ASSERT_LT(std::abs(b - hb), 1e-5 * std::abs(hb)) << "B, bin " << k;
    }
  }
}

// A gain of 1 and nothing else is the loop, sample for sample; navg
// records of a noiseless device are the record itself.
TEST(DeviceModel, UnitGainIsTheLoop) {
  for (int n : {512, 16384}) {
    auto out = chirp(n);
    std::vector<float> la(n), lb(n, -7.0f);
    std::int16_t ierr = 1;
    simulated_loop().play_record(1, 25, out.data(), la.data(), n < 16384 ? lb.data() : nullptr, n, ierr, 3);
    for (const char* text : {"gain=1", ""}) {
      DeviceModel m(parsed(text));
      for (int navg : {1, 5}) {
        std::vector<float> ma(n), mb(n, -7.0f);
        m.play_record(navg, 25, out.data(), ma.data(), n < 16384 ? mb.data() : nullptr, n, ierr, 3);
        ASSERT_EQ(ierr, 0);
        EXPECT_EQ(ma, la) << n << " " << text << " navg " << navg;
        EXPECT_EQ(mb, lb) << n << " " << text << " navg " << navg;  // untouched without storage
      }
    }
  }
}

// A tone of A volts through y = x + a2 x^2 + a3 x^3: a2 A^2/2 at DC and 2f,
// a3 A^3/4 at 3f, A + 3 a3 A^3/4 at f (cosine amplitudes).
TEST(DeviceModel, PolynomialHarmonics) {
  const int n = 1024, kb = 10;
  const double A = 5.0, a2 = 0.1, a3 = 0.02;
  std::vector<std::int16_t> out(n);
  DFSINE(out.data(), n, kb + 1, 16384.0f);  // 16384 counts = 5 V at the input
  DeviceModel m(parsed("poly=0.1,0.02"));
  Record r = play(m, out, 25);
  auto X = dft(r.a);
  auto amp = [&](int k) { return std::abs(X[k]) * 2.0 / n; };
  // the tone's samples are whole counts: up to 1 count (0.3 mV) off the cosine
  EXPECT_NEAR(std::abs(X[0]) / n, a2 * A * A / 2, 1e-3);
  EXPECT_NEAR(amp(kb), A + 3 * a3 * A * A * A / 4, 1e-3);
  EXPECT_NEAR(amp(2 * kb), a2 * A * A / 2, 1e-3);
  EXPECT_NEAR(amp(3 * kb), a3 * A * A * A / 4, 1e-3);
  EXPECT_LT(amp(4 * kb), 1e-3);
  // channel B is the stimulus, untouched by the device
  auto Y = dft(r.b);
  EXPECT_LT(std::abs(Y[2 * kb]) * 2.0 / n, 1e-3);
}

// Noise: v volts RMS on every sample, independent per channel, falling by
// sqrt(navg); the same seed gives the same numbers, another seed others.
TEST(DeviceModel, NoiseLevelAndAveraging) {
  const int n = 8192;
  std::vector<std::int16_t> silence(n, 0);
  DeviceModel m(parsed("gain=0;noise=0.01;seed=7"));
  Record one = play(m, silence, 25);
  EXPECT_NEAR(rms(one.a), 0.01, 0.0003);
  EXPECT_NEAR(rms(one.b), 0.01, 0.0003);
  double ab = 0.0;
  for (int i = 0; i < n; ++i) ab += static_cast<double>(one.a[i]) * one.b[i];
  EXPECT_LT(std::abs(ab / n) / (0.01 * 0.01), 0.05);  // uncorrelated channels
  Record avg = play(m, silence, 25, 16);
  EXPECT_NEAR(rms(avg.a), 0.0025, 0.0001);
  EXPECT_NEAR(rms(avg.b), 0.0025, 0.0001);

  DeviceModel again(parsed("gain=0;noise=0.01;seed=7")), other(parsed("gain=0;noise=0.01;seed=8"));
  EXPECT_EQ(play(again, silence, 25).a, one.a);
  EXPECT_NE(play(other, silence, 25).a, one.a);
}

// noiseab: each channel's own level beside noise=, all independent.
TEST(DeviceModel, NoiseOfEachChannelBesideTheCommonNoise) {
  const int n = 8192;
  std::vector<std::int16_t> silence(n, 0);
  DeviceModel m(parsed("gain=0;noiseab=0.03,0.005;seed=2"));
  Record one = play(m, silence, 25);
  EXPECT_NEAR(rms(one.a), 0.03, 0.03 * 0.03);
  EXPECT_NEAR(rms(one.b), 0.005, 0.005 * 0.03);
  DeviceModel both(parsed("gain=0;noise=0.01;noiseab=0.02,0;seed=2"));
  Record r = play(both, silence, 25);
  EXPECT_NEAR(rms(r.a), std::sqrt(0.01 * 0.01 + 0.02 * 0.02), 0.0224 * 0.03);
  EXPECT_NEAR(rms(r.b), 0.01, 0.01 * 0.03);
  Dut d;
  std::string err;
  EXPECT_FALSE(parse_dut("noiseab=-1,0", d, err));
  EXPECT_EQ(err, "TYRAX_DUT: noiseab=-1,0: the noise must be 0 or more volts");
  EXPECT_FALSE(parse_dut("noiseab=1", d, err));
  EXPECT_EQ(err, "TYRAX_DUT: noiseab=1: wants noiseab=va,vb");
  EXPECT_FALSE(parse_dut("noiseab=1e37,0", d, err));
  EXPECT_EQ(err.find("TYRAX_DUT: noiseab=1e37,0: the output for 10 V in goes beyond 1e30 V"), 0u) << err;
}

// The stream: the same device sample by sample, both channels behind the
// output by one latency; poly on A alone, a gain exact; a negative delay
// delays B; a room is refused.
TEST(DeviceModel, StreamsItsItemsBlockByBlock) {
  DeviceModel m(parsed("gain=0.5;poly=0.1,0"));
  ASSERT_TRUE(m.stream_open(48000)) << m.stream_error();
  const long lat = m.stream_latency();
  EXPECT_EQ(lat, 4096 + 512);
  std::vector<float> out(20000), a(out.size()), b(out.size());
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<float>(std::sin(0.001 * i * i / 100.0));
  AcqBackend::StreamState st;
  // In blocks of odd lengths: the blocks do not have to meet the FIR's.
  for (std::size_t at = 0; at < out.size();) {
    const int len = static_cast<int>(std::min<std::size_t>(777, out.size() - at));
    ASSERT_TRUE(m.stream(out.data() + at, a.data() + at, b.data() + at, len, st));
    EXPECT_FALSE(st.spoiled);
    at += static_cast<std::size_t>(len);
  }
  for (std::size_t j = 0; j < out.size(); ++j) {
    const double x = j >= static_cast<std::size_t>(lat) ? out[j - lat] : 0.0;
    ASSERT_NEAR(b[j], x, 1e-7) << j;
    ASSERT_NEAR(a[j], 0.5 * (x + 0.1 * x * x), 1e-6) << j;
  }
  // delay=-1 ms: B 48 samples later than A.
  DeviceModel early(parsed("delay=-1"));
  ASSERT_TRUE(early.stream_open(48000));
  std::vector<float> pulse(12000, 0.0f);
  pulse[0] = 1.0f;
  early.stream(pulse.data(), a.data(), b.data(), 12000, st);
  auto peak = [](const std::vector<float>& x) {
    return std::max_element(x.begin(), x.begin() + 12000, [](float p, float q) { return std::fabs(p) < std::fabs(q); }) - x.begin();
  };
  EXPECT_EQ(peak(b) - peak(a), 48);
  EXPECT_NEAR(a[peak(a)], 1.0, 1e-9);
  DeviceModel room(parsed("room=1"));
  EXPECT_FALSE(room.stream_open(48000));
  EXPECT_EQ(room.stream_error(), "the device model does not stream a room (room=): use it with tyxroom or tyrax");
  EXPECT_FALSE(m.stream_open(0));
}

TEST(DeviceModel, RefusesARecordThatIsNoPowerOfTwo) {
  DeviceModel m(parsed("lp=1000,1"));
  std::vector<std::int16_t> out(48, 100);
  std::vector<float> a(48), b(48);
  std::int16_t ierr = 1;
  m.play_record(1, 25, out.data(), a.data(), b.data(), 48, ierr, 3);
  EXPECT_GE(ierr, 3);
}

TEST(DeviceModel, ReadsEveryItem) {
  Dut d = parsed(" poly=0.1,-0.02 ; gain=2;delay=0.5;lp=2000,0.707;hp=20,0.5;peak=1000,2,-6;"
                 "zload=6.2,0.45,38,3.1,0.42;rseries=10;noise=1e-3;seed=42;");
  EXPECT_EQ(d.a2, 0.1);
  EXPECT_EQ(d.a3, -0.02);
  ASSERT_EQ(d.linear.size(), 5u);
  EXPECT_EQ(d.linear[0].kind, Dut::kGain);
  EXPECT_EQ(d.linear[1].kind, Dut::kDelay);
  EXPECT_EQ(d.linear[2].kind, Dut::kLowpass);
  EXPECT_EQ(d.linear[2].p2, 0.707);
  EXPECT_EQ(d.linear[3].kind, Dut::kHighpass);
  EXPECT_EQ(d.linear[4].kind, Dut::kPeak);
  EXPECT_EQ(d.linear[4].p3, -6.0);
  EXPECT_TRUE(d.load);
  EXPECT_EQ(d.re, 6.2);
  EXPECT_EQ(d.qes, 0.42);
  EXPECT_EQ(d.rseries, 10.0);
  EXPECT_EQ(d.noise, 1e-3);
  EXPECT_EQ(d.seed, 42u);
  EXPECT_FALSE(d.flat());
  EXPECT_TRUE(parsed("gain=3;gain=0.5").flat());
  EXPECT_TRUE(parsed("").linear.empty());
}

TEST(DeviceModel, RefusesBadDescriptions) {
  struct Case {
    const char* dut;
    const char* message;
  } cases[] = {
      {"foo=1", "TYRAX_DUT: foo=1: unknown item (gain, delay, lp, hp, peak, poly, noise, seed, zload, rseries, room, zlossy, zl2r2, echo, piston, angle, noiseab)"},
      {"gain", "TYRAX_DUT: gain: wants gain=g"},
      {"gain=", "TYRAX_DUT: gain=: wants gain=g"},
      {"gain=abc", "TYRAX_DUT: gain=abc: abc is not a number"},
      {"gain=1,2", "TYRAX_DUT: gain=1,2: wants gain=g"},
      {"lp=2000", "TYRAX_DUT: lp=2000: wants lp=f0,Q"},
      {"lp=2000,", "TYRAX_DUT: lp=2000,: wants lp=f0,Q"},
      {"gain=1;lp=0,0.7", "TYRAX_DUT: lp=0,0.7: f0 must be greater than 0"},
      {"hp=100,0", "TYRAX_DUT: hp=100,0: Q must be greater than 0"},
      {"peak=1000,-1,6", "TYRAX_DUT: peak=1000,-1,6: Q must be greater than 0"},
      {"peak=1000,1", "TYRAX_DUT: peak=1000,1: wants peak=f0,Q,dB"},
      {"delay=inf", "TYRAX_DUT: delay=inf: inf is not a number"},
      {"noise=-1", "TYRAX_DUT: noise=-1: the noise must be 0 or more volts"},
      {"echo=-1,0.5", "TYRAX_DUT: echo=-1,0.5: the delay must be 0 or more ms"},
      {"echo=1", "TYRAX_DUT: echo=1: wants echo=ms,g"},
      {"seed=1.5", "TYRAX_DUT: seed=1.5: the seed must be a whole number >= 0"},
      {"zload=6,0.5,40,3", "TYRAX_DUT: zload=6,0.5,40,3: wants zload=Re,Le,fs,Qms,Qes"},
      {"zload=6,0.5,0,3,0.5", "TYRAX_DUT: zload=6,0.5,0,3,0.5: fs must be greater than 0"},
      {"zload=6,0.5,40,3,0", "TYRAX_DUT: zload=6,0.5,40,3,0: Qes must be greater than 0"},
      {"zload=6,0.5,40,3,0.5;rseries=0", "TYRAX_DUT: rseries=0: R must be greater than 0"},
      {"rseries=10;gain=1", "TYRAX_DUT: rseries=10: a series resistor needs a load (zload)"},
      {"zlossy=0.02,0.5", "TYRAX_DUT: zlossy=0.02,0.5: a voice-coil loss needs a load (zload)"},
      {"zload=6,0,40,3,0.5;zlossy=0.02", "TYRAX_DUT: zlossy=0.02: wants zlossy=K,n"},
      {"zload=6,0,40,3,0.5;zlossy=0.02,1.2", "TYRAX_DUT: zlossy=0.02,1.2: n must be above 0 and at most 1"},
      {"zload=6,0,40,3,0.5;zlossy=0,0.5", "TYRAX_DUT: zlossy=0,0.5: K must be greater than 0"},
      {"zload=6,0,40,3,0.5;zl2r2=1,0", "TYRAX_DUT: zl2r2=1,0: R2 must be greater than 0"},
      {"zl2r2=1,10;gain=1", "TYRAX_DUT: zl2r2=1,10: a voice-coil loss needs a load (zload)"},
      {"noise=1e-3;noise=1e-4", "TYRAX_DUT: noise=1e-4: given twice"},
  };
  for (const auto& c : cases) {
    Dut d;
    d.noise = 123.0;
    std::string err;
    EXPECT_FALSE(parse_dut(c.dut, d, err)) << c.dut;
    EXPECT_EQ(err, c.message) << c.dut;
    EXPECT_EQ(d.noise, 123.0) << c.dut;  // left as it was
  }
}

// A description whose output at 10 V in a float cannot hold is refused,
// naming the item that takes it there; those just inside give finite
// samples for a full-scale tone on the resonance, the lift or the peak of
// the polynomial.
TEST(DeviceModel, RefusesOutputsASampleCannotHold) {
  struct Refused {
    const char* dut;
    const char* item;
  } refused[] = {
      {"gain=1e38", "gain=1e38"},           {"gain=-1e38", "gain=-1e38"},
      {"gain=1e30", "gain=1e30"},           {"gain=1e37", "gain=1e37"},
      {"gain=1e20;gain=2e19", "gain=2e19"}, {"peak=1000,1,800", "peak=1000,1,800"},
      {"peak=1000,1,581", "peak=1000,1,581"},
      {"poly=4e36,0", "poly=4e36,0"},       {"poly=0,-4e35", "poly=0,-4e35"},
      {"poly=1e35,0", "poly=1e35,0"},       {"poly=1.1e28,0", "poly=1.1e28,0"},
      {"lp=1000,1e38", "lp=1000,1e38"},     {"hp=1000,1e38", "hp=1000,1e38"},
      {"gain=1e20;poly=1e20,0", "gain=1e20"},  // the polynomial acts first
      {"noise=1e38", "noise=1e38"},         {"noise=1e37", "noise=1e37"},
      {"gain=1e28;noise=1e29", "noise=1e29"},
      {"zload=6,0.5,40,3,0.5;gain=1e38", "gain=1e38"},
  };
  for (const auto& c : refused) {
    Dut d;
    std::string err;
    EXPECT_FALSE(parse_dut(c.dut, d, err)) << c.dut;
    EXPECT_EQ(err, std::string("TYRAX_DUT: ") + c.item +
                       ": the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)")
        << c.dut;
  }
  // 64 samples at 20 us: bin 2 is 1562.5 Hz; a cosine of full scale.
  const int n = 64, iclk = 20;
  std::vector<std::int16_t> out(n);
  for (int i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(std::lround(32767.0 * std::cos(2.0 * M_PI * 2 * i / n)));
  for (const char* text : {"gain=9e28", "gain=-9e28", "peak=1562.5,1,579", "poly=4e27,5e26", "poly=-4e27,-5e26",
                           "lp=1562.5,9e28", "hp=1562.5,9e28", "noise=7e28", "gain=1e20;poly=1e6,0",
                           "zload=6,1e30,40,3,0.5;gain=9e28", "lp=1562.5,0.5;gain=9e28", "peak=1562.5,1,-6000",
                           "gain=1e-40;noise=1e-3", "gain=0", "lp=1e-300,1"}) {
    SCOPED_TRACE(text);
    DeviceModel m(parsed(text));
    Record r = play(m, out, iclk);
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(std::isfinite(r.a[i])) << "A " << i;
      ASSERT_TRUE(std::isfinite(r.b[i])) << "B " << i;
    }
  }
}

// Descriptions whose response is not a finite number somewhere the model
// can be asked for (DC to 1 MHz), whose output a sample would lose, or
// whose numbers a double cannot hold, are refused naming the item; an
// accepted one gives finite samples (above).
TEST(DeviceModel, RefusesResponsesThatAreNotFinite) {
  struct Case {
    const char* dut;
    const char* message;
  } cases[] = {
      {"peak=1000,2,-13000", "TYRAX_DUT: peak=1000,2,-13000: the level must lie within +-6000 dB"},
      {"peak=1000,1,1e300", "TYRAX_DUT: peak=1000,1,1e300: the level must lie within +-6000 dB"},
      {"hp=1e-300,1", "TYRAX_DUT: hp=1e-300,1: the response is not a finite number at 0.001 Hz"},
      {"gain=2;hp=100,1;delay=1e308", "TYRAX_DUT: delay=1e308: the response is not a finite number at 0.298538 Hz"},
      {"zload=1e300,0.5,40,1e300,1e-300", "TYRAX_DUT: zload=1e300,0.5,40,1e300,1e-300: the load is not a finite number at 0.001 Hz"},
      {"zload=6,1e306,40,3,0.5", "TYRAX_DUT: zload=6,1e306,40,3,0.5: the load is not a finite number at 29.8538 Hz"},
      {"gain=1e-320", "TYRAX_DUT: gain=1e-320: the output for 10 V in is under 1.2e-38 V, the least a sample holds: the device would give 0"},
      {"gain=1e-20;lp=100,0.5;gain=2e-20", "TYRAX_DUT: gain=2e-20: the output for 10 V in is under 1.2e-38 V, the least a sample holds: the device would give 0"},
      {"gain=1e-400", "TYRAX_DUT: gain=1e-400: 1e-400 is too small a number (write 0 for none)"},
      {"gain=1e400", "TYRAX_DUT: gain=1e400: 1e400 is not a number"},
  };
  for (const auto& c : cases) {
    Dut d;
    std::string err;
    EXPECT_FALSE(parse_dut(c.dut, d, err)) << c.dut;
    EXPECT_EQ(err, c.message) << c.dut;
  }
  // Just inside: a gain that only a later one brings back, a deep cut.
  for (const char* text : {"gain=1e-40;gain=1e40", "peak=1000,2,500", "peak=1000,2,-6000", "gain=1e-320;noise=1"}) {
    Dut d;
    std::string err;
    EXPECT_TRUE(parse_dut(text, d, err)) << text << ": " << err;
  }
}

}  // namespace
