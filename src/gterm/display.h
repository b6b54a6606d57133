// The display devices: the pixel-level operations the terminal draws with,
// realised on the PC layer's framebuffer. Coordinates are pixels, x to the
// right, y downward, row 0 at the top.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "gterm/gterm.h"

// What the display layer keeps between calls.
struct DisplayState {
  int mode = 0;                        // last mode set by this layer, 0 before any
  int idev = 0;                        // device selected by disp_init
  int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;  // pixel clip rectangle (inclusive)
  bool clip = false;                   // clipping to that rectangle is on
  int tx = 0, ty = 0;                  // text cursor: left column, base row of the next cell (descenders one below)
  bool font[8] = {};                   // font slots 0..7: loaded or empty
  // crosshair cursor
  int xw = 0, xh = 0, xcol = 0;        // bar lengths (odd, 1..31) and colour; 0 while undefined
  int xx = 0, xy = 0;                  // centre
  struct Saved { int px, py; std::uint8_t c; };
  std::vector<Saved> under;            // pixels under the drawn bars
  bool xdrawn = false;
};
extern DisplayState disp;

void disp_init(int idev);                    // selects the device's routines
void disp_set_mode(int mode, int b, int k);  // enters the mode and clears the screen
int disp_get_mode();
void disp_clip_rect(int x0, int y0, int x1, int y1);
void disp_clip_on();

void disp_line(int x1, int y1, int x2, int y2, int colour);      // both end pixels set
void disp_dotted_a(int x1, int y1, int x2, int y2, int colour);  // three on, one off
void disp_dotted_b(int x1, int y1, int x2, int y2, int colour);  // one on, two off
void disp_box(int x, int y, int w, int h, int colour);           // rows y-h..y, columns x..x+w

void disp_text_cursor(int x, int y);
// Draws text (up to a NUL) at the text cursor; dir 0 advances right, 2 down.
// Only the glyphs' set pixels are drawn. Negative when the slot is empty.
int disp_text(int slot, std::string_view text, int dir, int colour, int rot);
int disp_font_load(std::string_view name, int slot);  // 0, or negative when refused
int disp_fonts_present();                             // -1 when any slot holds a font, else 0
int disp_font_metrics(int slot, int& w, int& h);      // cell in pixels; negative for an empty slot

// The crosshair cursor and the mouse are public: see gterm.h.

void reset_display_state();
