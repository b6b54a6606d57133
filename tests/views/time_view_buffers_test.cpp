// What the time view does to the response buffers: whatever is done inside
// it, xa and xb are given back bit for bit, except where Keep_edit replaced
// a channel's scratch copy by the spectrum of its gated record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/screen_fixture.h"
#include "dsp/fft.h"
#include "ui/ui.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

namespace {

class TimeViewBuffers : public UiScreen {
 protected:
  // The reader's first call takes the "q" in MAIN; then the view runs on keys
// (a one-letter answer is taken as soon as it is typed).
  void run_view(const char* code, const std::string& keys) {
    start("q" + keys);
    TYXCHR();
    prepare();
    std::memcpy(before_, sigbuf.store, sizeof before_);
    cmdst.cmd = command_of(code);
    cmdst.imenu = kTime;
    next_ = TYXTI(cmdst.cmd);
  }
  std::function<void()> prepare = [] {};
  float before_[2 * kNbuf + kNbig];
  Command next_ = Command::none;  // what the view hands on to
};

// Random spectra in every buffer, the spare positions included.
void fill_random(int nfft, int mode) {
  nsgnl.nfft = static_cast<std::int16_t>(nfft);
  nsgnl.iadflag = static_cast<std::int16_t>(mode);
  nsgnl.fscal = 0.37f;
  tyxdt();
  std::mt19937 g(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (float& v : sigbuf.store) v = u(g);
}

struct FlowCase {
  const char* what;
  int nfft, mode;
  const char* code;
  const char* keys;
};

TEST_F(TimeViewBuffers, LeavingGivesTheBuffersBackBitForBit) {
  const FlowCase cases[] = {
      {"eXit at once", 512, 1, "ti", "x"},
      {"B mono", 512, 2, "ti", "x"},
      {"stereo: envelope, log, dB, eXit", 512, 3, "ti", "ngdx"},
      {"stereo: plot limits of channel B", 1024, 3, "ti", "lB1<Enter>5<Enter><Enter><Enter>x"},
      {"waterfall, Repeat, eXit twice", 512, 1, "ti", "w<Enter><Idle 100>r<Enter><Idle 100>xx"},
      {"editor: a gate left by eXit_no_save", 512, 1, "ti", "e  xx"},
      {"editor: Enter before any marker", 512, 3, "ti", "ea<Enter>x"},
      {"the longest record runs on into xb", 16384, 1, "ti", "nx"},
      {"stimulus", 512, 3, "ts", "nx"},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.what);
    prepare = [&] { fill_random(c.nfft, c.mode); };
    run_view(c.code, c.keys);
    EXPECT_EQ(command_code(next_), "ax");
    EXPECT_EQ(std::memcmp(before_, sigbuf.store, sizeof before_), 0);
    EXPECT_FALSE(scratch_is_open(kUnitXa));
    EXPECT_FALSE(scratch_is_open(kUnitXb));
  }
}

// The view notes which record it shows (the editor and the waterfall ask by
// it): stimUlus the output record, Time_resp the responses, also after a
// view of the other.
TEST_F(TimeViewBuffers, TheViewNotesWhichRecordItShows) {
  const std::pair<const char*, bool> cases[] = {{"ts", false}, {"ti", true}, {"ts", false}};
  for (const auto& [code, ltime] : cases) {
    SCOPED_TRACE(code);
    prepare = [] { fill_random(512, 1); };
    run_view(code, "x");
    EXPECT_EQ(tview.ltime, ltime);
  }
}

// Keep_edit of a one-sample gate (two markers on one sample): the channel's
// copy becomes the spectrum of that one sample, flat at its value; in the
// ratio modes nothing is kept. The record before the gate is 1 + j/n.
TEST_F(TimeViewBuffers, KeepEditReplacesTheChannelsCopy) {
  struct {
    const char* what;
    int mode;
    const char* keys;
    bool xa_kept, xb_kept;
  } cases[] = {
      {"A mono", 1, "e  kx", true, false},
      {"B mono keeps in the copy of xa", 2, "e  kx", true, false},
      {"stereo, channel A", 3, "ea  kx", true, false},
      {"stereo, channel B", 3, "eb  kx", false, true},
      {"ratio A/B", 4, "e  kx", false, false},
  };
  const int n = 512;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    prepare = [&] {
      fill_random(n, c.mode);
      for (Vec<float> x : {sigbuf.xa, sigbuf.xb}) {
        for (int j = 0; j < n; ++j) x[j] = 1.0f + static_cast<float>(j) / n;
        FAST(x.data(), n);
      }
    };
    run_view("ti", c.keys);
    const bool kept[2] = {c.xa_kept, c.xb_kept};
    for (int ch = 0; ch < 2; ++ch) {
      const float* now = sigbuf.store + ch * kNbuf;
      const float* was = before_ + ch * kNbuf;
      if (!kept[ch]) {
        EXPECT_EQ(std::memcmp(now, was, sizeof(float) * (n + 2)), 0) << "channel " << ch + 1;
        continue;
      }
      float mag = std::hypot(now[2], now[3]);
      EXPECT_GE(mag, 1.0f);
      EXPECT_LT(mag, 2.0f);
      EXPECT_FLOAT_EQ(now[0], mag);
      for (int k = 1; k < n / 2; ++k) ASSERT_NEAR(std::hypot(now[2 * k], now[2 * k + 1]), mag, 1e-5f) << "bin " << k;
    }
  }
}

}  // namespace
