// The vector terminal: one global state record `gterm`, screen units 0..16383
// on both axes (origin bottom left), a virtual window mapped onto a screen
// window linearly or logarithmically, clipping, moves and draws, dashes,
// points, character size, saved states and the plot file.
//
// Argument convention: integer and float inputs by value, outputs by
// reference, the inputs first and the outputs after them.
#pragma once
#include <cstdint>
#include <string_view>

#include "common/text.h"

struct GtermState {
  float vxmin, vymin, vxmax, vymax;  // virtual window
  float vxvis, vyvis;                // last visible end point of a clipped vector (virtual)
  float vxlast, vylast;              // last point requested by a virtual move/draw
  float xfac, yfac;                  // screen units per virtual unit (per ln unit on a log axis)
  float logkey;                      // 0 none, 1 log x, 2 log y, 3 both
  float xlog0, ylog0;                // ln vxmin, ln vymin on log axes
  std::int16_t itrans;               // 1 linear, 2 logarithmic
  std::int16_t icol, icol2, ibkcol;  // drawing colour, mode colour, background
  std::int16_t idev;                 // display device code (64, 66, 6, 16, 18, 20, 32)
  std::int16_t iclpok;               // 1 while the clip rectangle cache is valid
  std::int16_t ibaud;                // always 0
  std::int16_t ivis;                 // last visibility test: 0 visible, 1 outside
  std::int16_t isxmin, isxmax, isymax;  // screen extent (0, 16383, 16383)
  std::int16_t imode;                // 0 alpha, 1 vector, 2 point, 4 dash
  std::int16_t idash;                // current dash style
  std::int16_t ichw, ichh;           // character cell width and line pitch (screen units)
  std::int16_t icsize;               // character size code (4)
  std::int16_t ixpix, iypix;         // screen units per pixel
  std::int16_t ixcur, iycur;         // beam (screen units)
  std::int16_t ipsmov;               // 1: the plot file needs a move record before the next draw
  std::int16_t itxmin, itymin, itxmax, itymax;  // screen window
  std::int16_t ipson;                // 1 while plot-file output is on
  std::int16_t ipsunit;              // the plot file's number (29), as SEEDKIO gives it
};
extern GtermState gterm;

// A saved terminal state: the record as one plot panel left it (windows,
// transform, colours, dash, character size, beam), so that drawing can go back
// into that panel after others were drawn. Made by SVSTAT, put back by RESTAT.
struct TermState {
  GtermState saved{};
};

// Initialisation and termination
void INITT(int ibaud);
void RSET();
void FINITT(int ix, int iy);
void FINISH(int ix, int iy);

// Page
void ERASE();
void HOME();
void NEWPAG();

// Windows and transforms
void TWINDO(int ixmin, int ixmax, int iymin, int iymax);
void DWINDO(float xmin, float xmax, float ymin, float ymax);
void LINTRN();
void LOGTRN(int ikey);
void RESCAL();
void WINCOT(float x, float y, int& ix, int& iy);
void REVCOT(int ix, int iy, float& x, float& y);

// Clipping
void PCLIPT(float x, float y);
void CLIPT(const float p[4], float q[4]);
void V2ST(int idraw, float x, float y, int& ix, int& iy);

// Drawing in screen coordinates
void MOVABS(int ix, int iy);
void DRWABS(int ix, int iy);
void MOVREL(int idx, int idy);
void DRWREL(int idx, int idy);

// Drawing in virtual coordinates
void MOVEA(float x, float y);
void DRAWA(float x, float y);
void PNTA(float x, float y);
void DASHA(float x, float y, int l);
// A curve on from the last point through (x[i], y[i]), i = 0 .. n-1: the
// pixels, plot-file records and terminal state of n DRAWA calls, bit for bit,
// with each point's logarithm taken once on a log axis.
void draw_polyline(const float* x, const float* y, int n);

// Modes and the alpha cursor
void VECMOD();
void ALFMOD();
void ANMODE();
void CARTN();
void LINEF();
void NEWLIN();

// Dashes, points, character size, saved states
void DSHMOD(int l);
void TKDASH(int ix, int iy);
void PNTMOD();
void TKPNT(int ix, int iy);
void CSIZE(int& ichw, int& ichh);
void CHRSIZ(int isize);
TermState SVSTAT();
void RESTAT(const TermState& state);
void RECOVR();

// State queries
void SEELOC(int& ix, int& iy);
void SEETW(int& ixmin, int& ixmax, int& iymin, int& iymax);
void SEEDW(float& xmin, float& xmax, float& ymin, float& ymax);
void SEETR(int& ikey);
void SEESCL(int& ixs, int& iys);
void SEEDKIO(int& ion, int& iunit);
void SEETM(int& ibaud, int& idev, int& icsize, int& ixmax);
void SEESCN(int& ix0, int& ix1, int& iy0, int& iy1);

// Plot file
void DKON();
void DKOFF();

// Text at the beam in the current colour: the pixels, the trace line (where
// the text starts) and, while the plot file is on, its record. Across: the
// beam stays where the text starts. Down: one character per line, the beam
// ends a line below the last. The caller has cut the text to what is drawn.
enum class TextDir { across, down };
void beam_text(std::string_view text, TextDir dir);
// Clears ncells character cells of the screen from the beam along its text
// line to the background (the screen only: the plot file keeps what it has).
void beam_erase(int ncells);

// Colours
void SETCLR(int icol, int ib, int ibk);
void SEECLR(int& icol, int& ib, int& ibk);

// Puts every terminal variable back to its program-start value (tests).
void reset_gterm_state();

// The display device's crosshair cursor and mouse, which the editor and the
// cursor readout drive directly (pixels, x to the right, y downward).
int disp_cross_define(int w, int h, int colour);  // 0, -1 out of range, -2 even
void disp_cross_position(int x, int y);
void disp_cross_draw(int flag);  // 1 save under and draw, 0 put the saved pixels back

int disp_mouse_reset();                                // -1 when a driver is present
void disp_mouse_motion(int& dx, int& dy);              // counts since the last call
void disp_mouse_button(int button, int& count, int& x, int& y);
