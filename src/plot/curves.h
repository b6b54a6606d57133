// Curves into the plot frame the caller has set up (virtual window, log key,
// colour). Clipping, log axes and the plot file are the terminal's business.
//
// Spectra are packed as FAST leaves them: for an FFT length n, z[2(k-1)] and
// z[2(k-1)+1] are the real and imaginary part of bin k = 1 .. n/2+1, bin k at
// (k-1)·df hertz, df = 1/(n·dt). Time signals hold y(1..n), sample k at (k-1)·dt.
// The four curve routines leave the beam where it was, in alpha mode.
#pragma once
#include <vector>

void PLTFAST(const float* z, int n, float dt);  // |Z(k)| + 1e-35 against frequency
void PLTPAST(const float* z, int n, float dt);  // unwrapped phase, units of pi
void PLTGAST(const float* z, int n, float dt);  // group delay, ms
void PLTTIME(const float* y, int n, float dt);  // y(k) against time, s

// Connects the previous point to (x, y) as l says (< 1 move, 1 dot, > 1 the
// dash style of LINE(l)) and draws symbol k around it (0: a single dot;
// 1..10 triangle, square, 3-, 4-spoke star, octagon, and the same turned,
// eight-spoke star for 10, repeating every 10). The beam ends at (x, y).
void LABLPT(float x, float y, int k, int l);

// ---- the computations behind the drawing routines ----

// |re + i im| as std::hypot gives it, bit for bit: what PLTFAST draws for a bin.
float fastmag(float re, float im);

// Bins i1..i2 that PLTFAST draws for the visible x range xmin..xmax;
// i1 > i2 when none is visible.
void fastbins(int n, float dt, float xmin, float xmax, int& i1, int& i2);

// Phase step d brought into the smallest step modulo 2 pi.
float phstep(float d);

// The unwrapped phase in units of pi of bins 1..kmax (PLTPAST) for a window
// ending at xmax; kmax never exceeds the Nyquist bin.
std::vector<float> pastph(const float* z, int n, float dt, float xmax);

// The group delay in ms of bins 1..kmax (PLTGAST) for a window ending at xmax;
// kmax never exceeds the Nyquist bin.
std::vector<float> gastdl(const float* z, int n, float dt, float xmax);

// Samples i1..i2 that PLTTIME draws for the window xmin..xmax; i1 > i2: none.
void timebins(int n, float dt, float xmin, float xmax, int& i1, int& i2);

// The vertices of symbol k of size h centred on (ix, iy): the first is moved
// to, the others drawn to.
struct Vtx {
  int ix, iy;
};
std::vector<Vtx> lablsym(int k, int ix, int iy, int h);
