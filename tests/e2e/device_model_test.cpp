// The acquisition back ends chosen by TYRAX_ADC in the real program: the
// model's start-up notice, the configuration errors of TYRAX_ADC and
// TYRAX_DUT, and a measured curve that shows the device.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "e2e/plot_pixels.h"
#include "e2e/run_tyrax.h"

namespace {

using e2e::Box;
using e2e::Result;

const std::string kBannerTitle = "\t\t║     Tyrax - SYSTEM IDENTIFICATION ver 2.00   ║";
const std::string kMeasure = " mf<Shot after><Esc>q";  // the notice's key, MEASURE Freq_rsp, a picture, Quit

e2e::Options back_end(const std::string& adc, const std::string& dut = "") {
  e2e::Options o;
  o.env["TYRAX_ADC"] = adc;
  if (!dut.empty()) o.env["TYRAX_DUT"] = dut;
  return o;
}

// The notice stands where the loop's does, after the banner, and takes one
// key of any kind: the same key scripts run on every back end.
TEST(DeviceModelRun, NoticeTakesOneKey) {
  for (const char* keys : {" q", "<F1>q"}) {
    Result r = e2e::run(keys, back_end("model", "gain=0.5;lp=2000,0.707"));
    EXPECT_EQ(r.status, 0) << r.dump();
    auto c = r.ctexts();
    auto at = std::find(c.begin(), c.end(), kBannerTitle);
    ASSERT_NE(at, c.end()) << r.dump();
    auto notice = std::find(at, c.end(), "Tyrax acquisition: the device model (TYRAX_ADC=model).");
    ASSERT_GE(c.end() - notice, 4) << r.dump();
    EXPECT_EQ(notice[1], "Device under test (TYRAX_DUT): gain=0.5;lp=2000,0.707");
    EXPECT_EQ(notice[2], "Channel A: the device's output; channel B: the stimulus.");
    EXPECT_EQ(notice[3], "Hit any key to continue...");
    EXPECT_EQ(r.count_c("It simulates a DAC-ADC looped condition."), 0);
    e2e::cleanup(r);
  }
}

// A bad choice ends the program at start, before the banner, with status 2.
TEST(DeviceModelRun, ConfigurationErrors) {
  struct Case {
    const char* adc;
    const char* dut;
    const char* message;
  } cases[] = {
      {"board", "", "TYRAX_ADC must be loop, model or jack, not board"},
      {"Model", "", "TYRAX_ADC must be loop, model or jack, not Model"},
#ifndef TYRAX_HAVE_JACK
      {"jack", "", "TYRAX_ADC=jack: this build has no jack back end (the JACK or soxr library was not found; choices: loop, model)"},
#endif
      {"model", "lp=2000", "TYRAX_DUT: lp=2000: wants lp=f0,Q"},
      {"model", "gain=0.5;bogus=3", "TYRAX_DUT: bogus=3: unknown item (gain, delay, lp, hp, peak, poly, noise, seed, zload, rseries, room, zlossy, zl2r2, echo, piston, angle, noiseab)"},
      {"model", "hp=100,-1", "TYRAX_DUT: hp=100,-1: Q must be greater than 0"},
      {"model", "gain=x", "TYRAX_DUT: gain=x: x is not a number"},
      {"model", "gain=1e38", "TYRAX_DUT: gain=1e38: the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)"},
      {"model", "lp=2000,0.7;peak=1000,1,900", "TYRAX_DUT: peak=1000,1,900: the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)"},
      {"model", "poly=0,1e36", "TYRAX_DUT: poly=0,1e36: the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)"},
      // Each of these once ran on and gave not-a-number data.
      {"model", "peak=1000,2,-13000", "TYRAX_DUT: peak=1000,2,-13000: the level must lie within +-6000 dB"},
      {"model", "gain=1e37", "TYRAX_DUT: gain=1e37: the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)"},
      {"model", "noise=1e37", "TYRAX_DUT: noise=1e37: the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)"},
      {"model", "poly=1e35,0", "TYRAX_DUT: poly=1e35,0: the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)"},
      {"model", "hp=1e-300,1", "TYRAX_DUT: hp=1e-300,1: the response is not a finite number at 0.001 Hz"},
      {"model", "gain=1e-320", "TYRAX_DUT: gain=1e-320: the output for 10 V in is under 1.2e-38 V, the least a sample holds: the device would give 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.adc) + " / " + c.dut);
    Result r = e2e::run(" q", back_end(c.adc, c.dut));
    EXPECT_EQ(r.status, 2) << r.dump();
    auto t = r.ctexts();
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back(), c.message);
    EXPECT_EQ(r.count_c(kBannerTitle), 0);
    e2e::cleanup(r);
  }
}

// tyxsweep reads the same description: each of these once gave rows of
// "-400 -nan" with status 0; now the start ends with status 2, the message,
// and no file.
TEST(DeviceModelRun, TyxsweepRefusesDescriptionsThatAreNotFinite) {
  struct Case {
    const char* dut;
    const char* message;
  } cases[] = {
      {"gain=1e37", "TYRAX_DUT: gain=1e37: the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)"},
      {"noise=1e37", "TYRAX_DUT: noise=1e37: the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)"},
      {"poly=1e35,0", "TYRAX_DUT: poly=1e35,0: the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)"},
      {"peak=1000,2,-13000", "TYRAX_DUT: peak=1000,2,-13000: the level must lie within +-6000 dB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dut);
    support::ScratchDir dir("tyrax_dut_sweep");
    const std::string cmd = "cd '" + dir.path().string() + "' && TYRAX_ADC=model TYRAX_DUT='" + c.dut + "' '" +
                            TYXSWEEP_BIN + "' --seconds 1 out > log.txt 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::string log = support::slurp(dir / "log.txt");
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.frd"));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
  }
}

// The same measurement on the loop and on the model: the loop's curve is flat
// at the output level (5 V), the lowpass's falls to 5 |H(fmax)| at the right
// end (x = 25 kHz / 2 kHz = 12.5: about 0.032 V, near 44 % of the box lower).
// A model of unit gain draws exactly the loop's picture, and TYRAX_ADC=loop
// is the default.
TEST(DeviceModelRun, LowpassCurveFallsWhereTheLoopStaysFlat) {
  Result loop = e2e::run(kMeasure);
  ASSERT_EQ(loop.status, 0) << loop.dump();
  pc::Image flat = loop.shot("after");
  Box b = e2e::frame(flat, e2e::kWhite);
  ASSERT_GT(b.x1 - b.x0, flat.width / 2) << "no frame found";
  auto level = [&](double volts) { return b.y1 - (b.y1 - b.y0) * (std::log10(volts) + 4.0) / 5.0; };
  const int w = (b.x1 - b.x0) / 20;
  EXPECT_NEAR(e2e::mean_row(flat, e2e::kBlue, b, b.x0, b.x0 + w), level(5.0), 2.0);
  EXPECT_NEAR(e2e::mean_row(flat, e2e::kBlue, b, b.x1 - 2, b.x1), level(5.0), 2.0);

  Result lp = e2e::run(kMeasure, back_end("model", "lp=2000,0.707"));
  ASSERT_EQ(lp.status, 0) << lp.dump();
  pc::Image falls = lp.shot("after");
  double x = 25000.0 / 2000.0;
  double h = 1.0 / std::abs(std::complex<double>(1.0 - x * x, x / 0.707));
  EXPECT_NEAR(e2e::mean_row(falls, e2e::kBlue, b, b.x0, b.x0 + w), level(5.0), 2.0);  // pass band
  EXPECT_NEAR(e2e::mean_row(falls, e2e::kBlue, b, b.x1 - 2, b.x1), level(5.0 * h), 4.0);
  EXPECT_GT(e2e::mean_row(falls, e2e::kBlue, b, b.x1 - 2, b.x1) - level(5.0), (b.y1 - b.y0) * 0.4);

  for (auto [adc, dut] : {std::pair{"loop", ""}, {"model", "gain=1"}, {"model", ""}}) {
    SCOPED_TRACE(std::string(adc) + " " + dut);
    Result same = e2e::run(kMeasure, back_end(adc, dut));
    ASSERT_EQ(same.status, 0) << same.dump();
    pc::Image img = same.shot("after");
    ASSERT_EQ(img.px.size(), flat.px.size());
    int differ = 0;
    for (std::size_t i = 0; i < img.px.size(); ++i) differ += !(img.px[i] == flat.px[i]);
    EXPECT_EQ(differ, 0);
    if (std::string(adc) == "loop") {
      EXPECT_EQ(same.trace, loop.trace);
    }
    e2e::cleanup(same);
  }
  e2e::cleanup(lp);
  e2e::cleanup(loop);
}

}  // namespace
