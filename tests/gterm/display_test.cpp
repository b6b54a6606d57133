// Display devices: lines, patterns, clipping, boxes, text, fonts, crosshair.
#include "fixture.h"
#include "gterm/display.h"
#include "pc/font.h"

#include <climits>
#include <cstdint>
#include <random>

using Display = GtermTest;

TEST_F(Display, LinesSetBothEndsAndStayInsideTheClipRectangle) {
  open("vga");
  disp_line(10, 10, 10, 10, 5);
  EXPECT_EQ(ink(), 1);
  EXPECT_EQ(pc::get_pixel(10, 10), 5);
  // Steep and shallow, both directions: every pixel of the major axis once, both ends.
  struct L { int x1, y1, x2, y2; };
  for (L l : {L{20, 20, 27, 23}, L{27, 53, 20, 50}, L{40, 40, 42, 49}, L{52, 59, 50, 50}}) {
    pc::set_video_mode(18);
    disp_line(l.x1, l.y1, l.x2, l.y2, 7);
    EXPECT_NE(pc::get_pixel(l.x1, l.y1), 0);
    EXPECT_NE(pc::get_pixel(l.x2, l.y2), 0);
    EXPECT_EQ(ink(), std::max(std::abs(l.x2 - l.x1), std::abs(l.y2 - l.y1)) + 1);
  }
  pc::set_video_mode(18);
  disp_clip_rect(100, 100, 200, 150);
  disp_line(0, 120, 639, 120, 7);
  disp_box(150, 300, 200, 250, 3);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (pc::get_pixel(x, y) != 0) {
        ASSERT_TRUE(x >= 100 && x <= 200 && y >= 100 && y <= 150) << x << "," << y;
      }
    }
  EXPECT_EQ(pc::get_pixel(100, 120), 7);
  EXPECT_EQ(pc::get_pixel(149, 120), 7);
  EXPECT_EQ(pc::get_pixel(150, 100), 3);  // box rows y-h..y = 50..300, cut at 100..150
  EXPECT_EQ(pc::get_pixel(199, 150), 3);
}

namespace {

// The whole walk, every step from the first pixel to the last, each pixel
// kept when it is on the frame and inside the clip rectangle (when on): the
// line as it was drawn before lines were cut to the screen.
void walk_every_step(std::vector<std::uint8_t>& frame, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                     std::int64_t y2, std::uint8_t colour, int pattern) {
  auto on = [&](std::int64_t k) { return pattern == 0 || k == 0 || (pattern == 1 ? k % 4 != 0 : k % 3 == 0); };
  auto put = [&](std::int64_t x, std::int64_t y) {
    if (disp.clip && (x < disp.cx0 || x > disp.cx1 || y < disp.cy0 || y > disp.cy1)) return;
    if (x < 0 || y < 0 || x >= pc::video.width || y >= pc::video.height) return;
    frame[static_cast<std::size_t>(y * pc::video.width + x)] = colour;
  };
  std::int64_t dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  std::int64_t x = x1, y = y1;
  if (on(0)) put(x, y);
  if (dx >= dy) {
    std::int64_t err = 2 * dy - dx;
    for (std::int64_t k = 1; k <= dx; ++k) {
      x += sx;
      if (err > 0) { y += sy; err -= 2 * dx; }
      err += 2 * dy;
      if (on(k)) put(x, y);
    }
  } else {
    std::int64_t err = 2 * dx - dy;
    for (std::int64_t k = 1; k <= dy; ++k) {
      y += sy;
      if (err > 0) { x += sx; err -= 2 * dy; }
      err += 2 * dx;
      if (on(k)) put(x, y);
    }
  }
}

void draw_pattern(int x1, int y1, int x2, int y2, int colour, int pattern) {
  if (pattern == 0) disp_line(x1, y1, x2, y2, colour);
  else if (pattern == 1) disp_dotted_a(x1, y1, x2, y2, colour);
  else disp_dotted_b(x1, y1, x2, y2, colour);
}

}  // namespace

// Lines are cut to the screen before they are walked: over many random
// segments running off the screen (some by far), solid and dotted, with and
// without a clip rectangle, every frame is pixel for pixel the one the
// whole walk gives.
TEST_F(Display, LinesCutToTheScreenSetThePixelsOfTheWholeWalk) {
  open("vga");
  std::mt19937 rng(12345);
  auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  struct Reach { int lo_x, hi_x, lo_y, hi_y, batches; };
  const Reach reaches[] = {{-40, 680, -40, 520, 60},                  // ends near the edges
                           {-3000, 3600, -3000, 3500, 60},            // far off on any side
                           {-20000000, 20000000, -20000000, 20000000, 1}};  // huge
  for (bool clipped : {false, true}) {
    disp.clip = clipped;
    for (const Reach& r : reaches) {
      for (int b = 0; b < r.batches; ++b) {
        pc::set_video_mode(18);
        if (clipped) disp_clip_rect(uniform(-50, 300), uniform(-50, 250), uniform(300, 700), uniform(250, 530));
        std::vector<std::uint8_t> want(pc::video.fb.size(), 0);
        for (int i = 0; i < 12; ++i) {
          // one end on the screen and one anywhere, or both anywhere
          int x1 = uniform(r.lo_x, r.hi_x), y1 = uniform(r.lo_y, r.hi_y);
          if (i % 3 == 0) x1 = uniform(0, 639), y1 = uniform(0, 479);
          int x2 = uniform(r.lo_x, r.hi_x), y2 = uniform(r.lo_y, r.hi_y);
          if (i % 4 == 1) y2 = y1;  // level
          if (i % 4 == 2) x2 = x1;  // upright
          const int colour = 1 + i, pattern = i % 3;
          draw_pattern(x1, y1, x2, y2, colour, pattern);
          walk_every_step(want, x1, y1, x2, y2, static_cast<std::uint8_t>(colour), pattern);
          if (pc::video.fb != want) {
            ADD_FAILURE() << "line " << x1 << "," << y1 << " to " << x2 << "," << y2 << " pattern " << pattern
                          << (clipped ? " clipped" : "");
            return;
          }
        }
      }
    }
  }
}

// Ends at the limits of int: the steps on the screen are those of the walk.
TEST_F(Display, LinesBetweenTheEndsOfIntCrossTheScreenAsTheWalkDoes) {
  open("vga");
  disp.clip = false;
  pc::set_video_mode(18);
  disp_line(INT_MIN, 100, INT_MAX, 100, 7);  // level: the whole row
  EXPECT_EQ(ink(), 640);
  for (int x = 0; x < 640; ++x) ASSERT_EQ(pc::get_pixel(x, 100), 7) << x;
  pc::set_video_mode(18);
  disp_line(INT_MAX, INT_MAX, INT_MIN, INT_MIN, 5);  // the diagonal through the origin
  EXPECT_EQ(ink(), 480);
  for (int k = 0; k < 480; ++k) ASSERT_EQ(pc::get_pixel(k, k), 5) << k;
  pc::set_video_mode(18);
  disp_dotted_b(-1, INT_MIN + 1, -1, INT_MAX, 5);  // one column left of the screen
  disp_dotted_b(INT_MIN, INT_MIN, INT_MIN, INT_MAX, 5);
  EXPECT_EQ(ink(), 0);
}

TEST_F(Display, BoxCoversRowsYMinusHToYAndColumnsXToXPlusW) {
  open("vga");
  disp_box(10, 20, 3, 2, 9);
  EXPECT_EQ(ink(), 4 * 3);
  EXPECT_EQ(pc::get_pixel(10, 18), 9);
  EXPECT_EQ(pc::get_pixel(13, 20), 9);
  EXPECT_EQ(pc::get_pixel(14, 20), 0);
  EXPECT_EQ(pc::get_pixel(10, 21), 0);
}

TEST_F(Display, ModeSetColoursPerAdapter) {
  disp_set_mode(6, 0, 0);  // CGA, b = 0: white-grey foreground
  EXPECT_EQ(pc::video.cga_color, 7);
  disp_line(0, 0, 5, 0, 3);  // odd colour sets the bit
  disp_line(0, 1, 5, 1, 2);  // even clears
  EXPECT_EQ(pc::get_pixel(0, 0), 1);
  EXPECT_EQ(pc::get_pixel(0, 1), 0);
  EXPECT_EQ(pc::index_rgb(1), pc::kStdColors[7]);
  disp_set_mode(6, 14, 0);
  EXPECT_EQ(pc::video.cga_color, 14);
  disp_set_mode(16, 0, 1);  // EGA: background into palette entry 0
  EXPECT_EQ(pc::video.palette[0], 1);
  EXPECT_EQ(disp_get_mode(), 16);
}

TEST_F(Display, TextDrawsTheGlyphsAtTheCursorOnlyFromALoadedSlot) {
  open("vga");  // loads the ROM font into slot 0
  EXPECT_EQ(disp_fonts_present(), -1);
  EXPECT_LT(disp_font_load("IBMROM", 0), 0);  // a second load is refused
  EXPECT_LT(disp_font_load("OTHER", 1), 0);
  int w = 0, h = 0;
  EXPECT_EQ(disp_font_metrics(0, w, h), 0);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);
  EXPECT_LT(disp_font_metrics(1, w, h), 0);

  pc::set_video_mode(18);
  disp_text_cursor(100, 50);
  EXPECT_LT(disp_text(1, "A", 0, 7, 0), 0);
  EXPECT_EQ(ink(), 0);
  EXPECT_EQ(disp_text(0, std::string_view("Hb\0x", 4), 0, 7, 0), 0);
  EXPECT_EQ(disp_text(0, "Q", 2, 4, 0), 0);  // after "Hb": at column 116, then down
  auto expect_glyph = [](std::uint8_t code, int left, int base, int colour) {
    const std::uint8_t* g = pc::glyph(code);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c)
        ASSERT_EQ(pc::get_pixel(left + c, base - 6 + r), ((g[r] >> (7 - c)) & 1) ? colour : 0)
            << code << " " << c << "," << r;
  };
  expect_glyph('H', 100, 50, 7);
  expect_glyph('b', 108, 50, 7);
  expect_glyph('Q', 116, 50, 4);
  EXPECT_EQ(disp.tx, 116);
  EXPECT_EQ(disp.ty, 58);
}

TEST_F(Display, CrosshairRestoresTheFramebufferExactly) {
  open("vga");
  // A curve under the cursor and the screen edge clipping one bar.
  disp_line(0, 0, 639, 479, 4);
  disp_line(0, 5, 639, 5, 9);
  auto before = pc::video.fb;
  EXPECT_EQ(disp_cross_define(4, 5, 15), -2);
  EXPECT_EQ(disp_cross_define(33, 5, 15), -1);
  ASSERT_EQ(disp_cross_define(15, 21, 15), 0);
  for (auto [x, y] : {std::pair{10, 10}, std::pair{2, 3}, std::pair{630, 470}, std::pair{700, -20}}) {
    disp_cross_position(x, y);
    disp_cross_draw(1);
    EXPECT_NE(pc::video.fb, before);
    int cx = std::min(std::max(x, disp.cx0), disp.cx1), cy = std::min(std::max(y, disp.cy0), disp.cy1);
    EXPECT_EQ(pc::get_pixel(cx, cy), 15);
    disp_cross_draw(0);
    ASSERT_EQ(pc::video.fb, before) << x << "," << y;
  }
}
