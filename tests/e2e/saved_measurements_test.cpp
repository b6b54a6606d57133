// Measurements of devices whose answer is known on paper, saved by Sv_data
// and read here from the binary file's bytes: the ratio of a lowpass, the
// phase of a delay removed by dElay, the impedance of a loudspeaker-like load,
// the level of a tone, and a tone measured by a macro with no key pressed.
#include <cmath>
#include <complex>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/run_tyrax.h"

namespace {

using e2e::Result;
using cd = std::complex<double>;

// The binary data file: header, then the packed spectra of the channels.
struct Saved {
  int mode = 0, nfft = 0, iclk = 0;
  float volt = 0, tcor = 0;
  std::vector<std::vector<float>> arrays;
  bool ok = false;

  double df() const { return 1.0e6 / (static_cast<double>(iclk) * nfft); }
  cd bin(int ch, int k) const { return {arrays[ch][2 * k], arrays[ch][2 * k + 1]}; }
};

Saved parse(const std::string& b) {
  Saved s;
  if (b.size() < 16) return s;
  auto i16 = [&](std::size_t at) {
    std::int16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return static_cast<int>(v);
  };
  auto f32 = [&](std::size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  };
  s.mode = i16(0);
  s.nfft = i16(2);
  s.volt = f32(4);
  s.iclk = i16(10);
  s.tcor = f32(12);
  const int k = s.mode == 3 ? 2 : 1;
  if (s.nfft <= 0 || b.size() != 91u + 4u * k * (s.nfft + 2u)) return s;
  for (int j = 0; j < k; ++j) {
    std::vector<float> a(s.nfft + 2);
    for (int i = 0; i < s.nfft + 2; ++i) a[i] = f32(16 + 4 * (j * (s.nfft + 2) + i));
    s.arrays.push_back(a);
  }
  s.ok = true;
  return s;
}

e2e::Options model(const std::string& dut) {
  e2e::Options o;
  o.env["TYRAX_ADC"] = "model";
  o.env["TYRAX_DUT"] = dut;
  return o;
}

// From the measurement's menu: MAIN, DISK_I/O Sv_data under `name`, binary,
// the message's key.
std::string save(const std::string& name) { return "<Esc>ks" + name + "<Enter>b "; }

const double kPi = 3.14159265358979323846;

// Ratio mode A/B of gain 0.5 and a second-order lowpass: every bin below
// Nyquist holds H(k df).
TEST(SavedMeasurement, RatioModeHoldsTheTransferFunction) {
  Result r = e2e::run(" adr<Esc>mf" + save("h") + "<Esc>q", model("gain=0.5;lp=2000,0.707"));
  ASSERT_EQ(r.status, 0) << r.dump();
  Saved s = parse(r.file("h"));
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.mode, 4);
  double worst = 0;
  for (int k = 1; k < s.nfft / 2; ++k) {
    double x = k * s.df() / 2000.0;
    cd h = 0.5 / cd(1 - x * x, x / 0.707);
    worst = std::max(worst, std::abs(s.bin(0, k) - h) / std::abs(h));
  }
  EXPECT_LT(worst, 1e-3);
  e2e::cleanup(r);
}

// A delay of 0.5 ms measured with dElay 0.5: the phase is gone, the magnitude
// is the loop's.
TEST(SavedMeasurement, DelayCorrectionLeavesNoPhase) {
  Result r = e2e::run(" me0.5<Enter>" + save("d") + "<Esc>q", model("delay=0.5"));
  ASSERT_EQ(r.status, 0) << r.dump();
  Saved s = parse(r.file("d"));
  ASSERT_TRUE(s.ok);
  EXPECT_FLOAT_EQ(s.tcor, 0.5f);
  double worst_phase = 0, worst_mag = 0;
  for (int k = 1; k < s.nfft / 2; ++k) {
    worst_phase = std::max(worst_phase, std::fabs(std::arg(s.bin(0, k))));
    worst_mag = std::max(worst_mag, std::fabs(std::abs(s.bin(0, k)) - 5.0 * 32767 / 32768));
  }
  EXPECT_LT(worst_phase, 1e-3);
  EXPECT_LT(worst_mag, 1e-3);
  e2e::cleanup(r);
}

// Stereo on a loudspeaker-like load behind 10 ohms: R B / (A - B) is the
// load's impedance in every bin below Nyquist.
TEST(SavedMeasurement, StereoOnALoadGivesItsImpedance) {
  Result r = e2e::run(" ads<Esc>mf" + save("z") + "<Esc>q", model("zload=6,0.5,40,3,0.5;rseries=10"));
  ASSERT_EQ(r.status, 0) << r.dump();
  Saved s = parse(r.file("z"));
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.mode, 3);
  const double re = 6, le = 0.5e-3, fs = 40, qms = 3, qes = 0.5, res = re * qms / qes;
  double worst = 0;
  for (int k = 1; k < s.nfft / 2; ++k) {
    double f = k * s.df();
    cd z = re + cd(0, 2 * kPi * f * le) + res / cd(1, qms * (f / fs - fs / f));
    cd a = s.bin(0, k), b = s.bin(1, k);
    worst = std::max(worst, std::abs(10.0 * b / (a - b) - z) / std::abs(z));
  }
  EXPECT_LT(worst, 1e-3);
  e2e::cleanup(r);
}

// Tone at 1000 Hz with fmax 20 kHz: bin 13 (1015.625 Hz) holds the output
// level as the loop reads it, every other bin below Nyquist nothing.
TEST(SavedMeasurement, ToneLevelInItsBin) {
  Result r = e2e::run(" aq20<Enter>mt1000<Enter>" + save("t") + "<Esc>q");
  ASSERT_EQ(r.status, 0) << r.dump();
  Saved s = parse(r.file("t"));
  ASSERT_TRUE(s.ok);
  // about the output level: the tone's amplitude is a whole number of counts
  EXPECT_NEAR(std::abs(s.bin(0, 13)), 5.0 * 32767 / 32768, 5e-4);
  double rest = 0;
  for (int k = 1; k < s.nfft / 2; ++k)
    if (k != 13) rest = std::max(rest, std::abs(s.bin(0, k)));
  EXPECT_LT(rest, 1e-4);
  e2e::cleanup(r);
}

// A macro recorded as "MAIN m", "MEASURE t", a tone at 500 Hz, then played
// back: the tone is measured with no key pressed but the playback's start.
TEST(SavedMeasurement, MacroMeasuresATone) {
  Result rec = e2e::run(" <C-o>t.mac<Enter>mt500<Enter><C-o><Esc>q");
  ASSERT_EQ(rec.status, 0) << rec.dump();
  const std::string mac = rec.file("t.mac");
  EXPECT_NE(mac.find(" menu: MAIN\r\n.m\r\n menu: MEASURE\r\n.t\r\n#r  500.00    \r\n"), std::string::npos) << mac;
  e2e::cleanup(rec);

  Result r = e2e::run(" <C-r>t.mac<Enter>" + save("p") + "<Esc>q", e2e::with_file("t.mac", mac));
  ASSERT_EQ(r.status, 0) << r.dump();
  Saved s = parse(r.file("p"));
  ASSERT_TRUE(s.ok);
  // The largest bin is the tone's, the one nearest 500 Hz, at the output level.
  int peak = 1;
  for (int k = 1; k < s.nfft / 2; ++k)
    if (std::abs(s.bin(0, k)) > std::abs(s.bin(0, peak))) peak = k;
  EXPECT_NEAR(peak * s.df(), 500.0, s.df() / 2);
  EXPECT_NEAR(std::abs(s.bin(0, peak)), 5.0 * 32767 / 32768, 5e-4);
  e2e::cleanup(r);
}

}  // namespace
