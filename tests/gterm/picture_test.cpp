// One drawing on every display, and the same drawing as a plot file rendered
// by ghostscript: ink where the screen has lines, paper where it has none.
#include <cmath>
#include <cstdlib>

#include "fixture.h"
#include "pc/font.h"
#include "plot/colors.h"
#include "plot/text.h"

using Picture = GtermTest;

namespace {

struct Page { int ixmin, ixmax, iymin, iymax; };

// Frame, dotted grid, a dashed curve, text with parentheses and a backslash.
//
//   +-----------------------------+ Picture (1)
//   |   :   :   :   :             |
//   | ~~:~  :   :   :  ~~~~       |
//   |   :  ~~~  :  ~~~            |
//   +-----------------------------+
//   f (Hz) \ a
Page draw_page() {
  SETCLR(15, 0, 0);
  SETCOLOR(15);
  Page p;
  BOXCORD(1, 1, 1, 1, p.ixmin, p.ixmax, p.iymin, p.iymax);
  MOVABS(p.ixmin, p.iymin);
  DRWABS(p.ixmax, p.iymin);
  DRWABS(p.ixmax, p.iymax);
  DRWABS(p.ixmin, p.iymax);
  DRWABS(p.ixmin, p.iymin);
  DWINDO(0, 10, -1, 1);
  for (int x = 2; x <= 8; x += 2) {
    MOVEA(x, -1);
    DASHA(x, 1, 3);
  }
  SETCOLOR(1);
  MOVEA(0, 0);
  for (int i = 1; i <= 200; ++i) DRAWA(0.05f * i, 0.8f * std::sin(0.05f * i * 1.5f));
  SETCOLOR(15);
  int chw, chh;
  CSIZE(chw, chh);
  MOVABS(p.ixmin, p.iymin - 2 * chh);
  PHOR("f (Hz) \\ a");
  TITLE("Picture (1)");
  return p;
}

int px_of(int ix) { return ix / gterm.ixpix; }
int py_of(int iy) { return (16383 - iy) / gterm.iypix; }

}  // namespace

TEST_F(Picture, SameDrawingOnEveryDisplay) {
  struct Row { const char* esi; int w, h; std::uint8_t frame, curve; };
  // Frame colour 15 and curve colour 1, reduced per display.
  const Row rows[] = {{"vga", 640, 480, 15, 1}, {"ega", 640, 350, 15, 1}, {"cga", 640, 200, 1, 1}, {"herc", 720, 348, 1, 1}};
  const char* shots = std::getenv("GTERM_SHOTS");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.esi);
    reset_gterm_state();
    pc::set_video_mode(3);
    open(r.esi);
    Page p = draw_page();
    ASSERT_EQ(pc::video.width, r.w);
    ASSERT_EQ(pc::video.height, r.h);
    // The frame's corners and edges.
    for (auto [ix, iy] : {std::pair{p.ixmin, p.iymin}, std::pair{p.ixmax, p.iymax}, std::pair{p.ixmin, 5000},
                          std::pair{8000, p.iymax}})
      EXPECT_EQ(pc::get_pixel(px_of(ix), py_of(iy)), r.frame) << ix << "," << iy;
    // Nothing outside the frame but the text lines.
    EXPECT_EQ(pc::get_pixel(px_of(p.ixmin) - 3, py_of(8000)), 0);
    EXPECT_EQ(pc::get_pixel(px_of(p.ixmax) + 3, py_of(8000)), 0);
    // The grid at x = 2: dotted line B from the bottom up (every third pixel).
    int gx = px_of(p.ixmin + static_cast<int>(2 * (p.ixmax - p.ixmin) / 10.0f + 0.5f));
    int gy0 = py_of(p.iymin);
    for (int k = 0; k < 12; ++k)
      EXPECT_EQ(pc::get_pixel(gx, gy0 - k) != 0, k % 3 == 0) << k;
    // The curve starts on the zero line at the left edge, over the frame.
    int cy = py_of(p.iymin + (p.iymax - p.iymin) / 2);
    EXPECT_EQ(pc::get_pixel(px_of(p.ixmin), cy), r.curve);
    // The text's first glyph at the beam.
    const std::uint8_t* g = pc::glyph('f');
    int tx = px_of(p.ixmin), ty = py_of(p.iymin - 2 * gterm.ichh);
    for (int row = 0; row < 8; ++row)
      for (int c = 0; c < 8; ++c)
        ASSERT_EQ(pc::get_pixel(tx + c, ty - 6 + row), ((g[row] >> (7 - c)) & 1) ? r.frame : 0);
    if (shots) pc::write_png(std::string(shots) + "/" + r.esi + ".png", pc::screen_image());
  }
}

TEST_F(Picture, PlotFileRendersWithInkWhereTheScreenHasLines) {
  if (std::system("gs --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ghostscript not installed";
  open("vga", "on");
  Page p = draw_page();
  FINITT(0, 0);
  std::string cmd =
      "gs -q -dBATCH -dNOPAUSE -dSAFER -r72 -dDEVICEWIDTHPOINTS=612 -dDEVICEHEIGHTPOINTS=792 -dFIXEDMEDIA "
      "-sDEVICE=png16m -sOutputFile=page.png plt.out >gs.log 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp("gs.log");
  EXPECT_EQ(slurp("gs.log"), "");
  if (const char* shots = std::getenv("GTERM_SHOTS")) fs::copy_file("page.png", fs::path(shots) / "page.png",
                                                                    fs::copy_options::overwrite_existing);
  pc::Image img;
  ASSERT_TRUE(pc::read_png("page.png", img));
  ASSERT_EQ(img.width, 612);
  ASSERT_EQ(img.height, 792);
  // Screen units onto the page: 540 x 405 points from (36, 351).
  auto dark = [&](float ix, float iy) {
    int x = static_cast<int>(36 + ix * 540.0f / 16384), y = static_cast<int>(792 - (351 + iy * 405.0f / 16384));
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        pc::Rgb c = img.at(x + dx, y + dy);
        if (c.r + c.g + c.b < 3 * 128) return true;
      }
    return false;
  };
  auto vx = [&](float x) { return p.ixmin + x * (p.ixmax - p.ixmin) / 10.0f; };
  auto vy = [&](float y) { return p.iymin + (y + 1) * (p.iymax - p.iymin) / 2.0f; };
  EXPECT_TRUE(dark(p.ixmin, 8000));  // frame
  EXPECT_TRUE(dark(p.ixmax, 5000));
  EXPECT_TRUE(dark(8000, p.iymax));
  EXPECT_TRUE(dark(10000, p.iymin));
  EXPECT_TRUE(dark(vx(1.0f), vy(0.8f * std::sin(1.5f))));  // curve
  EXPECT_TRUE(dark(vx(3.0f), vy(0.8f * std::sin(4.5f))));
  bool text = false;  // somewhere in the cells of "f ("
  for (int ix = p.ixmin; ix < p.ixmin + 3 * gterm.ichw; ix += 40)
    for (int iy = p.iymin - 2 * gterm.ichh; iy < p.iymin - gterm.ichh; iy += 40) text = text || dark(ix, iy);
  EXPECT_TRUE(text);
  EXPECT_FALSE(dark(vx(1.0f), vy(-0.6f)));  // paper inside the frame
  EXPECT_FALSE(dark(vx(5.0f), vy(0.9f)));
  EXPECT_FALSE(dark(800, 8000));            // and left of it
}
