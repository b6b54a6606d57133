// What the frame and curve routines put on a VGA screen and into the plot file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/reset.h"
#include "gterm/gterm.h"
#include "pc/video.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ui.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

// The settings of a fresh start on a 15-colour display, in a scratch
// directory with the plot prolog, VGA open and the plot file on.
class PlotDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    scratch_.enter();
    dir_ = scratch_.path();
    fs::copy_file(fs::path(TYRAX_SOURCE_DIR) / "data/header.ps", dir_ / "header.ps");
    setenv("ESI", "vga", 1);
    setenv("ESI_PS", "plt.out", 1);
    nsgnl.nfft = 512;
    nsgnl.iclk = 20;
    nsgnl.iadflag = 1;
    nsgnl.volt = 5.0f;
    nsgnl.navg = 20;
    nsgnl.dt = 20e-6f;
    nsgnl.fmax = 0.5f / nsgnl.dt;
    nsgnl.df = nsgnl.fmax / 256;
    paxes.flo = nsgnl.df;
    paxes.fhi = nsgnl.fmax;
    paxes.yh = 10.0f;
    paxes.yl = 1.0e-4f;
    paxes.lgt = 3;
    paxes.idb = -1;
    paxes.dbref = 1.0f;
    colors.ncolor = 15;
    for (int i = 1; i <= 18; ++i) colors.icolmap(i) = static_cast<std::int16_t>((i - 1) % 15 + 1);
    colors.icolmap(17) = 15;
    colors.icolmap(18) = 0;
    colors.icolmap(19) = 14;
    colors.icolmap(20) = 4;
    INITT(0);
  }
  void TearDown() override {
    FINITT(0, 0);
    reset_program_state();
    unsetenv("ESI_PS");
  }

  // Framebuffer pixel of a screen position.
  static int px(int ix) { return ix / gterm.ixpix; }
  static int py(int iy) { return (16383 - iy) / gterm.iypix; }
  static int pixel(int x, int y) { return pc::get_pixel(x, y); }
  // Colour c within one pixel of (x, y).
  static bool near(int x, int y, int c) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (pixel(x + dx, y + dy) == c) return true;
    return false;
  }

  // The plot file so far: texts with the move record before them.
  struct Txt {
    int ix, iy;
    std::string text;
  };
  std::vector<Txt> texts() {
    std::fflush(nullptr);  // the plot file is buffered
    std::ifstream in(dir_ / "plt.out");
    std::vector<Txt> v;
    int ix = 0, iy = 0;
    for (std::string l; std::getline(in, l);) {
      if (l.size() > 2 && l.compare(l.size() - 2, 2, " m") == 0) {
        std::istringstream(l) >> ix >> iy;
      } else if (l.size() > 10 && l.front() == '(' && l.compare(l.size() - 9, 9, ") hstring") == 0) {
        v.push_back({ix, iy, l.substr(1, l.size() - 10)});
      } else if (l.size() > 10 && l.front() == '(' && l.compare(l.size() - 9, 9, ") vstring") == 0) {
        if (!v.empty() && v.back().text.front() == '|') v.back().text += l.substr(1, l.size() - 10);
        else v.push_back({ix, iy, "|" + l.substr(1, l.size() - 10)});  // vertical text marked by '|'
      }
    }
    return v;
  }
  const Txt* find(const std::vector<Txt>& v, const std::string& t) {
    for (const Txt& x : v)
      if (x.text == t) return &x;
    return nullptr;
  }

  support::ScratchDir scratch_{"plot_test"};
  fs::path dir_;
};

TEST_F(PlotDraw, FrequencyResponseFrame) {
  TYXAX();
  EXPECT_EQ(pltst.iplot, 1);
  EXPECT_EQ(paxes.ntics, -1);
  EXPECT_EQ(colors.icurve, 1);

  // the curve window: hertz and volts, both axes logarithmic
  float x0, x1, y0, y1;
  SEEDW(x0, x1, y0, y1);
  EXPECT_FLOAT_EQ(x0, paxes.flo);
  EXPECT_FLOAT_EQ(x1, paxes.fhi);
  EXPECT_FLOAT_EQ(y0, 1.0e-4f);
  EXPECT_FLOAT_EQ(y1, 10.0f);
  int ikey;
  SEETR(ikey);
  EXPECT_EQ(ikey, 3);

  // the frame in the foreground colour, all four sides
  int a, b, c, d;
  SEETW(a, b, c, d);
  for (int i = 1; i < 10; ++i) {
    int x = px(a + (b - a) * i / 10), y = py(c + (d - c) * i / 10);
    EXPECT_TRUE(near(x, py(c), 15)) << "bottom at " << x;
    EXPECT_TRUE(near(x, py(d), 15)) << "top at " << x;
    EXPECT_TRUE(near(px(a), y, 15)) << "left at " << y;
    EXPECT_TRUE(near(px(b), y, 15)) << "right at " << y;
  }
  // inside, away from the ticks, nothing is drawn without a grid
  int ink = 0;
  for (int y = py(d) + 12; y < py(c) - 12; ++y)
    for (int x = px(a) + 12; x < px(b) - 12; ++x) ink += pixel(x, y) != 0;
  EXPECT_EQ(ink, 0);

  // the end values at the axis ends, the titles centred
  int chw, chh;
  CSIZE(chw, chh);
  std::vector<Txt> t = texts();
  const Txt* xlab = find(t, "frequency \\(kHz\\)");
  ASSERT_NE(xlab, nullptr);
  EXPECT_EQ(xlab->ix, (a + b - 15 * chw) / 2);
  EXPECT_EQ(xlab->iy, c - chh - chh / 2);
  const Txt* ytop = find(t, "10.0");
  ASSERT_NE(ytop, nullptr);
  EXPECT_EQ(ytop->ix + 4 * chw, a - chw / 2);  // ends half a character left of the frame
  const Txt* ybot = find(t, "1.0E-04");
  ASSERT_NE(ybot, nullptr);
  EXPECT_EQ(ybot->iy, c - chh / 4);
  EXPECT_NE(find(t, "0.098"), nullptr);  // 97.66 Hz
  EXPECT_NE(find(t, "25.0"), nullptr);
  const Txt* ylab = find(t, "|volts");
  ASSERT_NE(ylab, nullptr);
  // centred on the axis; each vertical character's record follows the move to the next line
  EXPECT_EQ(ylab->iy + chh, (c + d + 4 * chh) / 2);
  EXPECT_EQ(ylab->ix, a - 2 * chw - chw / 4);
  EXPECT_NE(find(t, "Tyrax"), nullptr);
}

TEST_F(PlotDraw, DecibelTitles) {
  paxes.idb = 1;
  paxes.dbref = 0.5f;
  TYXAX();
  EXPECT_NEAR(paxes.ayh, 20 * std::log10(20.0), 1e-4);
  EXPECT_NEAR(paxes.ayl, 20 * std::log10(2.0e-4), 1e-4);
  std::vector<Txt> t = texts();
  EXPECT_NE(find(t, "|dB re 0.500"), nullptr);
  EXPECT_NE(find(t, "26.021"), nullptr);  // 26.0206 dB at the top
  EXPECT_NE(find(t, "-73.97"), nullptr);  // -73.979 dB, cut to six characters
  // the curve window stays in volts: log volts on the linear dB grid
  float x0, x1, y0, y1;
  SEEDW(x0, x1, y0, y1);
  EXPECT_FLOAT_EQ(y0, 1.0e-4f);
  int ikey;
  SEETR(ikey);
  EXPECT_EQ(ikey, 3);

  nsgnl.iadflag = 4;
  TYXAX();
  EXPECT_NE(find(texts(), "|dB re A or B"), nullptr);
}

// Columns of the frame's inside holding a line over at least 90 % of its height.
std::vector<int> full_columns(int a, int b, int c, int d, int colour) {
  std::vector<int> cols;
  int y0 = (16383 - d) / gterm.iypix, y1 = (16383 - c) / gterm.iypix;
  for (int x = a / gterm.ixpix + 2; x <= b / gterm.ixpix - 2; ++x) {
    int n = 0;
    for (int y = y0; y <= y1; ++y) n += pc::get_pixel(x, y) == colour;
    if (n * 10 >= (y1 - y0) * 9) cols.push_back(x);
  }
  return cols;
}

TEST_F(PlotDraw, GridLines) {
  SETCOLOR(15);
  GWINDO(1, 1, 1, 1);
  int a, b, c, d;
  SEETW(a, b, c, d);
  // four equal intervals on 0..100: lines at 25, 50, 75 (and 100 on the frame)
  DWINDO(0, 100, 0, 1);
  GRID(4, 0, 1);
  std::vector<int> cols = full_columns(a, b, c, d, 15);
  ASSERT_EQ(cols.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(cols[i], px(a + (b - a) * (i + 1) / 4), 1);

  // sparse lines on a log axis 20 .. 20000: 50, 100, 200, 500, ..., 10000
  NEWPAG();
  DWINDO(20, 20000, 0, 1);
  LOGTRN(1);
  GRIDL(-1, 0, 3, "f", "y");
  cols = full_columns(a, b, c, d, 15);
  std::vector<float> want = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
  ASSERT_EQ(cols.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    int ix, iy;
    WINCOT(want[i], 0.5f, ix, iy);
    EXPECT_NEAR(cols[i], px(ix), 1) << want[i];
  }

  // dotted lines: present, but with gaps
  NEWPAG();
  DWINDO(0, 100, 0, 1);
  LINTRN();
  GRID(4, 0, 2);
  EXPECT_TRUE(full_columns(a, b, c, d, 15).empty());
  int x = px(a + (b - a) / 2), n = 0;
  for (int y = py(d); y <= py(c); ++y) n += pixel(x, y) == 15;
  EXPECT_GT(n, (py(c) - py(d)) / 3);
}

TEST_F(PlotDraw, SpectrumCurveInsideThePlotBox) {
  TYXAX();
  // a flat response of 1 V: on the log axis 1e-4 .. 10 V it lies at 4/5 of the height
  std::vector<float> z(nsgnl.nfft + 2, 0.0f);
  for (int k = 0; k <= nsgnl.nfft / 2; ++k) z[2 * k] = 1.0f;
  SETCOLOR(colors.icolmap(1));
  PLTFAST(z.data(), nsgnl.nfft, nsgnl.dt);
  int a, b, c, d;
  SEETW(a, b, c, d);
  int row = py(c + (d - c) * 4 / 5);
  for (int x = px(a) + 1; x < px(b); ++x) EXPECT_TRUE(near(x, row, 1)) << "column " << x;
  for (int y = 0; y < pc::video.height; ++y)
    for (int x = 0; x < pc::video.width; ++x)
      if (pixel(x, y) == 1) {
        ASSERT_GE(x, px(a));
        ASSERT_LE(x, px(b));
        ASSERT_LE(std::abs(y - row), 1);
      }
}

TEST_F(PlotDraw, NumberAlignment) {
  int chw, chh;
  CSIZE(chw, chh);
  MOVABS(300, 400);
  LBAX(12345.0f, 5000, 6000, -1);  // "1.2E+04" ends at 5000
  LBAX(0.5f, 8000, 6000, 0);       // "0.5" centred on 8000
  LBAX(-60.0f, 9000, 6000, 1);     // "-60.0" starts at 9000
  LBAX(12345.0f, chw, 6000, -1);   // would start left of the screen: starts at 0
  int ix, iy;
  SEELOC(ix, iy);
  EXPECT_EQ(ix, 300);
  EXPECT_EQ(iy, 400);
  EXPECT_EQ(gterm.imode, 0);
  std::vector<Txt> t = texts();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0].text, "1.2E+04");
  EXPECT_EQ(t[0].ix, 5000 - 7 * chw);
  EXPECT_EQ(t[1].ix, 8000 - 3 * chw / 2);
  EXPECT_EQ(t[2].ix, 9000);
  EXPECT_EQ(t[3].ix, 0);
  EXPECT_EQ(t[3].iy, 6000);
}

TEST_F(PlotDraw, EmptyTimeSignalLeavesBeamAndMode) {
  GWINDO(1, 1, 1, 1);
  DWINDO(0, 1, -1, 1);
  MOVABS(100, 200);
  VECMOD();
  int mode = gterm.imode;
  float y[1] = {0};
  PLTTIME(y, 0, 1e-3f);
  int ix, iy;
  SEELOC(ix, iy);
  EXPECT_EQ(ix, 100);
  EXPECT_EQ(iy, 200);
  EXPECT_EQ(gterm.imode, mode);
}

// A time signal on a window that runs backwards is drawn all the same, the
// early samples at the right: a ramp over 0 .. 9 ms on a window from 9 down
// to 0 ms falls from the left edge to the right one.
TEST_F(PlotDraw, TimeSignalOnABackwardWindow) {
  GWINDO(1, 1, 1, 1);
  std::vector<float> y(10);
  for (int i = 0; i < 10; ++i) y[static_cast<std::size_t>(i)] = static_cast<float>(i);
  DWINDO(9e-3f, 0.0f, 0.0f, 9.0f);
  SETCOLOR(colors.icolmap(1));
  PLTTIME(y.data(), 10, 1e-3f);
  int a, b, c, d;
  SEETW(a, b, c, d);
  const int mid = (px(a) + px(b)) / 2;
  int lit = 0;
  for (int yy = 0; yy < pc::video.height; ++yy) lit += pixel(mid, yy) == 1;
  EXPECT_GT(lit, 0) << "no curve";
  EXPECT_TRUE(near(px(a) + 1, py(d), 1));  // 9 ms, value 9: top left
  EXPECT_TRUE(near(px(b) - 1, py(c), 1));  // 0 ms, value 0: bottom right
}

TEST_F(PlotDraw, GridTypeOutsideTheMenuRange) {
  GWINDO(1, 1, 1, 1);
  auto frame = [](int igrd) {
    NEWPAG();
    DWINDO(20, 20000, -80, 20);
    LOGTRN(1);
    GRIDL(-1, -1, igrd, "f", "y");
    return pc::video.fb;
  };
  auto dotted = frame(4);
  EXPECT_EQ(frame(7), dotted);
  EXPECT_NE(frame(3), dotted);
  auto ticks = frame(0);
  EXPECT_EQ(frame(-2), ticks);
  EXPECT_NE(frame(1), ticks);
}

TEST_F(PlotDraw, RightHandLabels) {
  GWINDO(1, 1, 1, 1);
  DWINDO(0, 10, -1, 1);
  GRIDR(0, 0, 0, "f", "phase");
  int a, b, c, d, chw, chh;
  SEETW(a, b, c, d);
  CSIZE(chw, chh);
  std::vector<Txt> t = texts();
  const Txt* ymin = find(t, "-1.0");
  const Txt* ymax = find(t, "1.0");
  const Txt* ylab = find(t, "|phase");
  const Txt* xmax = find(t, "10.0");
  ASSERT_TRUE(ymin && ymax && ylab && xmax);
  EXPECT_EQ(ymin->ix, b + chw);  // starts one character right of the frame
  EXPECT_EQ(ymin->iy, c - chh / 4);
  EXPECT_EQ(ymax->ix, b + chw);
  EXPECT_EQ(ymax->iy, d - chh / 4);
  EXPECT_EQ(ylab->ix, b + chw + chw / 2);
  EXPECT_EQ(xmax->ix, b - chw / 4 - 2 * chw);  // centred under the right end
  EXPECT_EQ(xmax->iy, c - chh - chh / 4);
}

}  // namespace
