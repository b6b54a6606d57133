// In-place real-data FFT pair, single precision, n a power of two 2..2^20
// (1048576).
//
// FAST(b, n): b holds n samples in b[0..n-1] and has room for n + 2 values.
// Afterwards b is the packed spectrum X_k = sum_j x_j e^(-2 pi i jk/n),
// k = 0..n/2, unscaled: b[0] = X_0, b[1] = 0, b[2k], b[2k+1] = Re, Im of X_k,
// b[n] = X_(n/2) (Nyquist), b[n+1] = 0.
//
// FSST(b, n): the inverse, with all 1/n scaling: b[0..n-1] become the real
// sequence; b[1] and b[n+1] are taken as zero; b[n] and b[n+1] are left as
// they were.
//
// Any other n ends the program (" n is not a power of two for fast" / "... fsst").
#pragma once

void FAST(float* b, int n);
void FSST(float* b, int n);

// Code path: the AVX2 kernels run where the processor has them (n >= 32),
// the portable ones (SSE2 or plain C++) elsewhere; both give the same bits.
// fft_portable(true) makes every call take the portable path, so both can be
// checked on one machine; returns the previous setting.
bool fft_portable(bool on);
