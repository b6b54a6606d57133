// Tone, I_modulation, the distortion measurement point and the noise floor
// in process, on the simulated loop and on the device model: what the
// buffers hold after the questions have been answered by a key script.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <iterator>
#include <vector>

#include "app/screen_fixture.h"
#include "daq/model.h"
#include "dsp/fft.h"
#include "measure/freq_rsp.h"
#include "measure/tones.h"
#include "ui/ui.h"

namespace {

// One pass on the records and settings of the state blocks, as the
// measurement commands make it.
bool pass_now(bool lfr) {
  Records r = records_now();
  return frpass(sampling_now(), r, lfr);
}

constexpr double kLoop = 32767.0 / 32768.0;  // the loop: out at 10/32767 V, in at 10/32768 V per count

double mag(Vec<float> x, int k) { return std::hypot(x[2 * k], x[2 * k + 1]); }

class ToneFlow : public UiScreen {
 protected:
  // The program after start-up, at nfft 512 and fmax 20 kHz (df 78.125 Hz).
  void begin(const std::string& keys) {
    start(keys);
    nsgnl.nfft = 512;
    nsgnl.iclk = 25;
    nsgnl.navg = 1;
    tyxdt();
  }
  void use_model(const std::string& text) {
    Dut dut;
    std::string err;
    ASSERT_TRUE(parse_dut(text, dut, err)) << err;
    model_ = std::make_unique<DeviceModel>(dut);
    set_acq_backend(model_.get());
  }
  void TearDown() override {
    set_acq_backend(nullptr);
    UiScreen::TearDown();
  }
  std::unique_ptr<DeviceModel> model_;
};

// 50 Hz is refused with the line that names df, and the value is asked
// again; 1000 Hz goes onto bin 13 and reads 5 V through the loop, every
// other bin empty; DC is kept and fscal is that of tones.
TEST_F(ToneFlow, RefusedThenSnappedAndRead) {
  begin("50<Enter> 1000<Enter>");
  nsgnl.volt = 5.0f;
  ASSERT_TRUE(tone());
  pass_now(false);
  EXPECT_TRUE(count_g(" ERROR: Tone frequency must be greater than  78.1     Hz.") == 1)
      << ::testing::PrintToString(gtexts());
  EXPECT_FLOAT_EQ(paxes.ftone, 1015.625f);
  EXPECT_FLOAT_EQ(nsgnl.fscal, 2.0f / 512);
  EXPECT_NEAR(mag(sigbuf.xa, 13), 5.0 * kLoop, 2e-3);
  for (int k = 0; k <= 256; ++k) {
    if (k == 13) continue;
    ASSERT_LT(mag(sigbuf.xa, k), 2e-3) << k;
  }
}

// A cancelled entry plays nothing and leaves the data and their scale alone.
TEST_F(ToneFlow, CancelledEntryKeepsTheData) {
  begin("<Esc>");
  nsgnl.fscal = 123.0f;
  sigbuf.xa[6] = 0.25f;
  EXPECT_FALSE(tone());
  EXPECT_EQ(nsgnl.fscal, 123.0f);
  EXPECT_EQ(sigbuf.xa[6], 0.25f);
  EXPECT_FLOAT_EQ(paxes.ftone, 1000.0f);
}

// The device model's polynomial y = x + a2 x^2 + a3 x^3 on a tone of A volts:
// the 2nd harmonic a2 A^2/2, the 3rd a3 A^3/4, the fundamental A + 3 a3 A^3/4.
TEST_F(ToneFlow, ModelHarmonicsOfATone) {
  begin("1000<Enter>");
  use_model("poly=0.01,0.001");
  nsgnl.volt = 4.0f;
  ASSERT_TRUE(tone());
  pass_now(false);
  const double A = 4.0 * 32767.0 / 32768.0, a2 = 0.01, a3 = 0.001;
  EXPECT_NEAR(mag(sigbuf.xa, 13), A + 0.75 * a3 * A * A * A, 2e-3);
  EXPECT_NEAR(mag(sigbuf.xa, 26), a2 * A * A / 2, 1e-3);
  EXPECT_NEAR(mag(sigbuf.xa, 39), a3 * A * A * A / 4, 1e-3);

  // The same record as the distortion view analyses it: THD+N from both
  // harmonics (and the DC that the square term adds stays out).
  Harmonics h = harmonics(sigbuf.xa.data(), 512, 14);
  // xa holds the spectrum scaled by fscal = 2/nfft: back to the raw FAST.
  double s = 512.0 / 2;
  EXPECT_NEAR(h.a2 * s, a2 * A * A / 2, 1e-3);
  EXPECT_NEAR(h.a3 * s, a3 * A * A * A / 4, 1e-3);
  EXPECT_NEAR(h.rest * s, std::hypot(a2 * A * A / 2, a3 * A * A * A / 4), 1e-3);
}

// a1 = 10 leaves no room for a second tone: 0 is offered, 1 refused with the
// limit 0, 0 accepted. Two tones on one frequency sum to one of a1 + a2.
TEST_F(ToneFlow, TwoTones) {
  begin("1000<Enter>10<Enter>2000<Enter>1<Enter> 0<Enter>");
  nsgnl.volt = 5.0f;
  ASSERT_TRUE(imodul());
  EXPECT_TRUE(count_g(" ERROR: amplitude must be less than  0.00     volts.") == 1)
      << ::testing::PrintToString(gtexts());
  EXPECT_EQ(count_g(" Enter amplitude for second tone <"), 2);
  EXPECT_EQ(count_g("[  0.00    ]"), 1) << ::testing::PrintToString(gtexts());  // offered first
  EXPECT_EQ(answers.a1, 10.0f);
  EXPECT_EQ(answers.a2, 0.0f);
  pass_now(false);
  EXPECT_NEAR(mag(sigbuf.xa, 13), 10.0 * kLoop, 3e-3);

  // The values are remembered: the same frequency twice, 3 V and 2 V.
  start("<Enter>3<Enter>1000<Enter>2<Enter>");
  nsgnl.nfft = 512;
  nsgnl.iclk = 25;
  tyxdt();
  nsgnl.volt = 5.0f;
  answers.f1 = 1000.0f;
  ASSERT_TRUE(imodul());
  EXPECT_FLOAT_EQ(answers.f1, 1015.625f);
  EXPECT_FLOAT_EQ(answers.f2, 1015.625f);
  pass_now(false);
  EXPECT_NEAR(mag(sigbuf.xa, 13), 5.0 * kLoop, 3e-3);
  EXPECT_TRUE(count_g(" ERROR: amplitude must be less than  10.0     volts.") == 0);
}

// An amplitude of 11 V is refused and asked again.
TEST_F(ToneFlow, FirstAmplitudeAboveTenIsRefused) {
  begin("<Enter>11<Enter> 4<Enter><Enter>6<Enter>");
  nsgnl.volt = 5.0f;
  ASSERT_TRUE(imodul());
  EXPECT_TRUE(count_g(" ERROR: amplitude must be less than  10.0     volts.") == 1);
  EXPECT_EQ(answers.a1, 4.0f);
  EXPECT_EQ(answers.a2, 6.0f);
  // f2 defaulted to f1 + df: the next bin up.
  EXPECT_FLOAT_EQ(answers.f2, 1093.75f);
}

// A loop that notes the bin and the peak of every tone it is given to play.
class ToneLog : public AcqBackend {
 public:
  struct Played {
    int bin;
    double amp;
  };
  std::vector<Played> played;
  void start(std::int16_t& ierr) override { ierr = 0; }
  void play_record(int, int, const std::int16_t* out, float* xa, float* xb, int n, std::int16_t& ierr,
                   int) override {
    std::vector<float> x(n + 2);
    for (int i = 0; i < n; ++i) x[i] = static_cast<float>(out[i]);
    FAST(x.data(), n);
    int best = 0;
    for (int k = 0; k <= n / 2; ++k)
      if (std::hypot(x[2 * k], x[2 * k + 1]) > std::hypot(x[2 * best], x[2 * best + 1])) best = k;
    played.push_back({best, 2.0 / n * std::hypot(x[2 * best], x[2 * best + 1])});
    for (int i = 0; i < n; ++i) xa[i] = xb[i] = static_cast<float>(out[i]) * (10.0f / 32768.0f);
    ierr = 0;
  }
};

// The frequency sweep goes from flo to fhi in 14 steps of the ratio
// (fhi/flo)^(1/14), each step taken from the bin frequency just measured and
// repeated until it reaches a new bin: at 512 points of 78.125 Hz from one bin
// to Nyquist that is bins 1 2 3 4 6 9 ... 204 and the last one below Nyquist.
// Then the level sweep at the entered frequency: 6 dB steps from volt down.
TEST_F(ToneFlow, DistortionSweepsPlayTheirBins) {
  begin("md<Idle 100>1000<Enter><Idle 100>0<Enter>x");
  paxes.flo = nsgnl.df;
  paxes.fhi = nsgnl.fmax;
  paxes.yl = 1.0e-4f;
  nsgnl.volt = 5.0f;
  ToneLog log;
  set_acq_backend(&log);
  ASSERT_TRUE(support::runs_on([] { TYXCHR(); }));  // MEASURE Distortion, as the command loop reads it
  ASSERT_EQ(command_code(cmdst.cmd), "di");
  ASSERT_TRUE(support::runs_on([] { TYXDI(); }));
  const int freq[] = {1, 2, 3, 4, 6, 9, 13, 19, 28, 42, 62, 92, 137, 204, 255};
  const int nf = static_cast<int>(std::size(freq)), nl = 13;  // 5 V .. 1.26 mV
  ASSERT_EQ(static_cast<int>(log.played.size()), nf + nl);
  for (int i = 0; i < nf; ++i) {
    EXPECT_EQ(log.played[i].bin, freq[i]) << "step " << i;
    EXPECT_NEAR(log.played[i].amp, 5.0 * 32767 / 10, 1.0) << "step " << i;
  }
  for (int L = 0; L < nl; ++L) {
    EXPECT_EQ(log.played[nf + L].bin, 13) << "level " << L;
    EXPECT_NEAR(log.played[nf + L].amp, 5.0 * 32767 / 10 * std::pow(10.0, -6.0 * L / 20), 1.0) << "level " << L;
  }
  EXPECT_FLOAT_EQ(paxes.ftone, 1015.625f);
  EXPECT_EQ(command_code(cmdst.cmd), "di");
  EXPECT_EQ(cmdst.imenu, 2);
}

// The noise floor on the model: white noise of s volts RMS on every sample,
// averaged over navg records, reads fscal s sqrt(n/navg) in every bin, fscal
// being the chirp's unscaled peak.
TEST_F(ToneFlow, NoiseFloorOfTheModel) {
  begin("<Idle 60>x ");
  use_model("noise=0.01");
  nsgnl.navg = 4;
  const Command next = TYXNF();
  float peak = 0;
  std::vector<float> chirp(514);
  DFSWEEP(chirp.data(), 512, 0.0f, peak);
  EXPECT_EQ(nsgnl.fscal, peak);
  double ms = 0;
  for (int k = 1; k <= 255; ++k) ms += sigbuf.xa[2 * k] * sigbuf.xa[2 * k];
  double want = peak * 0.01 * std::sqrt(512.0 / 4);
  EXPECT_NEAR(std::sqrt(ms / 255), want, 0.03 * want);
  EXPECT_EQ(sigbuf.xa[0], 0.0f);
  EXPECT_EQ(sigbuf.xa[512], 0.0f);
  EXPECT_EQ(command_code(next), "  ");
}

// The loop records silence: a floor of exactly 0, below any plot, and the
// DONE line. Esc and a key before the first pass give back the data on hand.
TEST_F(ToneFlow, NoiseFloorOfTheLoopAndTheWaysOut) {
  begin("<Idle 3>x ");
  sigbuf.xa[4] = 1.0f;
  TYXNF();
  for (int k = 0; k <= 513; ++k) ASSERT_EQ(sigbuf.xa[k], 0.0f) << k;
  EXPECT_EQ(count_g(" DONE - Noise floor is lower than plot boundary."), 1);
  EXPECT_EQ(count_g(" Average number:    3 Hit any key to stop or <ESC> to quit"), 1);

  for (const char* keys : {"<Idle 3><Esc>", "x "}) {
    begin(keys);
    nsgnl.fscal = 7.0f;
    sigbuf.xa[4] = 1.0f;
    sigbuf.xs[4] = 2.0f;
    TYXNF();
    EXPECT_EQ(nsgnl.fscal, 7.0f) << keys;
    EXPECT_EQ(sigbuf.xa[4], 1.0f) << keys;
    EXPECT_EQ(sigbuf.xs[4], 2.0f) << keys;
    EXPECT_EQ(count_g(" DONE - Noise floor is lower than plot boundary."), 0);
    EXPECT_EQ(count_g(" WARNING: number of passes is zero. No data will be displayed."),
              std::string(keys) == "x " ? 1 : 0);
  }
}

}  // namespace
