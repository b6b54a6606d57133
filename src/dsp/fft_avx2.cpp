// The AVX2 code path of FAST / FSST (fft.cpp has the method and the tables),
// chosen at run time where the processor has AVX2 and n >= 32: __m256 holds
// four complex values. Every value is computed by the same single-precision
// operations in the same order as on the portable path (no fused
// multiply-add, and the file is built without contraction), so both paths
// give the same bits. The stages below kBlock values run block by block while
// the block is in the first-level cache; at n = 64 the stages and the split
// or join quads run on values held in registers.
#include <cstdint>

#include "dsp/fft_internal.h"

#if FFT_HAVE_WIDE

// Stages of blocks up to kBlock complex values (16 KB) run block by block.
constexpr int kBlock = 2048;

FFT_WIDE static inline __m256 fft_w_conj(__m256 x) {
  const __m256 odd = _mm256_castsi256_ps(_mm256_set_epi32(INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0));
  return _mm256_xor_ps(x, odd);
}
// x times w, or (Inv) times conj w, with the four w held as (c, s) at t:
// (xr c - xi s, xi c + xr s), or (xr c + xi s, xi c - xr s), the products
// rounded apart as in fft_cmul.
template <bool Inv>
FFT_WIDE static inline __m256 fft_w_cmul(__m256 x, const float* t) {
  __m256 u = _mm256_mul_ps(fft_w_swap(x), _mm256_movehdup_ps(_mm256_loadu_ps(t)));
  __m256 v = _mm256_mul_ps(x, _mm256_moveldup_ps(_mm256_loadu_ps(t)));
  if (Inv) return _mm256_add_ps(v, fft_w_conj(u));
  return _mm256_addsub_ps(v, u);
}
// values (0, 1, 2, 3) -> (3, 2, 1, 0)
FFT_WIDE static inline __m256 fft_w_reverse(__m256 x) {
  return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(x), _MM_SHUFFLE(0, 1, 2, 3)));
}

// Radix-2 stage over all N values: z_j + z_j+N/2, (z_j - z_j+N/2) W_N^j.
template <bool Inv>
FFT_WIDE static void fft_w_r2(float* z, int N, const float* w) {
  const int h = N / 2;
  for (int j = 0; j < h; j += 4, w += 8) {
    __m256 a = _mm256_loadu_ps(z + 2 * j), b = _mm256_loadu_ps(z + 2 * (j + h));
    _mm256_storeu_ps(z + 2 * j, _mm256_add_ps(a, b));
    _mm256_storeu_ps(z + 2 * (j + h), fft_w_cmul<Inv>(_mm256_sub_ps(a, b), w));
  }
}

// Radix-2^2 stage on the blocks of length L >= 16 in z[0..len): outputs to
// 0, L/4, L/2, 3L/4 with twiddles 1, W_L^2j, W_L^j, W_L^3j.
template <bool Inv>
FFT_WIDE static void fft_w_r4(float* z, int len, int L, const float* w) {
  const int s = L / 4;
  for (int base = 0; base < len; base += L) {
    const float* wj = w;
    float* p0 = z + 2 * base;
    float* p1 = p0 + 2 * s;
    float* p2 = p1 + 2 * s;
    float* p3 = p2 + 2 * s;
    for (int j = 0; j < s; j += 4, wj += 8) {
      __m256 x0 = _mm256_loadu_ps(p0 + 2 * j), x1 = _mm256_loadu_ps(p1 + 2 * j);
      __m256 x2 = _mm256_loadu_ps(p2 + 2 * j), x3 = _mm256_loadu_ps(p3 + 2 * j);
      __m256 a = _mm256_add_ps(x0, x2), b = _mm256_add_ps(x1, x3);
      __m256 c = _mm256_sub_ps(x0, x2), d = fft_w_mul_mi<Inv>(_mm256_sub_ps(x1, x3));
      _mm256_storeu_ps(p0 + 2 * j, _mm256_add_ps(a, b));
      _mm256_storeu_ps(p1 + 2 * j, fft_w_cmul<Inv>(_mm256_sub_ps(a, b), wj + 2 * s));
      _mm256_storeu_ps(p2 + 2 * j, fft_w_cmul<Inv>(_mm256_add_ps(c, d), wj));
      _mm256_storeu_ps(p3 + 2 * j, fft_w_cmul<Inv>(_mm256_sub_ps(c, d), wj + 4 * s));
    }
  }
}

// N = 32 (n = 64): the same three stages as fft_cfft8 (radix 2, radix 2^2 on
// blocks of 16, the last stage with the bit reversal), value for value, but
// on the eight vectors held in registers; at this length the round trips
// through memory between the stages would cost as much as the arithmetic.
template <bool Inv>
FFT_WIDE static inline void fft_w_cfft32_regs(__m256 v[8], const FftPlan& p) {
  const float* w = p.tw.data() + p.tw_at[5];
#pragma GCC unroll 4
  for (int j = 0; j < 4; ++j) {  // fft_w_r2: z_j and z_j+16, four values a vector
    __m256 a = v[j], b = v[j + 4];
    v[j] = _mm256_add_ps(a, b);
    v[j + 4] = fft_w_cmul<Inv>(_mm256_sub_ps(a, b), w + 8 * j);
  }
  const float* wj = p.tw.data() + p.tw_at[4];
#pragma GCC unroll 2
  for (int q = 0; q < 8; q += 4) {  // fft_w_r4 on the blocks 0..15, 16..31
    __m256 x0 = v[q], x1 = v[q + 1], x2 = v[q + 2], x3 = v[q + 3];
    __m256 a = _mm256_add_ps(x0, x2), b = _mm256_add_ps(x1, x3);
    __m256 c = _mm256_sub_ps(x0, x2), d = fft_w_mul_mi<Inv>(_mm256_sub_ps(x1, x3));
    v[q] = _mm256_add_ps(a, b);
    v[q + 1] = fft_w_cmul<Inv>(_mm256_sub_ps(a, b), wj + 8);
    v[q + 2] = fft_w_cmul<Inv>(_mm256_add_ps(c, d), wj);
    v[q + 3] = fft_w_cmul<Inv>(_mm256_sub_ps(c, d), wj + 16);
  }
  // Two tiles, each its own partner: rows at values m + 8a, m = 0, 4.
#pragma GCC unroll 2
  for (int t = 0; t < 2; ++t) {
    __m256 u[4];
    fft_w_tile_rows<Inv>(v[t], v[t + 2], v[t + 4], v[t + 6], u);
#pragma GCC unroll 4
    for (int a = 0; a < 4; ++a) v[t + 2 * a] = u[a];
  }
}

template <bool Inv>
FFT_WIDE static void fft_w_tiles(float* z, const FftPlan& p);

// Complex FFT of the N >= 16 values z, in place, natural order (as fft_cfft4).
template <bool Inv>
FFT_WIDE static void fft_cfft8(float* z, const FftPlan& p) {
  const int N = p.N;
  int L = N, lgL = p.lg;
  if (lgL % 2 == 1) {
    fft_w_r2<Inv>(z, N, p.tw.data() + p.tw_at[lgL]);
    L /= 2;
    --lgL;
  }
  for (; L > kBlock && L >= 16; L /= 4, lgL -= 2) fft_w_r4<Inv>(z, N, L, p.tw.data() + p.tw_at[lgL]);
  // The smaller stages one block at a time, while it stays in cache.
  for (int base = 0; base < N && L >= 16; base += L)
    for (int l = L, lgl = lgL; l >= 16; l /= 4, lgl -= 2)
      fft_w_r4<Inv>(z + 2 * base, L, l, p.tw.data() + p.tw_at[lgl]);
  fft_w_tiles<Inv>(z, p);
}

// Last stage and bit reversal, tile pair by tile pair.
template <bool Inv>
FFT_WIDE static void fft_w_tiles(float* z, const FftPlan& p) {
  const int hi = p.lg - 2;
  const std::uint32_t* r = p.rev.data();
  const std::size_t nr = p.rev.size();
  for (std::size_t k = 0; k < nr; k += 2) {
    __m256 u[4], v[4];
    fft_w_tile<Inv>(z, r[k], hi, u);
    if (r[k] == r[k + 1]) {
      fft_w_put(z, r[k], hi, u);
    } else {
      fft_w_tile<Inv>(z, r[k + 1], hi, v);
      fft_w_put(z, r[k + 1], hi, u);
      fft_w_put(z, r[k], hi, v);
    }
  }
}

// One split quad (as fft_split4): U = Z_k..k+3 and V = Z_N-k-3..N-k give
// X_k..k+3 as Uo and X_N-k-3..N-k as Vo, or stored at u and v.
FFT_WIDE static inline void fft_w_split_vals(__m256 U, __m256 V, const float* hw, __m256& Uo, __m256& Vo) {
  const __m256 half = _mm256_set1_ps(0.5f);
  __m256 Vc = fft_w_conj(fft_w_reverse(V));
  __m256 E = _mm256_mul_ps(half, _mm256_add_ps(U, Vc));
  __m256 T = fft_w_cmul<false>(fft_w_mul_mi<false>(_mm256_mul_ps(half, _mm256_sub_ps(U, Vc))), hw);
  Uo = _mm256_add_ps(E, T);
  Vo = fft_w_reverse(fft_w_conj(_mm256_sub_ps(E, T)));
}
FFT_WIDE static inline void fft_w_split_quad(__m256 U, __m256 V, const float* hw, float* u, float* v) {
  __m256 Uo, Vo;
  fft_w_split_vals(U, V, hw, Uo, Vo);
  _mm256_storeu_ps(v, Vo);
  _mm256_storeu_ps(u, Uo);
}

// Split quads (k..k+3) with (N-k..N-k-3) from the odd bin k on, the last
// one k = N/2-3..N/2 (its two halves meet at X_N/2, stored last from E + T);
// returns the first bin left.
FFT_WIDE static int fft_split8(float* b, const FftPlan& p, int k) {
  const int N = p.N;
  const float* hw = p.hw4.data() + 2 * k;
  for (; k + 3 <= N / 2; k += 4, hw += 8)
    fft_w_split_quad(_mm256_loadu_ps(b + 2 * k), _mm256_loadu_ps(b + 2 * (N - k - 3)), hw, b + 2 * k,
                     b + 2 * (N - k - 3));
  return k;
}

// (a1, a2, a3, b0) of the values a0..a3, b0..b3
FFT_WIDE static inline __m256 fft_w_from1(__m256 a, __m256 b) {
  __m256d ad = _mm256_castps_pd(a);
  __m256d t = _mm256_permute2f128_pd(ad, _mm256_castps_pd(b), 0x21);
  return _mm256_castpd_ps(_mm256_shuffle_pd(ad, t, 0x5));
}

// Inverse join of one quad (as fft_join4): U = X_k..k+3, V = X_N-k-3..N-k
// give Z_k..k+3 = (E + T) sc as Uo and Z_N-k-3..N-k as Vo, with
// E = U + Vc, T = i W^-k (U - Vc).
FFT_WIDE static inline void fft_w_join_quad(__m256 U, __m256 V, const float* hw, __m256 vs, __m256& Uo,
                                            __m256& Vo) {
  __m256 Vc = fft_w_conj(fft_w_reverse(V));
  __m256 E = _mm256_add_ps(U, Vc);
  __m256 T = fft_w_mul_mi<true>(fft_w_cmul<true>(_mm256_sub_ps(U, Vc), hw));
  Uo = _mm256_mul_ps(_mm256_add_ps(E, T), vs);
  Vo = _mm256_mul_ps(fft_w_reverse(fft_w_conj(_mm256_sub_ps(E, T))), vs);
}

FFT_WIDE static int fft_join8(float* b, const FftPlan& p, int k, float sc) {
  const int N = p.N;
  const float* hw = p.hw4.data() + 2 * k;
  const __m256 vs = _mm256_set1_ps(sc);
  for (; k + 3 <= N / 2; k += 4, hw += 8) {
    float* u = b + 2 * k;
    float* v = b + 2 * (N - k - 3);
    __m256 Uo, Vo;
    fft_w_join_quad(_mm256_loadu_ps(u), _mm256_loadu_ps(v), hw, vs, Uo, Vo);
    _mm256_storeu_ps(v, Vo);
    _mm256_storeu_ps(u, Uo);
  }
  return k;
}

// (a3, b0, b1, b2) of the values a0..a3, b0..b3
FFT_WIDE static inline __m256 fft_w_from3(__m256 a, __m256 b) {
  __m256d bd = _mm256_castps_pd(b);
  __m256d t = _mm256_permute2f128_pd(_mm256_castps_pd(a), bd, 0x21);
  return _mm256_castpd_ps(_mm256_shuffle_pd(t, bd, 0x5));
}

// n = 64 on values held in registers, as fft_z_fast_regs at full width:
// the transform, the split on quads of bins from multiples of 4 (k = 4i..4i+3
// with 28-4i..32-4i, Z_32 = Z_0), X_16 alone, X_0 and X_32 from Z_0; each
// vector stored once.
FFT_WIDE static void fft_w_fast64(float* b, const FftPlan& p) {
  __m256 v[8];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) v[i] = _mm256_loadu_ps(b + 8 * i);
  fft_w_cfft32_regs<false>(v, p);
  const __m128 z0 = _mm256_castps256_ps128(v[0]), zh = _mm256_castps256_ps128(v[4]);
  const float* hw = p.hw4.data();
  __m256 U[4], M[5];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) fft_w_split_vals(v[i], fft_w_from1(v[7 - i], v[(8 - i) % 8]), hw + 8 * i, U[i], M[i]);
  M[4] = M[0];  // its last value lands on X_16, stored apart
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) _mm256_storeu_ps(b + 8 * i, U[i]);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) _mm256_storeu_ps(b + 8 * (7 - i), fft_w_from3(M[i + 1], M[i]));
  float x[4];
  const float zr = _mm_cvtss_f32(zh), zi = _mm_cvtss_f32(_mm_movehdup_ps(zh));
  fft_split_bin(zr, zi, zr, zi, p.half[32], p.half[33], x);
  b[32] = x[0];
  b[33] = x[1];
  const float z0r = _mm_cvtss_f32(z0), z0i = _mm_cvtss_f32(_mm_movehdup_ps(z0));
  b[0] = z0r + z0i;
  b[1] = 0.0f;
  b[64] = z0r - z0i;
  b[65] = 0.0f;
}

// The pair (zr, zi) in every value of a vector.
FFT_WIDE static inline __m256 fft_w_spread(float zr, float zi) {
  return _mm256_castpd_ps(_mm256_broadcastsd_pd(_mm_castps_pd(_mm_setr_ps(zr, zi, 0.0f, 0.0f))));
}

// FSST for n = 64 on values held in registers: the join on the quads of
// fft_w_fast64 (the mirrored quads loaded where they lie: X_32 is b[64],
// b[65], and the lane of k = 0 is dropped), Z_16 alone, Z_0 from X_0 and
// X_32, then the transform.
FFT_WIDE static void fft_w_fsst64(float* b, const FftPlan& p, float sc) {
  const float* hw = p.hw4.data();
  const __m256 vs = _mm256_set1_ps(sc);
  const float x0 = b[0], xn = b[64], xhr = b[32], xhi = b[33];
  __m256 x[8], v[8], M[5];
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) x[i] = _mm256_loadu_ps(b + 8 * i);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) fft_w_join_quad(x[i], _mm256_loadu_ps(b + 2 * (29 - 4 * i)), hw + 8 * i, vs, v[i], M[i]);
  float z[4];
  fft_join_bin(xhr, xhi, xhr, xhi, p.half[32], p.half[33], sc, z);
  M[4] = fft_w_spread(z[0], z[1]);
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) v[7 - i] = fft_w_from3(M[i + 1], M[i]);
  v[0] = _mm256_blend_ps(v[0], fft_w_spread((x0 + xn) * sc, (x0 - xn) * sc), 0x3);
  fft_w_cfft32_regs<true>(v, p);
#pragma GCC unroll 8
  for (int i = 0; i < 8; ++i) _mm256_storeu_ps(b + 8 * i, v[i]);
}

// The split and join quads reach X_N/2, and n = 64 runs in registers.
void fft_fast_avx2(float* b, const FftPlan& p) {
  if (p.N == 32) {
    fft_w_fast64(b, p);
    return;
  }
  fft_cfft8<false>(b, p);
  fft_split8(b, p, 1);
  fft_ends_from_z0(b, 2 * p.N);
}

void fft_fsst_avx2(float* b, const FftPlan& p, float sc) {
  if (p.N == 32) {
    fft_w_fsst64(b, p, sc);
    return;
  }
  const float x0 = b[0], xn = b[2 * p.N];
  fft_join8(b, p, 1, sc);  // up to Z_N/2
  b[0] = (x0 + xn) * sc;
  b[1] = (x0 - xn) * sc;
  fft_cfft8<true>(b, p);
}

#endif  // FFT_HAVE_WIDE
