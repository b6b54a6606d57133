#include "gterm/display.h"

#include <algorithm>
#include <cstdlib>

#include "pc/font.h"
#include "pc/mouse.h"
#include "pc/video.h"

DisplayState disp;

namespace {

// Two-colour adapters keep one bit per pixel: an odd colour sets it.
std::uint8_t disp_index(int colour) {
  return static_cast<std::uint8_t>(pc::video.colours == 16 ? (colour & 15) : (colour & 1));
}

bool disp_inside(int px, int py) {
  if (disp.clip && (px < disp.cx0 || px > disp.cx1 || py < disp.cy0 || py > disp.cy1)) return false;
  return px >= 0 && py >= 0 && px < pc::video.width && py < pc::video.height;
}

void disp_pixel(int px, int py, int colour) {
  if (disp_inside(px, py)) pc::put_pixel(px, py, disp_index(colour));
}

// Bresenham along the major axis; pattern(step) says whether step k
// (0 for the first pixel) is set.
template <class Pattern>
void disp_bresenham(int x1, int y1, int x2, int y2, int colour, Pattern on) {
  int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  int x = x1, y = y1;
  if (on(0)) disp_pixel(x, y, colour);
  if (dx >= dy) {
    int err = 2 * dy - dx;
    for (int k = 1; k <= dx; ++k) {
      x += sx;
      if (err > 0) { y += sy; err -= 2 * dx; }
      err += 2 * dy;
      if (on(k)) disp_pixel(x, y, colour);
    }
  } else {
    int err = 2 * dx - dy;
    for (int k = 1; k <= dy; ++k) {
      y += sy;
      if (err > 0) { x += sx; err -= 2 * dy; }
      err += 2 * dx;
      if (on(k)) disp_pixel(x, y, colour);
    }
  }
}

}  // namespace

void disp_init(int idev) { disp.idev = idev; }

void disp_set_mode(int mode, int b, int k) {
  pc::set_video_mode(mode);
  if (mode == pc::kModeCga) {
    int fg = b == 0 ? 7 : b;
    pc::set_cga_color(fg);
    pc::set_palette(1, fg);
  } else if (mode >= 13 && mode <= 19) {
    pc::set_palette(0, k);
  } else if (mode >= 30 && mode <= 32) {
    // The program draws on the Techmar in colour 1 only (SETCLR): like the
    // other single-colour displays it shows that colour white, not dark blue.
    pc::set_palette(0, k);
    pc::set_palette(1, 15);
  }
  disp.mode = mode;
  disp.under.clear();
  disp.xdrawn = false;
}

int disp_get_mode() { return disp.mode != 0 ? disp.mode : pc::video_mode(); }

void disp_clip_rect(int x0, int y0, int x1, int y1) {
  disp.cx0 = x0; disp.cy0 = y0; disp.cx1 = x1; disp.cy1 = y1;
}

void disp_clip_on() { disp.clip = true; }

void disp_line(int x1, int y1, int x2, int y2, int colour) {
  disp_bresenham(x1, y1, x2, y2, colour, [](int) { return true; });
}

void disp_dotted_a(int x1, int y1, int x2, int y2, int colour) {
  disp_bresenham(x1, y1, x2, y2, colour, [](int k) { return k == 0 || k % 4 != 0; });
}

void disp_dotted_b(int x1, int y1, int x2, int y2, int colour) {
  disp_bresenham(x1, y1, x2, y2, colour, [](int k) { return k == 0 || k % 3 == 0; });
}

void disp_box(int x, int y, int w, int h, int colour) {
  for (int py = y - h; py <= y; ++py)
    for (int px = x; px <= x + w; ++px) disp_pixel(px, py, colour);
}

void disp_text_cursor(int x, int y) { disp.tx = x; disp.ty = y; }

int disp_text(int slot, std::string_view text, int dir, int colour, int /*rot*/) {
  if (slot < 0 || slot > 7) return -1;
  if (!disp.font[slot]) return -2;
  for (char ch : text) {
    if (ch == '\0') break;
    const std::uint8_t* g = pc::glyph(static_cast<std::uint8_t>(ch));
    // The glyphs' base row (the one above the descender row) lies on the
    // cursor row, the descender row just below it: the cell is then exactly
    // what the background box of a replaced text covers on every display.
    int top = disp.ty - (pc::kFontH - 2);
    for (int r = 0; r < pc::kFontH; ++r)
      for (int c = 0; c < pc::kFontW; ++c)
        if ((g[r] >> (7 - c)) & 1) disp_pixel(disp.tx + c, top + r, colour);
    if (dir == 2)
      disp.ty += pc::kFontH;
    else
      disp.tx += pc::kFontW;
  }
  return 0;
}

int disp_font_load(std::string_view name, int slot) {
  if (slot < 0 || slot > 7) return -1;
  if (disp.font[slot]) return -3;  // a slot is loaded once
  std::string_view n = name.substr(0, name.find('\0'));
  if (n != "IBMROM") return -2;    // the ROM character set is the only font
  disp.font[slot] = true;
  return 0;
}

int disp_fonts_present() {
  for (bool f : disp.font)
    if (f) return -1;
  return 0;
}

int disp_font_metrics(int slot, int& w, int& h) {
  if (slot < 0 || slot > 7) return -1;
  if (!disp.font[slot]) return -2;
  w = pc::kFontW;
  h = pc::kFontH;
  return 0;
}

int disp_cross_define(int w, int h, int colour) {
  if (w < 1 || w > 31 || h < 1 || h > 31) return -1;
  if (w % 2 == 0 || h % 2 == 0) return -2;
  disp.xw = w; disp.xh = h; disp.xcol = colour;
  return 0;
}

void disp_cross_position(int x, int y) { disp.xx = x; disp.xy = y; }

void disp_cross_draw(int flag) {
  if (flag == 1) {
    if (disp.xw == 0 || disp.xdrawn) return;
    int x = disp.xx, y = disp.xy;
    if (disp.clip) {
      x = std::max(disp.cx0, std::min(disp.cx1, x));
      y = std::max(disp.cy0, std::min(disp.cy1, y));
    }
    disp.under.clear();
    for (int px = x - disp.xw / 2; px <= x + disp.xw / 2; ++px)
      if (disp_inside(px, y)) disp.under.push_back({px, y, pc::get_pixel(px, y)});
    for (int py = y - disp.xh / 2; py <= y + disp.xh / 2; ++py)
      if (py != y && disp_inside(x, py)) disp.under.push_back({x, py, pc::get_pixel(x, py)});
    for (const auto& s : disp.under) pc::put_pixel(s.px, s.py, disp_index(disp.xcol));
    disp.xdrawn = true;
  } else if (flag == 0) {
    if (!disp.xdrawn) return;
    for (const auto& s : disp.under) pc::put_pixel(s.px, s.py, s.c);
    disp.under.clear();
    disp.xdrawn = false;
  }
}

int disp_mouse_reset() { return pc::mouse_reset(); }
void disp_mouse_motion(int& dx, int& dy) { pc::mouse_motion(dx, dy); }
void disp_mouse_button(int button, int& count, int& x, int& y) { pc::mouse_button(button, count, x, y); }

void reset_display_state() { disp = DisplayState{}; }
