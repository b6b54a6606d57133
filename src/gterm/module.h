// The terminal's state besides `gterm`: clip rectangle cache, plot-file name
// and stream, the display mode found at program start.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/text.h"
#include "gterm/gterm.h"

struct GtermModule {
  float cxmin = 0, cymin = 0, cxmax = 0, cymax = 0;  // clip rectangle (ln units on a log axis)
  std::string psname;                                // plot-file name, whole as ESI_PS gives it
  std::FILE* psfile = nullptr;                       // the plot file while open
  std::int16_t ivmode0 = 2;                          // display mode before the first INITT
  bool first = true;                                 // no INITT has run yet
};
extern GtermModule gtmod;

// Screen units to framebuffer pixels of the current display (row 0 at the top).
inline int pix_x(int ix) { return gterm.ixpix > 0 ? ix / gterm.ixpix : 0; }
inline int pix_y(int iy) { return gterm.iypix > 0 ? (16383 - iy) / gterm.iypix : 0; }

// A value truncated toward zero that may lie far outside the screen (saturates instead of overflowing).
inline int rescal_int(float v) {
  if (!(v > -2.0e9f)) return v != v ? 0 : -2000000000;
  if (v > 2.0e9f) return 2000000000;
  return static_cast<int>(v);
}

// One screen coordinate of WINCOT: d the offset from the window's low end in
// virtual units (ln units on a log axis), fac its scale, it0 the screen
// window's low end. Rounds to nearest by truncation after adding a half, so
// it never decreases as d grows (for fac > 0; never increases for fac < 0).
inline int wincot_axis(float d, float fac, int it0) { return rescal_int(d * fac + 0.5f) + it0; }

// Clip units of a coordinate on a log axis: ln |v|, at least ln 1e-35.
float clipt_ln(float v);
// Which axes CLIPT clips in ln units, with the clip rectangle (cxmin ..)
// brought up to date for the window.
void clipt_axes(bool& lx, bool& ly);

// The solid draw from the beam to (ix, iy) that DRAWA and DRWABS end in:
// nothing for a zero-length vector, else the line, the pending move record,
// the draw record, the new beam.
void movabs_draw_to(int ix, int iy);

// The plot-file records. Callers test ipson first; a file closed by FINITT
// is opened again for appending by the next record.
void ps_line(const char* text);
void ps_move(int ix, int iy);
void ps_draw(int ix, int iy);
void ps_point(int ix, int iy);
void ps_dash_style(int l);
void ps_point_style();
void ps_text(std::string_view text, const char* op);  // "(text) op", escaped
void ps_close();                                    // flush and close the plot file
bool ps_open();                                     // the plot file is open
std::string ps_dash_list(int l, int ixpix);         // "[...] linetype"
