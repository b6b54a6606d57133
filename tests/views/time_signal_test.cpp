// The numbers behind the time-domain views: the time record of a measured
// response, the envelope, the waterfall's windows and horizon, the editor's
// gate, and the cursor's readout texts and steps.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/reset.h"
#include "dsp/fft.h"
#include "state/state.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

class TimeSignal : public ::testing::Test {
 protected:
  void SetUp() override { reset_program_state(); }
  void TearDown() override { reset_program_state(); }
};

// A chirp measurement on the loop leaves v = volt·32767/32768 in every bin
// but DC: its time record is v·(n−1)/n at t = 0 and −v/n everywhere else. In
// B mono the record comes from xb, in stereo both channels are inverted.
TEST_F(TimeSignal, ChirpMeasurementGivesAnImpulse) {
  const int n = 512;
  const float v = 5.0f * 32767.0f / 32768.0f;
  for (int mode : {1, 2, 3}) {
    SCOPED_TRACE("a/d mode " + std::to_string(mode));
    reset_program_state();
    nsgnl.nfft = n;
    nsgnl.iadflag = static_cast<std::int16_t>(mode);
    for (int k = 0; k <= n + 1; ++k) {
      float bin = k >= 2 && k <= n && k % 2 == 0 ? v : 0.0f;
      sigbuf.xb[k] = bin;
      sigbuf.xa[k] = mode == 2 ? 7.0f : bin;  // in B mono xa holds no data
    }
    Records r = records_now();
    time_record(sampling_now(), r, true);
    std::vector<Vec<float>> chans{sigbuf.xa};
    if (mode == 3) chans.push_back(sigbuf.xb);
    for (Vec<float> x : chans) {
      EXPECT_NEAR(x(1), v * (n - 1) / n, 1e-5);
      for (int i = 2; i <= n; ++i) ASSERT_NEAR(x(i), -v / n, 1e-6) << "sample " << i;
    }
  }
}

// stimUlus: the output counts in volts times fscal; an impulse at 5 V is one
// sample of 16383·10/32767 V.
TEST_F(TimeSignal, StimulusInVolts) {
  nsgnl.nfft = 256;
  nsgnl.fscal = 1.0f;
  sigbuf.idac(1) = 16383;
  sigbuf.idac(9) = -32767;
  Records r = records_now();
  time_record(sampling_now(), r, false);
  EXPECT_FLOAT_EQ(sigbuf.xa(1), 16383.0f * 10.0f / 32767.0f);
  EXPECT_FLOAT_EQ(sigbuf.xa(9), -10.0f);
  EXPECT_EQ(sigbuf.xa(2), 0.0f);
}

// The envelope of a unit impulse: 1 at the impulse, and beside it the
// discrete Hilbert transform of a delta, (2/m)·cot(π·d/m) at odd distances d
// and 0 at even ones (m = 2·nfft: the record is doubled).
TEST_F(TimeSignal, EnvelopeOfAnImpulse) {
  const int n = 512, m = 2 * n, at = 200;
  std::vector<float> x(8194, 0.0f), w(8194);
  x[at] = 1.0f;
  envelope(x.data(), n, w.data());
  EXPECT_NEAR(x[at], 1.0, 1e-3);
  for (int d : {-5, -3, -2, -1, 1, 2, 3, 4, 7, 51}) {
    double want = d % 2 ? std::fabs(2.0 / m / std::tan(M_PI * d / m)) : 0.0;
    EXPECT_NEAR(x[at + d], want, 3.0 / m) << "distance " << d;
  }
}

// A tone burst (20 samples per period, samples 300..700 of 1024) has a flat
// envelope of its amplitude inside, away from its edges, and none far away.
TEST_F(TimeSignal, EnvelopeOfAToneBurstIsFlat) {
  const int n = 1024;
  std::vector<float> x(8194, 0.0f), w(8194);
  for (int i = 300; i <= 700; ++i) x[i] = 2.0f * static_cast<float>(std::cos(2 * M_PI * i / 20.0 + 0.3));
  envelope(x.data(), n, w.data());
  for (int i = 380; i <= 620; ++i) ASSERT_NEAR(x[i], 2.0, 0.02) << "sample " << i;
  for (int i = 0; i < 200; ++i) ASSERT_LT(x[i], 0.02) << "sample " << i;
}

// The window of 128 samples at nfft 512: 16 windows, 32 apart; window 1
// starts in the record's tail. 64-point windows of an 8192 record would be
// 512 windows: cut to 100. A window of the whole record: 4 windows.
TEST_F(TimeSignal, WaterfallWindows) {
  std::vector<int> got;
  for (int j = 1; j <= 128; ++j) got.push_back(wf_index(1, j, 32, 512));
  std::vector<int> want;
  for (int i = 417; i <= 512; ++i) want.push_back(i);
  for (int i = 1; i <= 32; ++i) want.push_back(i);
  EXPECT_EQ(got, want);
  EXPECT_EQ(wf_index(4, 1, 32, 512), 1);
  EXPECT_EQ(wf_index(16, 128, 32, 512), 12 * 32 + 128);
  struct {
    int nfft, w, nwin;
    bool cut;
  } cases[] = {{512, 128, 16, false}, {8192, 64, 100, true}, {8192, 1024, 32, false}, {512, 512, 4, false},
               {1024, 40, 100, false}, {1024, 32, 100, true}};
  for (const auto& c : cases) {
    bool cut;
    EXPECT_EQ(wf_windows(c.nfft, c.w, cut), c.nwin) << c.nfft << " " << c.w;
    EXPECT_EQ(cut, c.cut) << c.nfft << " " << c.w;
  }
}

// A resonance rings down as e^(−π·f0·t/Q): the windows' spectra at f0 fall
// by e^(−π·f0·s·dt/Q) from one window to the next (s samples apart), once
// the windows lie wholly inside the decay. A constant offset, estimated from
// the last tenth of the record, is gone before the transform.
TEST_F(TimeSignal, WaterfallWindowsOfAResonanceDecayAtItsRate) {
  const int n = 4096, w = 256, s = w / 4;
  const double dt = 20e-6, f0 = 2000.0, q = 20.0, sigma = M_PI * f0 / q;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) {
    double t = i * dt;
    x[i] = static_cast<float>(0.25 + std::exp(-sigma * t) * std::sin(2 * M_PI * f0 * t));
  }
  double a = 0;
  for (int i = n - n / 10; i < n; ++i) a += x[i];
  a /= n / 10;
  const int k0 = static_cast<int>(std::lround(f0 * 1024 * dt));  // bin of f0 in the 1024-point transform
  std::vector<float> z(1026);
  auto peak = [&](int iw) {
    wf_spectrum(x.data(), iw, w, s, n, static_cast<float>(a), z.data());
    return std::hypot(z[2 * k0], z[2 * k0 + 1]);
  };
  const double want = std::exp(-sigma * s * dt);
  for (int iw = 5; iw <= 12; ++iw) EXPECT_NEAR(peak(iw + 1) / peak(iw), want, 0.01) << "window " << iw;
  // the first windows start in the silent tail: the resonance is only entering
  EXPECT_LT(peak(2), peak(4));
  // less its offset, the record's windows are those of the bare resonance
  std::vector<float> bare(n), zb(1026);
  for (int i = 0; i < n; ++i) bare[i] = x[i] - 0.25f;
  wf_spectrum(x.data(), 6, w, s, n, static_cast<float>(a), z.data());
  wf_spectrum(bare.data(), 6, w, s, n, 0.0f, zb.data());
  for (int k = 0; k < 1024; ++k) ASSERT_NEAR(z[k], zb[k], 1e-3) << "position " << k;
}

// The horizon: a back curve that lies below the front one only retraces the
// horizon; where it rises above, the horizon follows it.
TEST_F(TimeSignal, HorizonHidesWhatLiesBehind) {
  std::vector<std::int16_t> h(64, 100);
  std::vector<std::pair<int, int>> pen;
  auto draw = [&](int ix, int iy) { pen.push_back({ix, iy}); };
  const WfPt front[] = {{0, 300}, {10, 300}, {20, 300}};
  wf_horizon(h.data(), 1, 0, 100, front, 3, draw);
  for (int px = 0; px <= 20; ++px) EXPECT_EQ(h[px], 300) << px;
  EXPECT_EQ(pen.back(), (std::pair<int, int>{20, 100}));  // straight down at the end

  pen.clear();
  const WfPt below[] = {{0, 200}, {10, 250}, {20, 150}};
  wf_horizon(h.data(), 1, 0, 150, below, 3, draw);
  pen.pop_back();
  for (auto [ix, iy] : pen) EXPECT_EQ(iy, 300) << "pen at " << ix << " left the horizon";

  pen.clear();
  const WfPt above[] = {{0, 200}, {10, 400}};
  wf_horizon(h.data(), 1, 0, 150, above, 2, draw);
  EXPECT_EQ(h[10], 400);
  EXPECT_EQ(h[5], 300);  // 200 + 5·20 = 300: level with the front curve
  EXPECT_EQ(h[8], 360);
}

// A segment rising 0.4 units per unit is drawn flat (the slope is rounded to
// 0) and jumps at the next point; 0.5 rounds away from zero to 1. Points
// (0, 10), (10, 14), (20, 19): the horizon is 10 up to x = 9, 14 at x = 10,
// then rises one unit per unit to 24.
TEST_F(TimeSignal, HorizonSlopeIsRounded) {
  std::vector<std::int16_t> h(64, 0);
  std::vector<std::pair<int, int>> pen;
  const WfPt pts[] = {{0, 10}, {10, 14}, {20, 19}};
  wf_horizon(h.data(), 1, 0, 0, pts, 3, [&](int ix, int iy) { pen.push_back({ix, iy}); });
  for (int px = 0; px < 10; ++px) EXPECT_EQ(h[px], 10) << px;
  for (int px = 10; px <= 20; ++px) EXPECT_EQ(h[px], 14 + (px - 10)) << px;
}

// Markers in either order give one gate; two markers on one sample keep
// exactly that sample; times round to the nearest sample, halves up.
TEST_F(TimeSignal, GateIndices) {
  const float dt = 20e-6f;
  struct {
    float t1, t2;
    int i1, i2;
  } cases[] = {{0.0f, 1e-3f, 1, 51},          {1e-3f, 0.0f, 1, 51},         {2.0e-4f, 2.0e-4f, 11, 11},
               {0.5f * dt, 1.49f * dt, 2, 2}, {5.11e-3f, 1.0f, 257, 512}};
  for (const auto& c : cases) {
    int i1, i2;
    ed_gate(c.t1, c.t2, dt, 512, i1, i2);
    EXPECT_EQ(i1, c.i1) << c.t1 << " " << c.t2;
    EXPECT_EQ(i2, c.i2) << c.t1 << " " << c.t2;
  }
}

// Readout texts by plot kind: each number in a left-aligned 10-column field.
TEST_F(TimeSignal, CursorTexts) {
  struct {
    int iplot;
    float x, y;
    int idb;
    float dbref, fscal;
    const char* text;
  } cases[] = {
      {kPlotFreqRsp, 1000.0f, 0.5f, -1, 1.0f, 1.0f, " 1000.0    Hz, 0.500      volts"},
      {kPlotFreqRsp, 20.25f, 0.775f, 1, 0.775f, 1.0f, "   20.2    Hz,    0.0     dB "},
      {kPlotFreqRsp, 20.25f, 7.75f, 1, 0.775f, 1.0f, "   20.2    Hz,   20.0     dB "},
      {kPlotPhase, 1000.0f, 0.5f, 1, 1.0f, 1.0f, " 1000.0    Hz,     90.0   degrees"},
      {kPlotTime, 0.0015f, 0.004f, -1, 1.0f, 2.0f, "      1.5  ms,      2.000 mv"},
      {kPlotGroupDelay, 50.0f, 1.25f, -1, 1.0f, 1.0f, "   50.0    Hz,    1.250   ms"},
      {kPlotImpedance, 40.0f, 6.25f, -1, 1.0f, 1.0f, "   40.0    Hz,      6.2   ohms"},
      {kPlotTimeDb, 0.25f, -12.5f, 1, 1.0f, 1.0f, "    250.0  ms,   -12.500  dB"},
  };
  for (const auto& c : cases) {
    std::string s = cur_text(c.iplot, c.x, c.y, c.idb, c.dbref, c.fscal);
    EXPECT_EQ(s.size(), 70u);
    std::string want = c.text;
    EXPECT_EQ(s.substr(0, want.size()), want) << "plot " << c.iplot;
    EXPECT_EQ(s.find_last_not_of(' '), want.find_last_not_of(' ')) << "plot " << c.iplot;
  }
  EXPECT_EQ(cur_text(0, 1.0f, 1.0f, 1, 1.0f, 1.0f), std::string(70, ' '));
  std::string e = ed_text(0.0015f, 0.004f, 2.0f);
  EXPECT_EQ(e, "      1.5 ms,      2.000 mv" + std::string(33, ' '));
}

// The step: 6 grows to 214 at the first start on a 640-pixel display
// (26 units a pixel); "-" takes it down by 52 to no less than one pixel.
TEST_F(TimeSignal, CursorStep) {
  int s = cur_grow(6, 26);
  EXPECT_EQ(s, 214);
  std::vector<int> seq;
  for (int i = 0; i < 6; ++i) seq.push_back(s = cur_step(s, '-', 26));
  EXPECT_EQ(seq, (std::vector<int>{162, 110, 58, 26, 26, 26}));
  EXPECT_EQ(cur_step(26, '+', 26), 78);
  EXPECT_EQ(cur_step(40, 'x', 26), 40);
  // many starts never run past the screen
  s = 6;
  for (int i = 0; i < 200; ++i) s = cur_grow(s, 26);
  EXPECT_EQ(s, 16383);
}

}  // namespace
