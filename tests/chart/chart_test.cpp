// The chart piece: its forms read back by real readers (the PNG's pixels,
// the SVG through an XML parser and rsvg-convert, the PDF through pdftoppm
// and pdftotext), curves cut at the frame, the axes' labels, and the SVG's
// bytes the same on every run.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "pc/video.h"
#include "support.h"
#include "tyxconv/picture_reader.h"

namespace {

using namespace pictures;

// One level box from 20 Hz to 20 kHz, -40 ... 0 dB, and a curve.
chart::Chart one_box(std::vector<double> x, std::vector<double> y, double lo = -40, double hi = 0) {
  chart::Chart c;
  c.title = "test page";
  chart::Box b;
  b.level = true;
  b.ylo = lo;
  b.yhi = hi;
  b.ytitle = "level (dB)";
  chart::Curve k;
  k.label = "curve";
  k.x = std::move(x);
  k.y = std::move(y);
  b.curves.push_back(k);
  c.boxes.push_back(b);
  return c;
}

std::string render(const chart::Chart& c, chart::Form f, const chart::Look& look = {}) {
  std::string bytes, err;
  EXPECT_TRUE(chart::render(c, look, f, bytes, err)) << err;
  return bytes;
}

Svg svg_of(const support::ScratchDir& dir, const std::string& bytes) {
  support::write_file(dir / "p.svg", bytes);
  return read_svg(dir / "p.svg");
}

// A curve from -20 dB up to +20 dB (above the box) and back: the paths end on
// the frame where the line crosses 0 dB, half way up each rising and falling
// decade (a straight line on the log axis), and none runs along the frame.
TEST(Chart, ACurveOffTheRangeIsCutAtTheFrame) {
  support::ScratchDir dir("chart");
  Svg s = svg_of(dir, render(one_box({20, 200, 2000, 20000}, {-20, 20, 20, -20}), chart::Form::svg));
  ASSERT_EQ(s.frames.size(), 1u);
  const Frame& f = s.frames[0];
  ASSERT_EQ(s.curves.size(), 2u);
  const double w = f.x1 - f.x0;
  EXPECT_NEAR(s.curves[0].x0, f.x0, 0.01);
  EXPECT_NEAR(s.curves[0].x1, f.x0 + w * 0.5 / 3, 0.02);
  EXPECT_NEAR(s.curves[1].x0, f.x0 + w * 2.5 / 3, 0.02);
  EXPECT_NEAR(s.curves[1].x1, f.x1, 0.01);
  for (const SvgCurve& k : s.curves) {
    EXPECT_NEAR(k.y0, f.y0, 0.01);  // it reaches the top ...
    EXPECT_LE(k.y1, f.y1);
    EXPECT_EQ(k.n, 2);              // ... in one straight piece
    EXPECT_EQ(k.on_edge, 0);
  }
  // A curve wholly outside leaves no path.
  s = svg_of(dir, render(one_box({20, 20000}, {-400, -400}), chart::Form::svg));
  EXPECT_TRUE(s.curves.empty());
}

// The frequency labels at 1, 2 and 5 of every decade, the level's every 5 dB
// up to 40 dB of span and every 10 dB up to 150, 0 dB marked; --range sets
// the window.
TEST(Chart, AxesAreLabelledAsPeopleReadThem) {
  support::ScratchDir dir("chart");
  const struct {
    double lo, hi;
    bool ranged;
    std::vector<std::string> has, hasnt;
  } cases[] = {
      {-40, 0, false, {"-40", "-35", "-5", "0 dB"}, {"0", "5"}},
      {-100, 10, false, {"-100", "-90", "-10", "0 dB", "10"}, {"-95", "-5"}},
      {-40, 0, true, {"-20", "-15", "5", "0 dB"}, {"-40", "-25"}},  // --range -20:5
  };
  for (const auto& k : cases) {
    chart::Look look;
    look.has_range = k.ranged;
    look.range_lo = -20;
    look.range_hi = 5;
    Svg s = svg_of(dir, render(one_box({20, 20000}, {-10, -10}, k.lo, k.hi), chart::Form::svg, look));
    for (const char* f : {"20", "50", "100", "200", "500", "1k", "2k", "5k", "10k", "20k", "frequency (Hz)", "level (dB)"})
      EXPECT_TRUE(s.has_text(f, "#1a1a1a")) << f;
    EXPECT_FALSE(s.has_text("30", "#1a1a1a"));  // minor lines carry no label
    for (const std::string& t : k.has) EXPECT_TRUE(s.has_text(t, "#1a1a1a")) << k.lo << " " << t;
    for (const std::string& t : k.hasnt) EXPECT_FALSE(s.has_text(t, "#1a1a1a")) << k.lo << " " << t;
  }
}

// The legend's entries lie in the band above the frame, in the curve's colour.
TEST(Chart, TheLegendStaysOutOfTheFrame) {
  support::ScratchDir dir("chart");
  chart::Chart c = one_box({20, 20000}, {-1, -1});
  for (int i = 1; i < 8; ++i) {
    chart::Curve k = c.boxes[0].curves[0];
    k.label = "a rather long label of curve " + std::to_string(i);
    k.colour = i;
    c.boxes[0].curves.push_back(k);
  }
  const std::string svg = render(c, chart::Form::svg);
  support::write_file(dir / "p.svg", svg);
  Svg s = read_svg(dir / "p.svg");
  ASSERT_EQ(s.frames.size(), 1u);
  EXPECT_TRUE(s.has_text("a rather long label of curve 7", "#17becf"));
  // Every text's baseline of the legend (those with "curve") above the frame's top.
  std::size_t at = 0, n = 0;
  while ((at = svg.find("<text x=\"", at)) != std::string::npos) {
    std::size_t end = svg.find("</text>", at);
    std::string el = svg.substr(at, end - at);
    at = end;
    if (el.find("curve") == std::string::npos) continue;
    double y = std::stod(el.substr(el.find(" y=\"") + 4));
    EXPECT_LT(y, s.frames[0].y0) << el;
    ++n;
  }
  EXPECT_EQ(n, 8u);
}

// PNG: the curve's colour along the row where the SVG of the same page puts
// the line, anti-aliased; the dark theme's background. SVG: the same bytes
// twice, rendered by rsvg-convert without a word on standard error. PDF:
// pdftoppm turns it into an image, pdftotext finds its texts.
TEST(Chart, EachFormOpensInARealReader) {
  support::ScratchDir dir("chart");
  chart::Chart c = one_box({20, 20000}, {-10, -10});
  Svg s = svg_of(dir, render(c, chart::Form::svg));
  ASSERT_EQ(s.curves.size(), 1u);
  const int row = static_cast<int>(std::lround(s.curves[0].y0 - 0.5));

  support::write_file(dir / "p.png", render(c, chart::Form::png));
  pc::Image img;
  ASSERT_TRUE(pc::read_png((dir / "p.png").string(), img));
  ASSERT_EQ(img.width, 1200);
  ASSERT_EQ(img.height, 800);
  int along = 0;
  for (int x = static_cast<int>(s.frames[0].x0) + 2; x < static_cast<int>(s.frames[0].x1) - 2; ++x) {
    bool hit = false;
    for (int y = row - 1; y <= row + 1; ++y) {
      pc::Rgb p = img.at(x, y);
      hit = hit || std::abs(p.r - kFirst.r) + std::abs(p.g - kFirst.g) + std::abs(p.b - kFirst.b) < 40;
    }
    along += hit;
  }
  EXPECT_GT(along, static_cast<int>(s.frames[0].x1 - s.frames[0].x0) - 10);
  EXPECT_EQ(img.at(3, 3), (pc::Rgb{255, 255, 255}));

  chart::Look dark;
  dark.theme = chart::Theme::dark;
  dark.width = 640;
  dark.height = 400;
  support::write_file(dir / "d.png", render(c, chart::Form::png, dark));
  ASSERT_TRUE(pc::read_png((dir / "d.png").string(), img));
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.at(3, 3), (pc::Rgb{0x16, 0x18, 0x1c}));

  const std::string a = render(c, chart::Form::svg), b = render(c, chart::Form::svg);
  EXPECT_EQ(a, b);
  EXPECT_NE(a, render(c, chart::Form::svg, dark));
  support::write_file(dir / "p.svg", a);
  EXPECT_EQ(support::shell("rsvg-convert '" + (dir / "p.svg").string() + "' -o '" + (dir / "r.png").string() + "' 2>&1"), "");
  ASSERT_TRUE(pc::read_png((dir / "r.png").string(), img));
  EXPECT_EQ(img.width, 1200);

  support::write_file(dir / "p.pdf", render(c, chart::Form::pdf));
  EXPECT_EQ(support::shell("pdftoppm -png -r 36 -singlefile '" + (dir / "p.pdf").string() + "' '" +
                           (dir / "q").string() + "' 2>&1"),
            "");
  ASSERT_TRUE(pc::read_png((dir / "q.png").string(), img));
  EXPECT_EQ(img.width, 600);  // 1200 points at 36 dpi
  const std::string text = support::shell("pdftotext '" + (dir / "p.pdf").string() + "' - 2>&1");
  for (const char* t : {"test page", "frequency (Hz)", "level (dB)", "0 dB", "20k"})
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
}

// A filled map over 100 Hz .. 10 kHz (log) and -180 .. 180 degrees: each
// point's cell reaches half way to its neighbours (a decade's half on the
// log axis), a row's run of one band is one rectangle, a level beyond the
// scale falls in its end band, a NaN leaves its cell empty, and the scale
// names every 3 dB edge. The bands darken from the top level down, the same
// in both themes, and the PNG paints the cells without seams.
TEST(Chart, AFilledMapInBandsWithItsScale) {
  support::ScratchDir dir("chart");
  chart::Chart c;
  c.title = "map";
  chart::Box b;
  b.xlo = 100;
  b.xhi = 10000;
  b.ylo = -180;
  b.yhi = 180;
  b.ystep = 30;
  b.ytitle = "angle (degrees)";
  b.field.x = {100, 1000, 10000};
  b.field.y = {-90, 0, 90};
  b.field.z = {0, -4, -40,  // -90 degrees: bands 0, 1 and the last (below the scale)
               -1, -1, -1,  // 0 degrees: one run of band 0
               NAN, -7, -29};  // 90 degrees: empty, band 2, the last
  c.boxes.push_back(b);
  Svg s = svg_of(dir, render(c, chart::Form::svg));
  ASSERT_EQ(s.frames.size(), 1u);
  const Frame f = s.frames[0];
  const double w = f.x1 - f.x0, h = f.y1 - f.y0;
  auto ypix = [&](double deg) { return f.y1 - (deg + 180) / 360 * h; };
  struct Want {
    double x0, x1, top_deg, bottom_deg;
    const char* colour;  // empty: a middle band
  } want[] = {
      {f.x0, f.x0 + w / 4, -45, -135, "#fde725"},       {f.x0 + w / 4, f.x0 + 3 * w / 4, -45, -135, ""},
      {f.x0 + 3 * w / 4, f.x1, -45, -135, "#440154"},   {f.x0, f.x1, 45, -45, "#fde725"},
      {f.x0 + w / 4, f.x0 + 3 * w / 4, 135, 45, ""},    {f.x0 + 3 * w / 4, f.x1, 135, 45, "#440154"},
  };
  ASSERT_EQ(s.cells.size(), std::size(want));
  for (std::size_t i = 0; i < s.cells.size(); ++i) {
    SCOPED_TRACE(i);
    const Cell& k = s.cells[i];
    EXPECT_NEAR(k.x0, want[i].x0, 0.02);
    EXPECT_NEAR(k.x1, want[i].x1, 0.02);
    EXPECT_NEAR(k.y0, ypix(want[i].top_deg), 0.02);
    EXPECT_NEAR(k.y1, ypix(want[i].bottom_deg), 0.02);
    if (*want[i].colour) {
      EXPECT_EQ(k.colour, want[i].colour);
    }
  }
  // Bands 1 and 2 lie between the ends, each darker than the one above it.
  auto lum = [](const std::string& hex) {
    unsigned v = static_cast<unsigned>(std::stoul(hex.substr(1), nullptr, 16));
    return 0.2126 * (v >> 16) + 0.7152 * ((v >> 8) & 255) + 0.0722 * (v & 255);
  };
  EXPECT_GT(lum("#fde725"), lum(s.cells[1].colour));
  EXPECT_GT(lum(s.cells[1].colour), lum(s.cells[4].colour));
  EXPECT_GT(lum(s.cells[4].colour), lum("#440154"));
  for (const char* t : {"0", "-3", "-15", "-27", "-30", "dB", "angle (degrees)", "180", "-180", "1k"})
    EXPECT_TRUE(s.has_text(t)) << t;

  for (chart::Theme theme : {chart::Theme::light, chart::Theme::dark}) {
    chart::Look look;
    look.theme = theme;
    support::write_file(dir / "p.png", render(c, chart::Form::png, look));
    pc::Image img;
    ASSERT_TRUE(pc::read_png((dir / "p.png").string(), img));
    // Inside the run at 0 degrees (off the grid's lines), in the empty cell, and below the cells.
    const int yz = static_cast<int>(ypix(10)), xm = static_cast<int>(f.x0 + w * std::log10(1.5) / 2);
    EXPECT_EQ(img.at(xm, yz), (pc::Rgb{0xfd, 0xe7, 0x25}));
    EXPECT_EQ(img.at(static_cast<int>(f.x0 + 0.6 * w), yz), (pc::Rgb{0xfd, 0xe7, 0x25}));
    const pc::Rgb bg = theme == chart::Theme::light ? pc::Rgb{255, 255, 255} : pc::Rgb{0x16, 0x18, 0x1c};
    EXPECT_EQ(img.at(xm, static_cast<int>(ypix(100))), bg);
    EXPECT_EQ(img.at(xm, static_cast<int>(ypix(-160))), bg);
    EXPECT_EQ(img.at(static_cast<int>(f.x0 + 0.9 * w), static_cast<int>(ypix(-80))), (pc::Rgb{0x44, 0x01, 0x54}));
  }
  EXPECT_EQ(render(c, chart::Form::svg), render(c, chart::Form::svg));
}

TEST(Chart, CommandLineValues) {
  const struct {
    const char* v;
    bool ok;
    int w, h;
  } sizes[] = {{"1200x800", true, 1200, 800}, {"320x200", true, 320, 200}, {"8000x8000", true, 8000, 8000},
               {"319x200", false, 0, 0},     {"800", false, 0, 0},       {"x800", false, 0, 0},
               {"800x", false, 0, 0},        {"8001x200", false, 0, 0},  {"-800x600", false, 0, 0},
               {"800x600x2", false, 0, 0},   {"99999x600", false, 0, 0}};
  for (const auto& k : sizes) {
    int w = 0, h = 0;
    EXPECT_EQ(chart::parse_size(k.v, w, h), k.ok) << k.v;
    if (k.ok) {
      EXPECT_EQ(w * 10000 + h, k.w * 10000 + k.h) << k.v;
    }
  }
  const struct {
    const char* v;
    bool ok;
    double lo, hi;
  } ranges[] = {{"-60:10", true, -60, 10}, {"-120.5:-20", true, -120.5, -20}, {"0:0", false, 0, 0},
                {"10:-10", false, 0, 0},   {"-60", false, 0, 0},            {":10", false, 0, 0},
                {"a:b", false, 0, 0},      {"nan:1", false, 0, 0},          {"-1e9:0", false, 0, 0}};
  for (const auto& k : ranges) {
    double lo = 0, hi = 0;
    EXPECT_EQ(chart::parse_range(k.v, lo, hi), k.ok) << k.v;
    if (k.ok) {
      EXPECT_EQ(lo * 1000 + hi, k.lo * 1000 + k.hi) << k.v;
    }
  }
  chart::Form f;
  EXPECT_TRUE(chart::form_of_name("a/b.SVG", f));
  EXPECT_EQ(f, chart::Form::svg);
  EXPECT_TRUE(chart::form_of_name("x.pdf", f));
  EXPECT_EQ(f, chart::Form::pdf);
  for (const char* bad : {"x", "x.jpg", "dir.png/x", ".png/x", "x.png.txt"}) EXPECT_FALSE(chart::form_of_name(bad, f)) << bad;
}

}  // namespace
