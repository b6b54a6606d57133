// draw_polyline against DRAWA point by point: for every window, transform
// and curve of the table, the two give the same framebuffer, the same
// plot-file records and the same terminal state afterwards. The curves run
// out of the window at both ends of both axes and back in, through zero and
// negative values on log axes, along values whose log is near zero, and
// through e, whose log WINCOT's log(exp()) does not give back exactly.
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gterm/fixture.h"

namespace {

struct Window {
  const char* name;
  float xmin, xmax, ymin, ymax;
  int logkey;  // LOGTRN's key: 0 linear, 1 log x, 2 log y, 3 both
};

const Window kWindows[] = {
    {"loglog_spectrum", 97.65625f, 25000.0f, 1.0e-4f, 10.0f, 3},
    {"loglog_tight", 300.0f, 3000.0f, 0.8f, 1.2f, 3},
    {"logx_dB", 20.0f, 20000.0f, -60.0f, 20.0f, 1},
    {"logy_time", 0.0f, 0.01f, 1.0e-3f, 2.0f, 2},
    {"linear", -1.0f, 1.0f, -0.5f, 0.5f, 0},
    {"reversed_loglog", 25000.0f, 100.0f, 10.0f, 0.1f, 3},
    {"around_e", 2.0f, 3.5f, 2.5f, 2.9f, 3},
};

struct Curve {
  std::vector<float> x, y;
};

// A random walk over the window and twice its span beyond each end (in log
// units on a log axis), with single points far out, zeros and negatives, and
// points set exactly on the window's edges and on the float whose log is 1.
// On a log x axis the abscissas lie on a grid of 1/8 (as frequencies lie on
// the grid of df), so that most of them do not come back from exp(log(x)).
constexpr float kLogIsOne = 0x1.5bf0aap+1f;  // log gives 1, exp(1) gives the float below it
Curve walk(const Window& w, unsigned seed, int n) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> step(-0.08f, 0.08f), u01(0.0f, 1.0f);
  const bool lx = w.logkey == 1 || w.logkey == 3, ly = w.logkey == 2 || w.logkey == 3;
  auto lo = [](float a, float b, bool lg) { return lg ? std::log(std::min(a, b)) : std::min(a, b); };
  auto hi = [](float a, float b, bool lg) { return lg ? std::log(std::max(a, b)) : std::max(a, b); };
  const float x0 = lo(w.xmin, w.xmax, lx), x1 = hi(w.xmin, w.xmax, lx);
  const float y0 = lo(w.ymin, w.ymax, ly), y1 = hi(w.ymin, w.ymax, ly);
  Curve c;
  float s = -0.3f, t = 0.5f;  // position in units of the window's span
  for (int i = 0; i < n; ++i) {
    s += 1.6f / static_cast<float>(n) * (0.5f + u01(gen));
    t = std::clamp(t + step(gen) * 0.6f, -1.0f, 2.0f);
    float x = x0 + s * (x1 - x0), y = y0 + t * (y1 - y0);
    if (lx) x = std::round(std::exp(x) * 8.0f) / 8.0f;
    if (ly) y = std::exp(y);
    float r = u01(gen);
    if (r < 0.02f) y = 0.0f;
    else if (r < 0.04f) y = -y;
    else if (r < 0.06f) y = i % 2 ? w.ymin : w.ymax;
    else if (r < 0.08f) x = i % 2 ? w.xmin : w.xmax;
    else if (r < 0.10f) y = kLogIsOne;
    else if (r < 0.11f) y = y * 1.0e6f;
    c.x.push_back(x);
    c.y.push_back(y);
  }
  return c;
}

// What one drawing leaves: the framebuffer, the plot file's records and the
// terminal state.
struct Outcome {
  std::vector<std::uint8_t> fb;
  std::vector<std::string> records;
  GtermState term;
};

class Polyline : public GtermTest {
 protected:
  Outcome draw(const Window& w, const Curve& c, bool pointwise, const std::string& file) {
    reset_gterm_state();
    open("vga", file.c_str());
    TWINDO(1200, 15000, 900, 14800);
    DWINDO(w.xmin, w.xmax, w.ymin, w.ymax);
    LOGTRN(w.logkey);
    // A curve in three pieces, as the views draw them one after another.
    const int n = static_cast<int>(c.x.size());
    for (int from = 0; from < n;) {
      int len = std::min(n - from, n / 3 + 1);
      MOVEA(c.x[from], c.y[from]);
      if (pointwise)
        for (int i = from + 1; i < from + len; ++i) DRAWA(c.x[i], c.y[i]);
      else
        draw_polyline(c.x.data() + from + 1, c.y.data() + from + 1, len - 1);
      from += len;
    }
    Outcome o;
    o.term = gterm;
    o.fb = pc::video.fb;
    FINITT(0, 0);
    o.records = records(file);
    return o;
  }
};

TEST_F(Polyline, SameDrawingAsDrawaPointByPoint) {
  for (const Window& w : kWindows) {
    for (unsigned seed : {1u, 2u, 3u}) {
      const Curve c = walk(w, seed, 600);
      const Outcome a = draw(w, c, true, "a.ps"), b = draw(w, c, false, "b.ps");
      SCOPED_TRACE(std::string(w.name) + " seed " + std::to_string(seed));
      ASSERT_EQ(a.records.size(), b.records.size());
      for (std::size_t i = 0; i < a.records.size(); ++i) ASSERT_EQ(a.records[i], b.records[i]) << "record " << i;
      EXPECT_GT(a.records.size(), 100u);  // the curve is drawn
      EXPECT_TRUE(a.fb == b.fb);
      EXPECT_EQ(std::memcmp(&a.term, &b.term, sizeof(GtermState)), 0);
      EXPECT_EQ(a.term.vxvis, b.term.vxvis);
      EXPECT_EQ(a.term.vyvis, b.term.vyvis);
      EXPECT_EQ(a.term.vxlast, b.term.vxlast);
      EXPECT_EQ(a.term.ixcur, b.term.ixcur);
      EXPECT_EQ(a.term.iycur, b.term.iycur);
    }
  }
}

// The one float inside the range of positive floats whose log WINCOT does
// not get back through exp: kLogIsOne, log 1, mapped by DRAWA as
// log(exp(1)) = 1 - 2^-24. A window that puts those two on different sides
// of a screen unit's boundary, and a curve through the point.
TEST_F(Polyline, APointWhoseLogDoesNotComeBackIsMappedAsDrawaMapsIt) {
  open("vga");
  int itymax = 0;
  for (int t = 14000; t < 16000 && itymax == 0; ++t) {
    TWINDO(1200, 15000, 900, t);
    DWINDO(2.0f, 3.5f, 2.5f, 2.9f);
    LOGTRN(3);
    int ix, iy_exp, iy_one;
    WINCOT(2.8f, std::exp(1.0f), ix, iy_exp);
    WINCOT(2.8f, kLogIsOne, ix, iy_one);
    if (iy_exp != iy_one) itymax = t;
  }
  ASSERT_NE(itymax, 0) << "no window puts log(exp(1)) and 1 on two screen units";
  FINITT(0, 0);
  const Curve c{{2.1f, 2.4f, 2.8f, 3.0f, 3.2f}, {2.6f, 2.7f, kLogIsOne, 2.8f, 2.6f}};
  auto draw = [&](bool pointwise, const char* file) {
    reset_gterm_state();
    open("vga", file);
    TWINDO(1200, 15000, 900, itymax);
    DWINDO(2.0f, 3.5f, 2.5f, 2.9f);
    LOGTRN(3);
    MOVEA(c.x[0], c.y[0]);
    if (pointwise)
      for (std::size_t i = 1; i < c.x.size(); ++i) DRAWA(c.x[i], c.y[i]);
    else
      draw_polyline(c.x.data() + 1, c.y.data() + 1, static_cast<int>(c.x.size()) - 1);
    FINITT(0, 0);
    return records(file);
  };
  EXPECT_EQ(draw(true, "a.ps"), draw(false, "b.ps"));
}

// What draw_polyline counts on from the maths library: log(exp(l)) lies
// within 1.3e-7 (1 + |l|) of l (it keeps a band twice as wide), here for
// every 997th float from -87 to 87.
TEST(PolylineBand, LogOfExpStaysCloseToItsArgument) {
  long n = 0;
  for (std::uint64_t b = 0; b < (1ull << 32); b += 997) {
    std::uint32_t u = static_cast<std::uint32_t>(b);
    float l;
    std::memcpy(&l, &u, sizeof l);
    if (!(std::fabs(l) <= 87.0f)) continue;
    float a = std::log(std::exp(l));
    ASSERT_LE(std::fabs(a - l), 1.3e-7f * (1.0f + std::fabs(l))) << l;
    ++n;
  }
  EXPECT_GT(n, 2000000);
}

}  // namespace
