#include "gterm/display.h"

#include <algorithm>
#include <cstdint>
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

// Steps k (0 for the first pixel) of a walk of `major` steps along the major
// axis and `minor` along the other: after k steps the minor coordinate has
// moved minor_after(k) times, the least m with 2 major m >= 2 minor k - major
// (the walk below moves it when its error term is above zero).
// Walks between any two int points run up to 2^32 steps, so the products
// are formed in 128 bits.
struct WalkSteps {
  std::int64_t major, minor;
  std::int64_t minor_after(std::int64_t k) const {
    __int128 num = __int128{2} * minor * k - major;
    if (num <= 0) return 0;
    return static_cast<std::int64_t>((num + 2 * major - 1) / (2 * major));
  }
  // The first step after which the minor coordinate has moved m times (minor > 0).
  std::int64_t first_with(std::int64_t m) const {
    if (m <= 0) return 0;
    return static_cast<std::int64_t>((__int128{2} * major * (m - 1) + major) / (2 * minor) + 1);
  }
};

// The steps k of a walk from a along the major axis (direction s) and from b
// along the minor one (direction t) whose pixels lie in lo..hi on the major
// axis and in blo..bhi on the minor: one run of steps, since both coordinates
// move one way. False when there is none.
bool walk_visible(std::int64_t a, int s, std::int64_t b, int t, const WalkSteps& w, std::int64_t lo,
                  std::int64_t hi, std::int64_t blo, std::int64_t bhi, std::int64_t& k0, std::int64_t& k1) {
  k0 = 0;
  k1 = w.major;
  // major coordinate a + s k within lo..hi
  if (s > 0) { k0 = std::max(k0, lo - a); k1 = std::min(k1, hi - a); }
  else { k0 = std::max(k0, a - hi); k1 = std::min(k1, a - lo); }
  // minor coordinate b + t m within blo..bhi: m within mlo..mhi
  std::int64_t mlo = t > 0 ? blo - b : b - bhi, mhi = t > 0 ? bhi - b : b - blo;
  if (mhi < 0) return false;
  if (w.minor == 0) {
    if (mlo > 0) return false;
  } else {
    k0 = std::max(k0, w.first_with(mlo));
    k1 = std::min(k1, w.first_with(mhi + 1) - 1);
  }
  return k0 <= k1;
}

// Bresenham along the major axis; pattern(step) says whether step k
// (0 for the first pixel) is set. Only the steps whose pixels fall on the
// screen (and inside the clip rectangle when it is on) are walked, from the
// state the whole walk would have reached there, so a line running far off
// the screen costs no more than its visible part and sets the same pixels.
template <class Pattern>
void disp_bresenham(int x1, int y1, int x2, int y2, int colour, Pattern on) {
  const std::int64_t dx = std::abs(std::int64_t{x2} - x1), dy = std::abs(std::int64_t{y2} - y1);
  const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
  std::int64_t xlo = 0, ylo = 0, xhi = pc::video.width - 1, yhi = pc::video.height - 1;
  if (disp.clip) {
    xlo = std::max<std::int64_t>(xlo, disp.cx0); xhi = std::min<std::int64_t>(xhi, disp.cx1);
    ylo = std::max<std::int64_t>(ylo, disp.cy0); yhi = std::min<std::int64_t>(yhi, disp.cy1);
  }
  if (xlo > xhi || ylo > yhi) return;
  const bool xmajor = dx >= dy;
  const WalkSteps w{xmajor ? dx : dy, xmajor ? dy : dx};
  std::int64_t k0 = 0, k1 = w.major;
  // A line with both ends inside is walked whole (the usual piece of a curve);
  // otherwise only its visible steps are.
  const bool whole = xlo <= std::min(x1, x2) && std::max(x1, x2) <= xhi && ylo <= std::min(y1, y2) &&
                     std::max(y1, y2) <= yhi;
  bool any = whole || (xmajor ? walk_visible(x1, sx, y1, sy, w, xlo, xhi, ylo, yhi, k0, k1)
                              : walk_visible(y1, sy, x1, sx, w, ylo, yhi, xlo, xhi, k0, k1));
  if (!any) return;
  const std::int64_t m0 = w.minor_after(k0);
  int x = static_cast<int>(x1 + sx * (xmajor ? k0 : m0));
  int y = static_cast<int>(y1 + sy * (xmajor ? m0 : k0));
  // the error term before step k0 + 1
  std::int64_t err = static_cast<std::int64_t>(__int128{2} * w.minor * (k0 + 1) - w.major - __int128{2} * w.major * m0);
  if (on(k0)) disp_pixel(x, y, colour);
  if (xmajor) {
    for (std::int64_t k = k0 + 1; k <= k1; ++k) {
      x += sx;
      if (err > 0) { y += sy; err -= 2 * dx; }
      err += 2 * dy;
      if (on(k)) disp_pixel(x, y, colour);
    }
  } else {
    for (std::int64_t k = k0 + 1; k <= k1; ++k) {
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
  disp_bresenham(x1, y1, x2, y2, colour, [](std::int64_t) { return true; });
}

void disp_dotted_a(int x1, int y1, int x2, int y2, int colour) {
  disp_bresenham(x1, y1, x2, y2, colour, [](std::int64_t k) { return k == 0 || k % 4 != 0; });
}

void disp_dotted_b(int x1, int y1, int x2, int y2, int colour) {
  disp_bresenham(x1, y1, x2, y2, colour, [](std::int64_t k) { return k == 0 || k % 3 == 0; });
}

// The pixels of disp_pixel over the box, row by row over the part that is
// inside the screen and the clip rectangle.
void disp_box(int x, int y, int w, int h, int colour) {
  long x0 = x, x1 = static_cast<long>(x) + w, y0 = static_cast<long>(y) - h, y1 = y;
  x0 = std::max(x0, 0L); y0 = std::max(y0, 0L);
  x1 = std::min(x1, static_cast<long>(pc::video.width) - 1); y1 = std::min(y1, static_cast<long>(pc::video.height) - 1);
  if (disp.clip) {
    x0 = std::max(x0, static_cast<long>(disp.cx0)); x1 = std::min(x1, static_cast<long>(disp.cx1));
    y0 = std::max(y0, static_cast<long>(disp.cy0)); y1 = std::min(y1, static_cast<long>(disp.cy1));
  }
  if (x0 > x1 || y0 > y1) return;
  const std::uint8_t c = disp_index(colour);
  for (long py = y0; py <= y1; ++py) {
    std::uint8_t* row = pc::video.fb.data() + static_cast<std::size_t>(py) * pc::video.width;
    std::fill(row + x0, row + x1 + 1, c);
  }
  pc::video.dirty = true;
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
