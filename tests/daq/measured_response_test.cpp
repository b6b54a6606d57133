// Freq_rsp on the device model, in process: the real pipeline (the output
// record, GETDAT with the start-up notice, the spectra, the ratio modes, the
// plot, the division and the delay correction) against the model's own
// response, bin by bin.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/reset.h"
#include "daq/backend.h"
#include "daq/model.h"
#include "files/setup.h"
#include "gterm/gterm.h"
#include "measure/freq_rsp.h"
#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "pc/session.h"
#include "pc/video.h"
#include "plot/axes.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

// One pass on the records and settings of the state blocks, as the
// measurement commands make it.
bool pass_now(bool lfr) {
  Records r = records_now();
  return frpass(sampling_now(), r, lfr);
}

using cplx = std::complex<double>;

// The stimulus is counted at 10/32767 V per count, the input at 10/32768.
constexpr double kLoop = 32767.0 / 32768.0;

cplx bin(Vec<float> x, int k) { return {x[2 * k], x[2 * k + 1]}; }

class MeasuredResponse : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tyxdaqXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    ::setenv("ESI", "vga", 1);
    ::unsetenv("ESI_PS");
    ::unsetenv("TMP");
    trace_ = dir_.string() + ".trace";
  }
  void TearDown() override {
    scratch_close_all();
    set_acq_backend(nullptr);
    if (pc::in_graphics()) FINISH(0, 0);
    pc::pc_finish();
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
    std::filesystem::remove(trace_);
  }

  // The program's start-up on the model of text, as far as the empty frame:
  // the notice takes the one key of the script.
  void start(const std::string& text) {
    pc::SessionConfig cfg;
    cfg.script = " ";
    cfg.trace_path = trace_;
    pc::pc_start_with(cfg);
    reset_program_state();
    Dut dut;
    std::string err;
    ASSERT_TRUE(parse_dut(text, dut, err)) << err;
    model_ = std::make_unique<DeviceModel>(dut);
    set_acq_backend(model_.get());
    std::int16_t ierr = 1;
    GETDAT(1, 25, sigbuf.idac2.data(), sigbuf.xa.data(), sigbuf.xb.data(), 512, ierr, 0);
    ASSERT_EQ(ierr, 0);
    INITT(0);
    colors.ncolor = 15;
    rdfdef();
    globals.inoise = 1;
    ASSERT_TRUE(scratch_open(kUnitChirp));
    SETCLR(colors.icolmap(17), 0, colors.icolmap(18));
  }

  // One Freq_rsp in a/d mode iadflag.
  void measure(int iadflag, int nfft, int inoise, float tcor = 0.0f) {
    nsgnl.nfft = static_cast<std::int16_t>(nfft);
    tyxdt();
    paxes.flo = nsgnl.df;
    make_chirp(nsgnl.nfft, sigbuf.xchirp, nsgnl.cpeak);
    TYXAX();
    nsgnl.iadflag = static_cast<std::int16_t>(iadflag);
    nsgnl.ich1 = iadflag == 2 ? 2 : 1;
    nsgnl.ich2 = iadflag == 2 || iadflag == 3 ? 2 : 1;
    nsgnl.tcor = tcor;
    globals.inoise = static_cast<std::int16_t>(inoise);
    frstim();
    pass_now(true);
    UNWAIT_PLS();
  }

  std::vector<std::string> console() {
    std::vector<std::string> v;
    std::ifstream f(trace_);
    for (std::string s; std::getline(f, s);)
      if (s.rfind("C ", 0) == 0) v.push_back(s.substr(2));
    return v;
  }

  const Dut& dut() const { return model_->dut(); }

  std::unique_ptr<DeviceModel> model_;
  std::filesystem::path dir_, old_;
  std::string trace_;
};

// Ratio mode A/B: channel B is the stimulus, so xa is H itself in every bin
// (the Nyquist bin holds H's real part), whatever the stimulus and length.
TEST_F(MeasuredResponse, RatioModeIsTheTransferFunction) {
  start("gain=0.5;lp=2000,0.707");
  EXPECT_EQ(console(), (std::vector<std::string>{
                           "Tyrax acquisition: the device model (TYRAX_ADC=model).",
                           "Device under test (TYRAX_DUT): gain=0.5;lp=2000,0.707",
                           "Channel A: the device's output; channel B: the stimulus.",
                           "Hit any key to continue..."}));
  for (int nfft : {512, 8192})
    for (int inoise : {1, 2}) {
      SCOPED_TRACE("nfft " + std::to_string(nfft) + " noise type " + std::to_string(inoise));
      measure(4, nfft, inoise);
      EXPECT_EQ(bin(sigbuf.xa, 0), cplx(0.0, 0.0));
      for (int k = 1; k <= nfft / 2; ++k) {
        cplx h = dut().h(k * static_cast<double>(nsgnl.df));
        if (k == nfft / 2) h = h.real();
        ASSERT_LT(std::abs(bin(sigbuf.xa, k) - h), 1e-3 * std::abs(h)) << "bin " << k << " H " << h;
      }
      // the curve falls by the lowpass: 40 dB below the pass band at 25 kHz
      EXPECT_NEAR(std::abs(bin(sigbuf.xa, nfft / 2)), 0.5 / (12.5 * 12.5 - 1), 1e-4);
    }
}

// A delay of 0.5 ms measured with a delay correction of 0.5 ms: zero phase
// and the loop's magnitude in every bin. Without the correction the phase
// turns by -2 pi f tau.
TEST_F(MeasuredResponse, DelayCorrectionCancelsTheDelay) {
  start("delay=0.5");
  for (float tcor : {0.5f, 0.0f}) {
    SCOPED_TRACE(tcor);
    measure(1, 1024, 1, tcor);
    for (int k = 1; k <= nsgnl.nfft / 2; ++k) {
      double f = k * static_cast<double>(nsgnl.df);
      cplx want = std::polar(5.0 * kLoop, -2.0 * M_PI * f * (0.5 - tcor) * 1e-3);
      if (k == nsgnl.nfft / 2 && tcor == 0.0f) want = want.real();  // the Nyquist bin: real part
      cplx got = bin(sigbuf.xa, k);
      ASSERT_LT(std::abs(got - want), 1e-3 * std::abs(want)) << "bin " << k;
      if (tcor != 0.0f) {
        ASSERT_LT(std::abs(std::arg(got)), 1e-3) << "bin " << k;
      }
    }
  }
}

// Stereo on the load behind 10 ohms: A is the generator, B the load's
// voltage, and R B/(A - B) is the model's impedance in every bin.
TEST_F(MeasuredResponse, StereoOnALoadGivesItsImpedance) {
  start("zload=6,0.5,40,3,0.5;rseries=10");
  EXPECT_EQ(console()[2], "Channel A: the generator; channel B: the load behind 10 ohms.");
  measure(3, 2048, 1);
  double zmax = 0.0;
  for (int k = 1; k < nsgnl.nfft / 2; ++k) {
    cplx a = bin(sigbuf.xa, k), b = bin(sigbuf.xb, k);
    cplx z = 10.0 * b / (a - b), want = dut().z(k * static_cast<double>(nsgnl.df));
    ASSERT_LT(std::abs(z - want), 1e-3 * std::abs(want)) << "bin " << k;
    zmax = std::max(zmax, std::abs(z));
  }
  EXPECT_GT(zmax, 35.0);  // the resonance peak is on the grid's reach (Re + Res = 42 at fs)
}

}  // namespace
