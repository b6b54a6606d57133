// Plot frames: grids, ticks, the numbers at the axis ends, axis titles, and
// the frequency-response frame. Everything works in the terminal's current
// screen window (SEETW) and virtual window (SEEDW); positions are screen units.
// Every drawing routine leaves the beam where it found it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Grid and frame with the y numbers and title on the left (GRIDL) or on the
// right (GRIDR). igrd: 0 ticks only, 1 lines, 2 dotted lines, 3 lines at the
// mantissas 1, 2, 5 of a log axis, 4 the same dotted; clamped to 0..4.
void GRIDL(int nx, int ny, int igrd, std::string_view xlab, std::string_view ylab);
void GRIDR(int nx, int ny, int igrd, std::string_view xlab, std::string_view ylab);

// Lines (or ticks) and the frame. nx: vertical lines, ny: horizontal lines;
// 0 none, n >= 1 n equal intervals, n <= -1 automatic; a log axis gets decade
// ticks for any n != 0.
void GRID(int nx, int ny, int igt);

// Decade ticks and lines of a log x (y) axis. itic > 0: ticks of length itic
// at the lower (left) edge and the grid lines; itic < 0: ticks only, at the
// upper (right) edge.
void LTCKX(int igt, int itic);
void LTCKY(int igt, int itic);

// Tick step dt (1, 2 or 5 times a power of ten, 5 to 20 steps over the range)
// and the first tick t0 above the smaller of a and b.
void NUM_TICS(float a, float b, float& t0, float& dt);

// End values and titles of both axes (y on the left / on the right).
void GRLBL(std::string_view xlab, std::string_view ylab);
void GRLBR(std::string_view xlab, std::string_view ylab);

// The number v at (ix, iy): ijust -1 ends at ix, 0 centred on ix, 1 starts at ix.
void LBAX(float v, int ix, int iy, int ijust);

// Tidies a fixed-point number text in s (len characters): trailing zeros go,
// one decimal stays, leading blanks go, at most 6 characters, NUL ended.
// n: the length of the result.
void SGOBBEL(char* s, int len, int& n);

// Length of s without trailing blanks, cut before its first NUL.
void LENSTR(int& n, std::string_view s);
int LENSTR(std::string_view s);

// r = smallest integer strictly above x (CEIL of 2.0 is 3.0);
// r = largest integer strictly below x (FLOOR of 0.0 is -1.0).
void CEIL(float& r, float x);
void FLOOR(float& r, float x);

// The beam position (screen units).
void ALPHCUR(int& ix, int& iy);

// ---- the computations behind the drawing routines ----

// The text LBAX writes for v: F8.3 tidied by SGOBBEL for 0 and
// 0.001 <= |v| < 1000, otherwise 1PE8.1 without blanks.
std::string lbtext(float v);

// Positions of the lines GRID draws across a linear axis running from a to b
// (the virtual window as SEEDW gives it) for the control n.
std::vector<float> grdpos(int n, float a, float b);

// The decade ticks of a log axis between lo and hi (lo < hi, lo > 0) in the
// order they are drawn; line: grid type igt draws a grid line there too.
struct Ltick {
  float v;
  bool line;
};
std::vector<Ltick> ltcks(int igt, float lo, float hi);
