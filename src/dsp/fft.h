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

// Code path: the AVX-512 kernels run where the processor has them, else the
// AVX2 ones (from n = 32 on), the portable ones (SSE2 or plain C++)
// elsewhere; all give the same bits.
// fft_portable(true) makes every call take the portable path, so the paths
// can be checked on one machine; returns the previous setting.
bool fft_portable(bool on);

// The paths by name, for tests and benchmarks: fft_use_path(p) makes every
// call take p (FftPath::best: the best the processor has, the default) and
// returns the previous choice. A path the processor lacks is refused
// (false from fft_has_path, fft_use_path leaves the choice as it was and
// returns it). Lengths a path has no kernels for take the next path down:
// AVX-512 below n = 64 runs the AVX2 kernels, AVX2 below n = 32 the
// portable ones.
enum class FftPath { best, portable, avx2, avx512 };
bool fft_has_path(FftPath p);
FftPath fft_use_path(FftPath p);
