// The sampling grid of a record: sample period, highest frequency and bin
// spacing, computed here and nowhere else. Single precision, in this order:
//   dt = iclk · 1e-6 s,  fmax = 0.5 / dt Hz,  df = fmax / (nfft / 2) Hz.
// Screens and files depend on these exact floats (a frequency limit offered
// as df, an axis end at fmax), so every routine takes them from here.
//
// The group-delay curve used to space its bins as 1 / (nfft · dt). For a
// length that is a power of two both forms round 1 / dt once and scale it by
// a power of two, so they give the same float; checked for every clock of
// 1 to 32767 us and every length of 2 to 16384.
#pragma once

struct Grid {
  float dt = 0;    // sample period, s
  float fmax = 0;  // highest frequency of the record (half the sample rate), Hz
  float df = 0;    // bin spacing of an nfft-point transform, Hz
};

// The grid of nfft samples at a clock of iclk us (iclk > 0, nfft >= 2).
Grid grid_from_clock(int iclk, int nfft);
// The same from the sample period: the curve routines are handed dt, not iclk.
Grid grid_from_period(float dt, int nfft);
