// What the FFT's files share (fft.cpp: plans, tables, path choice, FAST and
// FSST; fft_portable.cpp, fft_avx2.cpp, fft_avx512.cpp: the kernels of one
// code path each): the plan of a length, the scalar split and join of one bin
// and the AVX2 tile of the last stage, which the AVX-512 kernels take over
// for the tile pairs they do not group, and each path's entry points. Only
// the FFT's own sources include it; all are built with -ffp-contract=off.
//
// The helpers the kernels' loops call are defined here, inline, so that they
// are compiled into each kernel with that kernel's instruction set, as they
// would be within one file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// The wide path needs SSE2 for the portable one too: the two give the same
// bits only when both round every step to single precision.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// GCC 12's AVX-512 intrinsics pass an undefined vector as the unused source
// of their masked forms, which -W(maybe-)uninitialized reports once inlined.
#if defined(__clang__)
#include <immintrin.h>
#else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#endif
#define FFT_HAVE_WIDE 1
#define FFT_WIDE __attribute__((target("avx2")))
#else
#define FFT_HAVE_WIDE 0
#endif

#if FFT_HAVE_WIDE
#define FFT_W512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))
#endif

// Everything one length needs on one code path, made on first use.
struct FftPlan {
  int N = 0;                       // complex length n/2
  int lg = 0;                      // log2 N
  std::vector<float> tw;           // the stages' twiddles, largest block first
  const float* twx = nullptr;      // AVX-512: tw spread (fft_spread), 64-byte aligned in twx_store
  std::vector<float> twx_store;
  const float* hwx0 = nullptr;     // AVX-512: hw4 spread from k = 0, and from k = 1
  const float* hwx1 = nullptr;
  const float* hws0 = nullptr;     // AVX-512: the same spread for the split (fft_spread, Split)
  const float* hws1 = nullptr;
  std::vector<float> hwx0_store, hwx1_store, hws0_store, hws1_store;
  int tw_at[20] = {};              // wide: offset in tw of the stage of block length 2^i
  std::vector<std::uint32_t> rev;  // tile pairs, or (N < 16) bit-reversal swaps (i, j), i < j
  std::vector<std::uint32_t> rev2; // AVX-512 (N >= 64): tiles m, m + 4 with rm, rm + N/8, as (m, rm)
  std::vector<std::uint32_t> rev1; // AVX-512: the tile pairs rev2 leaves
  std::vector<float> half;         // cos, sin of 2 pi k/n, k = 0..N/2
  std::vector<float> hw;           // portable: split twiddles W^k, k = 1, 3, ..., in pairs
  std::vector<float> hw4;          // wide: the same, k = 0..N/2+7, each once (c, s)
};

// One bin of the forward split: Z_k = (ur, ui), Z_N-k = (vr, vi) and
// W^k = c - i s give X_k in x[0..1] and X_N-k in x[2..3].
static inline void fft_split_bin(float ur, float ui, float vr, float vi, float c, float s, float x[4]) {
  // E = (Z_k + conj Z_N-k)/2, O = (Z_k - conj Z_N-k)/(2i)
  float er = 0.5f * (ur + vr), ei = 0.5f * (ui - vi);
  float or_ = 0.5f * (ui + vi), oi = -0.5f * (ur - vr);
  // W^k O with W^k = c - i s
  float tr = c * or_ + s * oi, ti = c * oi - s * or_;
  x[0] = er + tr;
  x[1] = ei + ti;
  // X_N-k = conj(E - W^k O), as W^(N-k) = -conj(W^k)
  x[2] = er - tr;
  x[3] = ti - ei;
}

// One bin of the inverse join: X_k = (ur, ui), X_N-k = (vr, vi) and
// W^-k = c + i s give Z_k in z[0..1] and Z_N-k in z[2..3], scaled by sc.
static inline void fft_join_bin(float ur, float ui, float vr, float vi, float c, float s, float sc, float z[4]) {
  float er = ur + vr, ei = ui - vi;  // X_k + conj X_N-k
  float dr = ur - vr, di = ui + vi;  // X_k - conj X_N-k
  // i W^-k D with W^-k = c + i s: i (c dr - s di) - (s dr + c di)
  float tr = -(s * dr + c * di), ti = c * dr - s * di;
  z[0] = (er + tr) * sc;
  z[1] = (ei + ti) * sc;
  // Z_N-k = conj(E - T)
  z[2] = (er - tr) * sc;
  z[3] = (ti - ei) * sc;
}

// Z_0 gives X_0 and X_N (n = 2N), once the split has filled the other bins.
static inline void fft_ends_from_z0(float* b, int n) {
  float z0r = b[0], z0i = b[1];
  b[0] = z0r + z0i;
  b[1] = 0.0f;
  b[n] = z0r - z0i;
  b[n + 1] = 0.0f;
}

#if FFT_HAVE_WIDE
// ---------------------------------------------------------------------------
// AVX2 helpers the AVX-512 kernels share (fft_avx2.cpp has the rest).

// (re, im) -> (im, re) in every value
FFT_WIDE static inline __m256 fft_w_swap(__m256 x) { return _mm256_permute_ps(x, _MM_SHUFFLE(2, 3, 0, 1)); }
// x times -i, or (Inv) times +i
template <bool Inv>
FFT_WIDE static inline __m256 fft_w_mul_mi(__m256 x) {
  const __m256 odd = _mm256_castsi256_ps(_mm256_set_epi32(INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0));
  const __m256 even = _mm256_castsi256_ps(_mm256_set_epi32(0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN));
  return _mm256_xor_ps(fft_w_swap(x), Inv ? even : odd);
}

// The last radix-2^2 stage (blocks of 4, no twiddles) of one 4 x 4 tile and
// its bit reversal. Index (a, m, b), a and b of two bits, goes to
// (rev b, rev m, rev a): row a of the tile (four values b = 0..3, at a << hi
// | m) becomes column rev a of row rev b of the partner tile. The rows are
// transposed in the order a = 0, 2, 1, 3, so lane q of every result vector
// is column q already; the butterflies then work across the vectors.
// Rows a = 0..3 come as q0..q3.
template <bool Inv>
FFT_WIDE static inline void fft_w_tile_rows(__m256 q0, __m256 q1, __m256 q2, __m256 q3, __m256 out[4]) {
  __m256d r0 = _mm256_castps_pd(q0), r2 = _mm256_castps_pd(q1);
  __m256d r1 = _mm256_castps_pd(q2), r3 = _mm256_castps_pd(q3);
  __m256d t0 = _mm256_unpacklo_pd(r0, r1), t1 = _mm256_unpackhi_pd(r0, r1);
  __m256d t2 = _mm256_unpacklo_pd(r2, r3), t3 = _mm256_unpackhi_pd(r2, r3);
  __m256 x0 = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x20));  // b = 0
  __m256 x1 = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x20));  // b = 1
  __m256 x2 = _mm256_castpd_ps(_mm256_permute2f128_pd(t0, t2, 0x31));  // b = 2
  __m256 x3 = _mm256_castpd_ps(_mm256_permute2f128_pd(t1, t3, 0x31));  // b = 3
  __m256 a = _mm256_add_ps(x0, x2), b = _mm256_add_ps(x1, x3);
  __m256 c = _mm256_sub_ps(x0, x2), d = fft_w_mul_mi<Inv>(_mm256_sub_ps(x1, x3));
  // the block's outputs in place b = 0, 1, 2, 3 go to rows rev b = 0, 2, 1, 3
  out[0] = _mm256_add_ps(a, b);
  out[1] = _mm256_add_ps(c, d);
  out[2] = _mm256_sub_ps(a, b);
  out[3] = _mm256_sub_ps(c, d);
}

// Row a of the tile at m (< 2^hi) is at z + 2 m + a rs, rs = 2^(hi+1) floats.
template <bool Inv>
FFT_WIDE static inline void fft_w_tile(const float* z, std::uint32_t m, int hi, __m256 out[4]) {
  const float* q = z + 2 * std::size_t(m);
  const std::size_t rs = std::size_t(2) << hi;
  fft_w_tile_rows<Inv>(_mm256_loadu_ps(q), _mm256_loadu_ps(q + rs), _mm256_loadu_ps(q + 2 * rs),
                       _mm256_loadu_ps(q + 3 * rs), out);
}

// Row a of the tile at m back at z + 2 m + a rs (fft_w_tile), from v[a].
FFT_WIDE static inline void fft_w_put(float* z, std::uint32_t m, int hi, const __m256 v[4]) {
  float* q = z + 2 * std::size_t(m);
  const std::size_t rs = std::size_t(2) << hi;
  for (std::size_t a = 0; a < 4; ++a) _mm256_storeu_ps(q + a * rs, v[a]);
}
#endif  // FFT_HAVE_WIDE

// ---------------------------------------------------------------------------
// Each path's FAST and FSST for a plan of its own (fft_plan_for with wide
// false for the portable path, true for the others): b as in fft.h, n = 2 p.N,
// sc = 1/n. fft.cpp chooses among them.

// fft_portable.cpp: every length.
void fft_fast_portable(float* b, const FftPlan& p);
void fft_fsst_portable(float* b, const FftPlan& p, float sc);

#if FFT_HAVE_WIDE
// fft_avx2.cpp: N >= 16 (n >= 32).
void fft_fast_avx2(float* b, const FftPlan& p);
void fft_fsst_avx2(float* b, const FftPlan& p, float sc);

// fft_avx512.cpp: N >= 32 (n >= 64); n = 64, 128 and 256 by the kernels in
// registers, n = 512 by its passes with the lengths fixed, which FAST and
// FSST also call straight once they hold the plan.
void fft_fast_avx512(float* b, const FftPlan& p);
void fft_fsst_avx512(float* b, const FftPlan& p, float sc);
template <int N>
FFT_W512 void fft_z_fast_regs(float* b, const FftPlan& p);
template <int N>
FFT_W512 void fft_z_fsst_regs(float* b, const FftPlan& p, float sc);
FFT_W512 void fft_z_fast512(float* b, const FftPlan& p);
FFT_W512 void fft_z_fsst512(float* b, const FftPlan& p);
#endif
