// The AVX-512 code path of FAST / FSST (fft.cpp has the method and the
// tables), chosen at run time where the processor has AVX-512 (F, DQ, VL,
// BW) and n >= 64: __m512 holds eight complex values, and each value goes
// through the same operations in the same order as on the other paths. The
// odd radix-2 stage runs together with the first radix-4 stage (radix 8),
// and the radix-4 stages two at a time on sixteen vectors held in registers
// (radix 16), so the array is read and written half as often. The stage of
// blocks of 16 (quarters of four values) runs on two blocks at once, and the
// last stage with the bit reversal on two tiles, one in each half of the
// vectors. n = 64, 128 and 256 run wholly in registers, n = 512 by the
// staged passes with its lengths fixed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dsp/fft_internal.h"

#if FFT_HAVE_WIDE

// The stages of blocks up to this many complex values (32 KB) run
// block by block.
constexpr int kBlock512 = 4096;

FFT_W512 static inline __m512 fft_z_swap(__m512 x) { return _mm512_permute_ps(x, _MM_SHUFFLE(2, 3, 0, 1)); }
FFT_W512 static inline __m512 fft_z_odd() { return _mm512_castsi512_ps(_mm512_set1_epi64(INT64_MIN)); }
FFT_W512 static inline __m512 fft_z_even() { return _mm512_castsi512_ps(_mm512_set1_epi64(0x80000000ll)); }
FFT_W512 static inline __m512 fft_z_conj(__m512 x) { return _mm512_xor_ps(x, fft_z_odd()); }
// x times w, or (Inv) times conj w, eight w held as (c, s) at t (the
// compact table): x (c, c) -+ swap(x) (s, s), the difference and the sum
// lane by lane taken as a multiply-add-subtract of the first product by 1,
// so that each rounds once, as fft_w_cmul's (x (c, c) + swap(x) (-s, s)
// rounds alike), and no sign flip is needed.
template <bool Inv>
FFT_W512 static inline __m512 fft_z_cmul(__m512 x, const float* t) {
  const __m512 one = _mm512_set1_ps(1.0f), w = _mm512_loadu_ps(t);
  const __m512 v = _mm512_mul_ps(x, _mm512_moveldup_ps(w)), u = _mm512_mul_ps(fft_z_swap(x), _mm512_movehdup_ps(w));
  return Inv ? _mm512_fmsubadd_ps(v, one, u) : _mm512_fmaddsub_ps(v, one, u);
}
// values (0..7) -> (7..0)
FFT_W512 static inline __m512 fft_z_reverse(__m512 x) {
  const __m512i r = _mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0);
  return _mm512_castpd_ps(_mm512_permutexvar_pd(r, _mm512_castps_pd(x)));
}

// The three twiddles W^j, W^2j, W^3j of a radix-2^2 butterfly as (c, c) and
// (-s, s): then x w = x c + swap(x) (-s, s), and x conj w = x c - swap(x)
// (-s, s), no product to sign at the use ((-a) b rounds as -(a b), and
// v - p as v + (-p), so the bits are fft_z_cmul's).
struct ZTw3 {
  __m512 c1, s1, c2, s2, c3, s3;
};
FFT_W512 static inline __m512 fft_z_signed_s(__m512 w) { return _mm512_xor_ps(_mm512_movehdup_ps(w), fft_z_even()); }
FFT_W512 static inline ZTw3 fft_z_tw3(__m512 w1, __m512 w2, __m512 w3) {
  return {_mm512_moveldup_ps(w1), fft_z_signed_s(w1), _mm512_moveldup_ps(w2),
          fft_z_signed_s(w2), _mm512_moveldup_ps(w3), fft_z_signed_s(w3)};
}
// The same from the spread table (FftPlan::twx): eight twiddles as (c, c)
// at t, (-s, s) at t + 16.
FFT_W512 static inline ZTw3 fft_z_tw3x(const float* t1, const float* t2, const float* t3) {
  return {_mm512_loadu_ps(t1), _mm512_loadu_ps(t1 + 16), _mm512_loadu_ps(t2),
          _mm512_loadu_ps(t2 + 16), _mm512_loadu_ps(t3), _mm512_loadu_ps(t3 + 16)};
}
// x w, or (Inv) x conj w, for w given as (c, c) and (-s, s).
template <bool Inv>
FFT_W512 static inline __m512 fft_z_cmul_cs(__m512 x, __m512 c, __m512 s) {
  __m512 u = _mm512_mul_ps(fft_z_swap(x), s);
  __m512 v = _mm512_mul_ps(x, c);
  return Inv ? _mm512_sub_ps(v, u) : _mm512_add_ps(v, u);
}
// x times eight twiddles from the spread table at t, or (Inv) their conjugates.
template <bool Inv>
FFT_W512 static inline __m512 fft_z_cmulx(__m512 x, const float* t) {
  return fft_z_cmul_cs<Inv>(x, _mm512_loadu_ps(t), _mm512_loadu_ps(t + 16));
}

// c + d and c - d for d = -i D, or (Inv) +i D, without forming d: with
// e = swap(D) they are (c0 + e0, c1 - e1) and (c0 - e0, c1 + e1) value by
// value, taken as multiply-add-subtracts of c by 1 (c 1 is exact and each
// result rounded once: the bits of the additions), which run beside the
// additions rather than on their units.
template <bool Inv>
FFT_W512 static inline void fft_z_pm_mi(__m512 c, __m512 D, __m512& cpd, __m512& cmd) {
  const __m512 one = _mm512_set1_ps(1.0f);
  const __m512 e = fft_z_swap(D);
  const __m512 p = _mm512_fmsubadd_ps(c, one, e), m = _mm512_fmaddsub_ps(c, one, e);
  cpd = Inv ? m : p;
  cmd = Inv ? p : m;
}

// One radix-2^2 butterfly of fft_w_r4 on x0..x3.
template <bool Inv>
FFT_W512 static inline void fft_z_bfly4(__m512& x0, __m512& x1, __m512& x2, __m512& x3, const ZTw3& t) {
  __m512 a = _mm512_add_ps(x0, x2), b = _mm512_add_ps(x1, x3);
  __m512 cpd, cmd;
  fft_z_pm_mi<Inv>(_mm512_sub_ps(x0, x2), _mm512_sub_ps(x1, x3), cpd, cmd);
  x0 = _mm512_add_ps(a, b);
  x1 = fft_z_cmul_cs<Inv>(_mm512_sub_ps(a, b), t.c2, t.s2);
  x2 = fft_z_cmul_cs<Inv>(cpd, t.c1, t.s1);
  x3 = fft_z_cmul_cs<Inv>(cmd, t.c3, t.s3);
}

// fft_z_bfly4 with its twiddles compact at t1, t2, t3 (eight (c, s) each).
template <bool Inv>
FFT_W512 static inline void fft_z_bfly4c(__m512& x0, __m512& x1, __m512& x2, __m512& x3, const float* t1,
                                         const float* t2, const float* t3) {
  __m512 a = _mm512_add_ps(x0, x2), b = _mm512_add_ps(x1, x3);
  __m512 cpd, cmd;
  fft_z_pm_mi<Inv>(_mm512_sub_ps(x0, x2), _mm512_sub_ps(x1, x3), cpd, cmd);
  x0 = _mm512_add_ps(a, b);
  x1 = fft_z_cmul<Inv>(_mm512_sub_ps(a, b), t2);
  x2 = fft_z_cmul<Inv>(cpd, t1);
  x3 = fft_z_cmul<Inv>(cmd, t3);
}

// Two radix-2^2 stages, blocks of L >= 128 and of L/4, in one pass over
// z[0..len): the sixteen values j + r L/16 + k L/4 (r, k = 0..3) of a block
// are closed under both. The first stage takes them four at a time along k
// (twiddles of position j + r L/16, table wa), the second along r within
// quarter k (position j, table wb); wb spread (fft_spread), wa spread too or
// (Compact) the compact table: at L = 4096 the spread wa alone is as large
// as the first-level cache, and reading half as many bytes pays for the
// shuffles that spread them (fft_z_cmul).
template <bool Inv, bool Compact = false>
FFT_W512 static void fft_z_r16(float* z, int len, int L, const float* wa, const float* wb) {
  const int s = L / 4, s2 = L / 16;
  for (int base = 0; base < len; base += L) {
    for (int j = 0; j < s2; j += 8) {
      // value j + r s2 + k s at q[k] + r d (d = 2 s2 floats): few address
      // registers, so that the sixteen vectors keep theirs
      float* q[4];
      for (int k = 0; k < 4; ++k) q[k] = z + 2 * (base + j + k * s);
      const std::ptrdiff_t d = 2 * s2;
      __m512 v[16];  // v[4 r + k]
#pragma GCC unroll 4
      for (int r = 0; r < 4; ++r) {
        const int jj = j + r * s2;
        __m512 x0 = _mm512_loadu_ps(q[0] + r * d), x1 = _mm512_loadu_ps(q[1] + r * d);
        __m512 x2 = _mm512_loadu_ps(q[2] + r * d), x3 = _mm512_loadu_ps(q[3] + r * d);
        if (Compact)
          fft_z_bfly4c<Inv>(x0, x1, x2, x3, wa + 2 * jj, wa + 2 * s + 2 * jj, wa + 4 * s + 2 * jj);
        else
          fft_z_bfly4<Inv>(x0, x1, x2, x3, fft_z_tw3x(wa + 4 * jj, wa + 4 * s + 4 * jj, wa + 8 * s + 4 * jj));
        v[4 * r] = x0;
        v[4 * r + 1] = x1;
        v[4 * r + 2] = x2;
        v[4 * r + 3] = x3;
      }
      const ZTw3 tb = fft_z_tw3x(wb + 4 * j, wb + 4 * s2 + 4 * j, wb + 8 * s2 + 4 * j);
#pragma GCC unroll 4
      for (int k = 0; k < 4; ++k) {
        fft_z_bfly4<Inv>(v[k], v[4 + k], v[8 + k], v[12 + k], tb);
        for (int r = 0; r < 4; ++r) _mm512_storeu_ps(q[k] + r * d, v[4 * r + k]);
      }
    }
  }
}

// The radix-2 stage over all N >= 128 values (table w2) and the radix-2^2
// stage on the two halves (table w4) in one pass: the eight values
// j + k N/8 (k = 0..7) are closed under both. Table w4 spread; w2, read
// once per value and as long as the array is, compact (Spread false: from
// N = 2048 on the spread copy costs more in cache traffic than its
// shuffles) or spread (below, where the shuffles cost more).
template <bool Inv, bool Spread>
FFT_W512 static void fft_z_r8(float* z, int N, const float* w2, const float* w4) {
  const int s = N / 8;
  for (int j = 0; j < s; j += 8) {
    float* q = z + 2 * j;
    __m512 v[8];
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) v[k] = _mm512_loadu_ps(q + 2 * k * s);
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      __m512 a = v[k], b = v[k + 4];
      v[k] = _mm512_add_ps(a, b);
      v[k + 4] = Spread ? fft_z_cmulx<Inv>(_mm512_sub_ps(a, b), w2 + 4 * (j + k * s))
                        : fft_z_cmul<Inv>(_mm512_sub_ps(a, b), w2 + 2 * (j + k * s));
    }
    const ZTw3 t = fft_z_tw3x(w4 + 4 * j, w4 + 4 * s + 4 * j, w4 + 8 * s + 4 * j);
    fft_z_bfly4<Inv>(v[0], v[1], v[2], v[3], t);
    fft_z_bfly4<Inv>(v[4], v[5], v[6], v[7], t);
#pragma GCC unroll 8
    for (int k = 0; k < 8; ++k) _mm512_storeu_ps(q + 2 * k * s, v[k]);
  }
}

// The stage of blocks of 16 has the same twiddles W^j, W^2j, W^3j (j = 0..3)
// in every block: spread once over both halves of a vector, each half
// serving one block.
FFT_W512 static inline ZTw3 fft_z_tw16(const float* w) {
  return fft_z_tw3(_mm512_broadcast_f32x8(_mm256_loadu_ps(w)), _mm512_broadcast_f32x8(_mm256_loadu_ps(w + 8)),
                        _mm512_broadcast_f32x8(_mm256_loadu_ps(w + 16)));
}

// The stage of blocks of 16 on two blocks, values 0..7 and 8..15 of the
// first in A0, B0, of the second in A1, B1 (quarters x0 x1 | x2 x3): the sums
// and differences A +- B hold a b and c (x1 - x3) of both halves at once;
// regrouped so that one vector holds a quarter of both blocks, the rest is
// fft_w_r4's butterfly at full width.
template <bool Inv>
FFT_W512 static inline void fft_z_quarters16(__m512 A0, __m512 B0, __m512 A1, __m512 B1, const ZTw3& t, __m512 o[4]) {
  __m512 P0 = _mm512_add_ps(A0, B0), M0 = _mm512_sub_ps(A0, B0);
  __m512 P1 = _mm512_add_ps(A1, B1), M1 = _mm512_sub_ps(A1, B1);
  const int lo = _MM_SHUFFLE(1, 0, 1, 0), hi = _MM_SHUFFLE(3, 2, 3, 2);
  __m512 a = _mm512_shuffle_f32x4(P0, P1, lo), b = _mm512_shuffle_f32x4(P0, P1, hi);
  __m512 cpd, cmd;
  fft_z_pm_mi<Inv>(_mm512_shuffle_f32x4(M0, M1, lo), _mm512_shuffle_f32x4(M0, M1, hi), cpd, cmd);
  // quarter r of both blocks in o[r], the first block's in the low half
  o[0] = _mm512_add_ps(a, b);
  o[1] = fft_z_cmul_cs<Inv>(_mm512_sub_ps(a, b), t.c2, t.s2);
  o[2] = fft_z_cmul_cs<Inv>(cpd, t.c1, t.s1);
  o[3] = fft_z_cmul_cs<Inv>(cmd, t.c3, t.s3);
}
template <bool Inv>
FFT_W512 static inline void fft_z_pair16(__m512& A0, __m512& B0, __m512& A1, __m512& B1, const ZTw3& t) {
  __m512 o[4];
  fft_z_quarters16<Inv>(A0, B0, A1, B1, t, o);
  const int lo = _MM_SHUFFLE(1, 0, 1, 0), hi = _MM_SHUFFLE(3, 2, 3, 2);
  // the first block is o0 o1 | o2 o3 in the low halves, the second in the high
  A0 = _mm512_shuffle_f32x4(o[0], o[1], lo);
  B0 = _mm512_shuffle_f32x4(o[2], o[3], lo);
  A1 = _mm512_shuffle_f32x4(o[0], o[1], hi);
  B1 = _mm512_shuffle_f32x4(o[2], o[3], hi);
}

// The stage of blocks of 16 on z[0..len), len a multiple of 32 (table w).
template <bool Inv>
FFT_W512 static void fft_z_r4_16(float* z, int len, const float* w) {
  const ZTw3 t = fft_z_tw16(w);
  for (int base = 0; base < len; base += 32) {
    float* q = z + 2 * base;
    __m512 A0 = _mm512_loadu_ps(q), B0 = _mm512_loadu_ps(q + 16);
    __m512 A1 = _mm512_loadu_ps(q + 32), B1 = _mm512_loadu_ps(q + 48);
    fft_z_pair16<Inv>(A0, B0, A1, B1, t);
    _mm512_storeu_ps(q, A0);
    _mm512_storeu_ps(q + 16, B0);
    _mm512_storeu_ps(q + 32, A1);
    _mm512_storeu_ps(q + 48, B1);
  }
}

// The stages of blocks of 64 (table w64, spread) and of 16 (table w16) on
// each block of 64 in z[0..len), its eight vectors held in registers.
template <bool Inv>
FFT_W512 static inline void fft_z_block64(__m512 v[8], const float* w64, const ZTw3& t) {
  // quarter k of the block in v[2k], v[2k + 1]
  fft_z_bfly4<Inv>(v[0], v[2], v[4], v[6], fft_z_tw3x(w64, w64 + 64, w64 + 128));       // j = 0..7
  fft_z_bfly4<Inv>(v[1], v[3], v[5], v[7], fft_z_tw3x(w64 + 32, w64 + 96, w64 + 160));  // j = 8..15
  fft_z_pair16<Inv>(v[0], v[1], v[2], v[3], t);
  fft_z_pair16<Inv>(v[4], v[5], v[6], v[7], t);
}
template <bool Inv>
FFT_W512 static void fft_z_r4_64_16(float* z, int len, const float* w64, const float* w16) {
  const ZTw3 t = fft_z_tw16(w16);
  for (int base = 0; base < len; base += 64) {
    float* q = z + 2 * base;
    __m512 v[8];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) v[i] = _mm512_loadu_ps(q + 16 * i);
    fft_z_block64<Inv>(v, w64, t);
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) _mm512_storeu_ps(q + 16 * i, v[i]);
  }
}

// The stages of blocks L (a power of four) down to 16 on z[0..len), len a
// multiple of L and of 64.
template <bool Inv>
FFT_W512 static void fft_z_stages(float* z, int len, int L, int lgL, const FftPlan& p) {
  const float* tw = p.tw.data();
  const float* twx = p.twx;
  if (L == kBlock512) {
    fft_z_r16<Inv, true>(z, len, L, tw + p.tw_at[lgL], twx + 2 * p.tw_at[lgL - 2]);
    L /= 16;
    lgL -= 4;
  }
  for (; L >= 128; L /= 16, lgL -= 4) fft_z_r16<Inv>(z, len, L, twx + 2 * p.tw_at[lgL], twx + 2 * p.tw_at[lgL - 2]);
  if (L == 64) fft_z_r4_64_16<Inv>(z, len, twx + 2 * p.tw_at[6], tw + p.tw_at[4]);
  if (L == 16) fft_z_r4_16<Inv>(z, len, tw + p.tw_at[4]);
}

// The butterflies of the last stage on a tile's columns: x_b holds value b
// of the rows 0, 2, 1, 3 (of two tiles, one in each half); out[q] is then
// row q of the result (fft_w_tile_rows).
template <bool Inv>
FFT_W512 static inline void fft_z_tile_cols(__m512 x0, __m512 x1, __m512 x2, __m512 x3, __m512 out[4]) {
  __m512 a = _mm512_add_ps(x0, x2), b = _mm512_add_ps(x1, x3);
  out[0] = _mm512_add_ps(a, b);
  fft_z_pm_mi<Inv>(_mm512_sub_ps(x0, x2), _mm512_sub_ps(x1, x3), out[1], out[3]);
  out[2] = _mm512_sub_ps(a, b);
}

// fft_w_tile_rows on two tiles at once, one in each half of the vectors.
template <bool Inv>
FFT_W512 static inline void fft_z_tile_rows(__m512 q0, __m512 q1, __m512 q2, __m512 q3, __m512 out[4]) {
  __m512d r0 = _mm512_castps_pd(q0), r2 = _mm512_castps_pd(q1);
  __m512d r1 = _mm512_castps_pd(q2), r3 = _mm512_castps_pd(q3);
  __m512d t0 = _mm512_unpacklo_pd(r0, r1), t1 = _mm512_unpackhi_pd(r0, r1);
  __m512d t2 = _mm512_unpacklo_pd(r2, r3), t3 = _mm512_unpackhi_pd(r2, r3);
  const __m512i lo = _mm512_setr_epi64(0, 1, 8, 9, 4, 5, 12, 13), hi = _mm512_setr_epi64(2, 3, 10, 11, 6, 7, 14, 15);
  fft_z_tile_cols<Inv>(_mm512_castpd_ps(_mm512_permutex2var_pd(t0, lo, t2)),   // b = 0
                       _mm512_castpd_ps(_mm512_permutex2var_pd(t1, lo, t3)),   // b = 1
                       _mm512_castpd_ps(_mm512_permutex2var_pd(t0, hi, t2)),   // b = 2
                       _mm512_castpd_ps(_mm512_permutex2var_pd(t1, hi, t3)),   // b = 3
                       out);
}

// fft_z_tile_cols on two tiles, each given as two vectors of two rows:
// tile 0 (the low halves of the columns) in E, F, tile 1 (the high halves)
// in G, H, as rows 0 | 1 and 2 | 3, or (Apart) as rows 0 | 2 and 1 | 3.
// Two levels of permutes: the columns b = 0, 1 and 2, 3 of each tile, then
// of both tiles.
FFT_W512 static inline __m512d fft_z_cols(__m512 a, __m512i c, __m512 b) {
  return _mm512_permutex2var_pd(_mm512_castps_pd(a), c, _mm512_castps_pd(b));
}
template <bool Inv, bool Apart>
FFT_W512 static inline void fft_z_tile_pairs(__m512 E, __m512 F, __m512 G, __m512 H, __m512 out[4]) {
  // value b of the rows 0, 2, 1, 3 of a tile, for b = 0, 1 (c01) and 2, 3 (c23)
  const __m512i c01 = Apart ? _mm512_setr_epi64(0, 4, 8, 12, 1, 5, 9, 13) : _mm512_setr_epi64(0, 8, 4, 12, 1, 9, 5, 13);
  const __m512i c23 = Apart ? _mm512_setr_epi64(2, 6, 10, 14, 3, 7, 11, 15) : _mm512_setr_epi64(2, 10, 6, 14, 3, 11, 7, 15);
  __m512d y01 = fft_z_cols(E, c01, F), y23 = fft_z_cols(E, c23, F);
  __m512d z01 = fft_z_cols(G, c01, H), z23 = fft_z_cols(G, c23, H);
  const int lo = _MM_SHUFFLE(1, 0, 1, 0), hi = _MM_SHUFFLE(3, 2, 3, 2);
  fft_z_tile_cols<Inv>(_mm512_castpd_ps(_mm512_shuffle_f64x2(y01, z01, lo)),
                       _mm512_castpd_ps(_mm512_shuffle_f64x2(y01, z01, hi)),
                       _mm512_castpd_ps(_mm512_shuffle_f64x2(y23, z23, lo)),
                       _mm512_castpd_ps(_mm512_shuffle_f64x2(y23, z23, hi)), out);
}

FFT_W512 static inline __m512 fft_z_load2(const float* lo, const float* hi) {
  return _mm512_insertf32x8(_mm512_castps256_ps512(_mm256_loadu_ps(lo)), _mm256_loadu_ps(hi), 1);
}

// Last stage and bit reversal (as fft_w_tiles), two tile pairs at a time
// (rev2): tiles t, t + 1, whose rows are side by side in memory, and their
// partners, whose rows are N/8 values apart. The rest one pair at a time
// (rev1), as fft_w_tiles.
template <bool Inv>
FFT_W512 static void fft_z_tiles(float* z, const FftPlan& p) {
  const int hi = p.lg - 2;
  const std::uint32_t far = static_cast<std::uint32_t>(p.N / 8);
  // row a of the tile at m (< 2^hi) at z + 2 m + a rs
  const std::size_t rs = std::size_t(2) << hi;
  const std::uint32_t* r = p.rev2.data();
  for (std::size_t k = 0; k < p.rev2.size(); k += 2) {
    // tiles m, m + 4 and their partners rm, rm + far (a tile its own
    // partner is then written twice, with the same values)
    float* qm = z + 2 * std::size_t(r[k]);
    float* qr = z + 2 * std::size_t(r[k + 1]);
    float* qf = qr + 2 * std::size_t(far);
    __m512 u[4], v[4];
    fft_z_tile_rows<Inv>(_mm512_loadu_ps(qm), _mm512_loadu_ps(qm + rs), _mm512_loadu_ps(qm + 2 * rs),
                         _mm512_loadu_ps(qm + 3 * rs), u);
    fft_z_tile_rows<Inv>(fft_z_load2(qr, qf), fft_z_load2(qr + rs, qf + rs), fft_z_load2(qr + 2 * rs, qf + 2 * rs),
                         fft_z_load2(qr + 3 * rs, qf + 3 * rs), v);
    for (std::size_t a = 0; a < 4; ++a) {
      _mm256_storeu_ps(qr + a * rs, _mm512_castps512_ps256(u[a]));
      _mm256_storeu_ps(qf + a * rs, _mm512_extractf32x8_ps(u[a], 1));
    }
    for (std::size_t a = 0; a < 4; ++a) _mm512_storeu_ps(qm + a * rs, v[a]);
  }
  r = p.rev1.data();
  for (std::size_t k = 0; k < p.rev1.size(); k += 2) {
    const std::uint32_t m = r[k], rm = r[k + 1];
    __m256 u[4], v[4];
    fft_w_tile<Inv>(z, m, hi, u);
    if (m == rm) {
      fft_w_put(z, m, hi, u);
    } else {
      fft_w_tile<Inv>(z, rm, hi, v);
      fft_w_put(z, rm, hi, u);
      fft_w_put(z, m, hi, v);
    }
  }
}

// Complex FFT of the N >= 64 values z, in place, natural order (as fft_cfft4).
template <bool Inv>
FFT_W512 static void fft_cfft16(float* z, const FftPlan& p) {
  const int N = p.N;
  int L = N, lgL = p.lg;
  if (lgL % 2 == 1) {
    if (N < 2048)
      fft_z_r8<Inv, true>(z, N, p.twx + 2 * p.tw_at[lgL], p.twx + 2 * p.tw_at[lgL - 1]);
    else
      fft_z_r8<Inv, false>(z, N, p.tw.data() + p.tw_at[lgL], p.twx + 2 * p.tw_at[lgL - 1]);
    L /= 8;
    lgL -= 3;
  }
  for (; L > kBlock512; L /= 16, lgL -= 4)
    fft_z_r16<Inv>(z, N, L, p.twx + 2 * p.tw_at[lgL], p.twx + 2 * p.tw_at[lgL - 2]);
  // The smaller stages one block at a time, while it stays in cache; blocks
  // of at least 2048 values (16 KB), fewer and longer runs of each pass.
  const int len = std::min(N, std::max(L, 2048));
  for (int base = 0; base < N; base += len) fft_z_stages<Inv>(z + 2 * base, len, L, lgL, p);
  fft_z_tiles<Inv>(z, p);
}

// U + conj W and U - conj W, as multiply-add-subtracts of U by 1 (the bits
// of the additions, as in fft_z_pm_mi).
FFT_W512 static inline void fft_z_pm_conj(__m512 U, __m512 W, __m512& sum, __m512& dif) {
  const __m512 one = _mm512_set1_ps(1.0f);
  sum = _mm512_fmsubadd_ps(U, one, W);
  dif = _mm512_fmaddsub_ps(U, one, W);
}

// One split octet (as fft_w_split_quad): U = Z_k..k+7 and V = Z_N-k-7..N-k
// give X_k..k+7 as Uo and X_N-k-7..N-k as Vo, or stored at u and v; hw is
// the split's spread table from k.
FFT_W512 static inline void fft_z_split_vals(__m512 U, __m512 V, const float* hw, __m512& Uo, __m512& Vo) {
  const __m512 half = _mm512_set1_ps(0.5f);
  __m512 UpVc, UmVc;
  fft_z_pm_conj(U, fft_z_reverse(V), UpVc, UmVc);
  __m512 E = _mm512_mul_ps(half, UpVc), D = _mm512_mul_ps(half, UmVc);
  // T = W^k (-i D): with hw as (c, -c), (s, s) that is swap(D) (c, -c) + D (s, s),
  // the products and the sum fft_z_cmulx's on -i D
  __m512 T = _mm512_add_ps(_mm512_mul_ps(fft_z_swap(D), _mm512_loadu_ps(hw)), _mm512_mul_ps(D, _mm512_loadu_ps(hw + 16)));
  Uo = _mm512_add_ps(E, T);
  Vo = fft_z_reverse(fft_z_conj(_mm512_sub_ps(E, T)));
}
FFT_W512 static inline void fft_z_split_oct(__m512 U, __m512 V, const float* hw, float* u, float* v) {
  __m512 Uo, Vo;
  fft_z_split_vals(U, V, hw, Uo, Vo);
  _mm512_storeu_ps(v, Vo);
  _mm512_storeu_ps(u, Uo);
}

// Split octets (k..k+7) with (N-k..N-k-7), k = 1, 9, ..., N/2-7 (as
// fft_split8, the last octet's halves meet at X_N/2); returns the first bin
// left.
FFT_W512 static int fft_split16(float* b, const FftPlan& p) {
  const int N = p.N;
  const float* hw = p.hws1;
  int k = 1;
  for (; k + 7 <= N / 2; k += 8, hw += 32)
    fft_z_split_oct(_mm512_loadu_ps(b + 2 * k), _mm512_loadu_ps(b + 2 * (N - k - 7)), hw, b + 2 * k,
                    b + 2 * (N - k - 7));
  return k;
}

// Inverse join of octets, k = 1, 9, ..., N/2-7; returns the first bin left.
// With P = D conj W^k (fft_z_cmulx's product), T = i P = (-P.im, P.re):
// swap(D) (c, c) + D (-s, s) is (P.im, P.re), the same products and sums,
// and E + T, E - T are then (E.re - P.im, E.im + P.re) and (E.re + P.im,
// E.im - P.re), multiply-add-subtracts of E by 1 (fft_z_pm_conj): one
// shuffle and one sign flip fewer than forming T by a product with -i and
// adding it (fft_w_join_quad's way).
FFT_W512 static int fft_join16(float* b, const FftPlan& p, float sc) {
  const int N = p.N;
  const float* hw = p.hwx1;
  const __m512 vs = _mm512_set1_ps(sc), one = _mm512_set1_ps(1.0f);
  int k = 1;
  for (; k + 7 <= N / 2; k += 8, hw += 32) {
    __m512 E, D;
    fft_z_pm_conj(_mm512_loadu_ps(b + 2 * k), fft_z_reverse(_mm512_loadu_ps(b + 2 * (N - k - 7))), E, D);
    const __m512 Q = _mm512_add_ps(_mm512_mul_ps(fft_z_swap(D), _mm512_loadu_ps(hw)), _mm512_mul_ps(D, _mm512_loadu_ps(hw + 16)));
    const __m512 EpT = _mm512_fmaddsub_ps(E, one, Q), EmT = _mm512_fmsubadd_ps(E, one, Q);
    _mm512_storeu_ps(b + 2 * (N - k - 7), _mm512_mul_ps(fft_z_reverse(fft_z_conj(EmT)), vs));
    _mm512_storeu_ps(b + 2 * k, _mm512_mul_ps(EpT, vs));
  }
  return k;
}

// n = 64 (N = 32) in registers, the four vectors v[i] = z_8i..8i+7: the
// radix-2 stage (v[k] with v[k + 2]), the stage of 16 on both blocks
// (fft_z_quarters16) and the two tiles, each its own partner, from the
// quarters in two levels of permutes (tile 0 in the low halves, tile 1 in
// the high: row a of their result is v[a]).
template <bool Inv>
FFT_W512 static inline void fft_z_regs64(__m512 v[4], const FftPlan& p) {
  const float* tw = p.tw.data();
  const float* w2 = p.twx + 2 * p.tw_at[5];
#pragma GCC unroll 2
  for (int k = 0; k < 2; ++k) {
    __m512 a = v[k], b = v[k + 2];
    v[k] = _mm512_add_ps(a, b);
    v[k + 2] = fft_z_cmulx<Inv>(_mm512_sub_ps(a, b), w2 + 32 * k);
  }
  // quarter r of the blocks 0..15 | 16..31 in o[r]: tile 0 (values 8a..8a+3
  // of row a) has its rows 0 | 2 in o[0] and 1 | 3 in o[2], tile 1 in o[1], o[3]
  __m512 o[4];
  fft_z_quarters16<Inv>(v[0], v[1], v[2], v[3], fft_z_tw16(tw + p.tw_at[4]), o);
  fft_z_tile_pairs<Inv, true>(o[0], o[2], o[1], o[3], v);
}

// n = 128 (N = 64) in registers: the stages of 64 and 16 (as
// fft_z_block64, the stage of 16 left in quarters) and the four tiles
// (partners 0-0, 1-2, 3-3; tile t holds values 16a + 4t..16a + 4t + 3 of
// row a) on the eight vectors, then the split or join octets from them.
// Quarter t of block a is row a of tile t: the quarters of the blocks 0 | 1
// and 2 | 3 hold each tile as rows 0 | 1 and 2 | 3, and the tiles 0 | 2 and
// 1 | 3 taken together have the partners 0 | 1 and 2 | 3, whose row a is
// v[2a] and v[2a + 1].
template <bool Inv>
FFT_W512 static inline void fft_z_regs128(__m512 v[8], const FftPlan& p) {
  const float* tw = p.tw.data();
  const float* w64 = p.twx + 2 * p.tw_at[6];
  const ZTw3 t = fft_z_tw16(tw + p.tw_at[4]);
  // quarter k of the block in v[2k], v[2k + 1]
  fft_z_bfly4<Inv>(v[0], v[2], v[4], v[6], fft_z_tw3x(w64, w64 + 64, w64 + 128));       // j = 0..7
  fft_z_bfly4<Inv>(v[1], v[3], v[5], v[7], fft_z_tw3x(w64 + 32, w64 + 96, w64 + 160));  // j = 8..15
  __m512 o[4], q[4], u[4];
  fft_z_quarters16<Inv>(v[0], v[1], v[2], v[3], t, o);  // blocks 0 | 1
  fft_z_quarters16<Inv>(v[4], v[5], v[6], v[7], t, q);  // blocks 2 | 3
  fft_z_tile_pairs<Inv, false>(o[0], q[0], o[2], q[2], u);  // tiles 0 | 2, to 0 | 1
#pragma GCC unroll 4
  for (int a = 0; a < 4; ++a) v[2 * a] = u[a];
  fft_z_tile_pairs<Inv, false>(o[1], q[1], o[3], q[3], u);  // tiles 1 | 3, to 2 | 3
#pragma GCC unroll 4
  for (int a = 0; a < 4; ++a) v[2 * a + 1] = u[a];
}

// Value 7 of a and 0..6 of b.
FFT_W512 static inline __m512 fft_z_prev7(__m512 a, __m512 b) {
  return _mm512_castsi512_ps(_mm512_alignr_epi64(_mm512_castps_si512(b), _mm512_castps_si512(a), 7));
}

// n = 256 (N = 128) in registers: the radix-2 and first radix-4 stages
// (fft_z_r8, the values j + 16k in v[j/8 + 2k]), the stage of 16 on the
// eight blocks (v[4i..4i+3] two of them), left in quarters, and the eight
// tiles (tile t holds values 32a + 4t..32a + 4t + 3 of row a; partners, rev
// over three bits, 0 4 2 6 1 5 3 7), each pair r | r + 4 from the quarters
// r, whose results land side by side in natural order.
template <bool Inv>
FFT_W512 static inline void fft_z_regs256(__m512 v[16], const FftPlan& p) {
  const float* tw = p.tw.data();
  const float *w2 = p.twx + 2 * p.tw_at[7], *w4 = p.twx + 2 * p.tw_at[6];
#pragma GCC unroll 2
  for (int jj = 0; jj < 2; ++jj) {
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
      __m512 a = v[jj + 2 * k], b = v[jj + 2 * k + 8];
      v[jj + 2 * k] = _mm512_add_ps(a, b);
      v[jj + 2 * k + 8] = fft_z_cmulx<Inv>(_mm512_sub_ps(a, b), w2 + 4 * (8 * jj + 16 * k));
    }
    const ZTw3 t4 = fft_z_tw3x(w4 + 32 * jj, w4 + 32 * jj + 64, w4 + 32 * jj + 128);
    fft_z_bfly4<Inv>(v[jj], v[jj + 2], v[jj + 4], v[jj + 6], t4);
    fft_z_bfly4<Inv>(v[jj + 8], v[jj + 10], v[jj + 12], v[jj + 14], t4);
  }
  const ZTw3 t = fft_z_tw16(tw + p.tw_at[4]);
  // quarter r of the blocks 2i | 2i + 1 in o[i][r]: row i of the tiles r | r + 4
  __m512 o[4][4];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) fft_z_quarters16<Inv>(v[4 * i], v[4 * i + 1], v[4 * i + 2], v[4 * i + 3], t, o[i]);
  // the partners of the tiles r | r + 4 are rev r | rev r + 1, side by side:
  // their row a is v[4a + rev r / 2]
  constexpr int half_rev[4] = {0, 2, 1, 3};
#pragma GCC unroll 4
  for (int r = 0; r < 4; ++r) {
    __m512 u[4];
    fft_z_tile_rows<Inv>(o[0][r], o[1][r], o[2][r], o[3][r], u);
#pragma GCC unroll 4
    for (int a = 0; a < 4; ++a) v[4 * a + half_rev[r]] = u[a];
  }
}

template <int N, bool Inv>
FFT_W512 static inline void fft_z_regs(__m512 v[], const FftPlan& p) {
  if constexpr (N == 32)
    fft_z_regs64<Inv>(v, p);
  else if constexpr (N == 64)
    fft_z_regs128<Inv>(v, p);
  else
    fft_z_regs256<Inv>(v, p);
}

// The pair (zr, zi) in every value of a vector.
FFT_W512 static inline __m512 fft_z_spread(float zr, float zi) {
  return _mm512_castpd_ps(_mm512_broadcastsd_pd(_mm_castps_pd(_mm_setr_ps(zr, zi, 0.0f, 0.0f))));
}

// (b0, a7, a6, ..., a1) in one permute: from the vectors holding
// Z_m-8..m-1 and Z_m..m+7, the mirror Z_m, Z_m-1, ..., Z_m-7 of the octet
// of bins k = N-m..N-m+7 (lane j the mirror of lane j); and back, from the
// mirrored results of two octets, the natural vector between them.
FFT_W512 static inline __m512 fft_z_mirror(__m512 a, __m512 b) {
  const __m512i r = _mm512_setr_epi64(8, 7, 6, 5, 4, 3, 2, 1);
  return _mm512_castpd_ps(_mm512_permutex2var_pd(_mm512_castps_pd(a), r, _mm512_castps_pd(b)));
}

// fft_z_split_vals with the mirror given and left lane by lane: U = Z_k..k+7
// and R = Z_N-k, ..., Z_N-k-7 give X_k..k+7 as Uo and X_N-k, ..., X_N-k-7
// as Ro, by the same operations.
FFT_W512 static inline void fft_z_split_mirrored(__m512 U, __m512 R, const float* hw, __m512& Uo, __m512& Ro) {
  const __m512 half = _mm512_set1_ps(0.5f);
  __m512 UpVc, UmVc;
  fft_z_pm_conj(U, R, UpVc, UmVc);
  __m512 E = _mm512_mul_ps(half, UpVc), D = _mm512_mul_ps(half, UmVc);
  __m512 T = _mm512_add_ps(_mm512_mul_ps(fft_z_swap(D), _mm512_loadu_ps(hw)), _mm512_mul_ps(D, _mm512_loadu_ps(hw + 16)));
  Uo = _mm512_add_ps(E, T);
  Ro = fft_z_conj(_mm512_sub_ps(E, T));
}

// fft_join16's octet: U = X_k..k+7 and R = X_N-k, ..., X_N-k-7 give
// Z_k..k+7 as Uo and Z_N-k, ..., Z_N-k-7 as Ro.
FFT_W512 static inline void fft_z_join_mirrored(__m512 U, __m512 R, const float* hw, __m512 vs, __m512& Uo,
                                                __m512& Ro) {
  __m512 E, D;
  fft_z_pm_conj(U, R, E, D);
  // T = i (D conj w), D conj w = D (c, c) - swap(D) (-s, s) as in
  // fft_z_cmulx: its values swapped are swap(D) (c, c) + D (-s, s), the same
  // products and sums, and the real parts then negated (no second swap)
  __m512 T = _mm512_xor_ps(_mm512_add_ps(_mm512_mul_ps(fft_z_swap(D), _mm512_loadu_ps(hw)),
                                         _mm512_mul_ps(D, _mm512_loadu_ps(hw + 16))),
                           fft_z_even());
  Uo = _mm512_mul_ps(_mm512_add_ps(E, T), vs);
  Ro = _mm512_mul_ps(fft_z_conj(_mm512_sub_ps(E, T)), vs);
}

// The n + 2 = 2N + 2 floats of b as the vectors v[i] = z_8i..8i+7 of the
// kernels in registers (z_j = b[2j], b[2j + 1]), and the last 32 values
// z_N-31..N (z_N is b[n], b[n + 1]) also as P[0..3], eight each. Those last
// values are loaded as P, aligned to the array's end, and v[nv - 4..nv - 1]
// made from them in registers: a copy of the n + 2 floats into b just before
// (memcpy's last vector stores end at b + n + 2) then hands each load its
// data from one store still on its way to the cache. A load that straddles
// two such stores has to wait until they have reached the cache, and at
// these lengths that wait costs as much as the transform.
template <int N>
FFT_W512 static inline void fft_z_load_regs(const float* b, __m512 v[], __m512 P[4]) {
  constexpr int nv = N / 8;
#pragma GCC unroll 16
  for (int i = 0; i < nv - 4; ++i) v[i] = _mm512_loadu_ps(b + 16 * i);
  double z;  // z_N-32
  std::memcpy(&z, b + 2 * (N - 32), sizeof z);
  __m512 prev = _mm512_castpd_ps(_mm512_set1_pd(z));
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    P[i] = _mm512_loadu_ps(b + 2 * (N - 31) + 16 * i);
    v[nv - 4 + i] = fft_z_prev7(prev, P[i]);
    prev = P[i];
  }
}

// FAST for n = 2N = 64, 128, 256 on values held in registers (loaded by
// fft_z_load_regs): the transform, then the split on octets of bins from
// multiples of 8, k = 8i..8i+7 with N-8i..N-8i-7 (the mirror, fft_z_mirror,
// straddles two vectors, and for i = 0 its first value is Z_N = Z_0: the
// lane of k = 0 is computed and dropped), X_N/2 alone, X_0 and X_N from
// Z_0; each vector stored once.
template <int N>
[[gnu::noinline]] FFT_W512 void fft_z_fast_regs(float* b, const FftPlan& p) {
  constexpr int nv = N / 8, h = nv / 2;
  __m512 v[nv], P[4];
  fft_z_load_regs<N>(b, v, P);
  fft_z_regs<N, false>(v, p);
  const __m128 z0 = _mm512_castps512_ps128(v[0]), zh = _mm512_castps512_ps128(v[h]);
  const float* hw = p.hws0;
  __m512 U[h], R[h + 1];
#pragma GCC unroll 8
  for (int i = 0; i < h; ++i)
    fft_z_split_mirrored(v[i], fft_z_mirror(v[nv - 1 - i], v[(nv - i) % nv]), hw + 32 * i, U[i], R[i]);
  R[h] = R[0];  // its first value lands on X_N/2, stored apart
#pragma GCC unroll 8
  for (int i = 0; i < h; ++i) _mm512_storeu_ps(b + 16 * i, U[i]);
#pragma GCC unroll 8
  for (int i = 0; i < h; ++i) _mm512_storeu_ps(b + 16 * (nv - 1 - i), fft_z_mirror(R[i], R[i + 1]));
  float x[4];
  const float zr = _mm_cvtss_f32(zh), zi = _mm_cvtss_f32(_mm_movehdup_ps(zh));
  fft_split_bin(zr, zi, zr, zi, p.half[N], p.half[N + 1], x);
  b[N] = x[0];
  b[N + 1] = x[1];
  const float z0r = _mm_cvtss_f32(z0), z0i = _mm_cvtss_f32(_mm_movehdup_ps(z0));
  b[0] = z0r + z0i;
  b[1] = 0.0f;
  b[2 * N] = z0r - z0i;
  b[2 * N + 1] = 0.0f;
}

// FSST for n = 2N = 64, 128, 256 on values held in registers (loaded by
// fft_z_load_regs): the join on the octets of FAST's split
// (fft_z_fast_regs; the mirrored octets X_N-8i..N-8i-7 are P[3 - i]
// reversed, or made from two vectors, the lane of k = 0 dropped), Z_N/2
// alone, Z_0 from X_0 and X_N, then the transform.
template <int N>
[[gnu::noinline]] FFT_W512 void fft_z_fsst_regs(float* b, const FftPlan& p, float sc) {
  constexpr int nv = N / 8, h = nv / 2;
  const float* hw = p.hwx0;
  const __m512 vs = _mm512_set1_ps(sc);
  __m512 x[nv], P[4], v[nv], R[h + 1];
  fft_z_load_regs<N>(b, x, P);
  // X_0, X_N and X_N/2 from the vectors too: a single float loaded from the
  // part of a copy's store past a cache line boundary waits as a straddling
  // vector does
  const __m128 xh = _mm512_castps512_ps128(x[h]);
  const float x0 = _mm512_cvtss_f32(x[0]), xn = _mm_cvtss_f32(_mm_movehl_ps(xh, _mm512_extractf32x4_ps(P[3], 3)));
  const float xhr = _mm_cvtss_f32(xh), xhi = _mm_cvtss_f32(_mm_movehdup_ps(xh));
#pragma GCC unroll 8
  for (int i = 0; i < h; ++i)
    fft_z_join_mirrored(x[i], i < 4 ? fft_z_reverse(P[3 - i]) : fft_z_mirror(x[nv - 1 - i], x[(nv - i) % nv]),
                        hw + 32 * i, vs, v[i], R[i]);
  float z[4];
  fft_join_bin(xhr, xhi, xhr, xhi, p.half[N], p.half[N + 1], sc, z);
  R[h] = fft_z_spread(z[0], z[1]);
#pragma GCC unroll 8
  for (int i = 0; i < h; ++i) v[nv - 1 - i] = fft_z_mirror(R[i], R[i + 1]);
  const __m512 z0 = fft_z_spread((x0 + xn) * sc, (x0 - xn) * sc);
  v[0] = _mm512_castpd_ps(_mm512_mask_blend_pd(1, _mm512_castps_pd(v[0]), _mm512_castps_pd(z0)));
  fft_z_regs<N, true>(v, p);
#pragma GCC unroll 16
  for (int i = 0; i < nv; ++i) _mm512_storeu_ps(b + 16 * i, v[i]);
}

// FAST and FSST for n = 512 (N = 256) on the AVX-512 path: fft_cfft16's
// passes at this length (the stages of 256 and 64, of 16, the last one with
// the bit reversal) and the split or join octets, with their lengths fixed,
// entered from FAST and FSST through the plan table as the kernels in
// registers are.
[[gnu::noinline]] FFT_W512 void fft_z_fast512(float* b, const FftPlan& p) {
  fft_z_r16<false>(b, 256, 256, p.twx + 2 * p.tw_at[8], p.twx + 2 * p.tw_at[6]);
  fft_z_r4_16<false>(b, 256, p.tw.data() + p.tw_at[4]);
  fft_z_tiles<false>(b, p);
  fft_split16(b, p);
  const float z0r = b[0], z0i = b[1];
  b[0] = z0r + z0i;
  b[1] = 0.0f;
  b[512] = z0r - z0i;
  b[513] = 0.0f;
}
[[gnu::noinline]] FFT_W512 void fft_z_fsst512(float* b, const FftPlan& p) {
  constexpr float sc = 1.0f / 512;
  const float x0 = b[0], xn = b[512];
  fft_join16(b, p, sc);
  b[0] = (x0 + xn) * sc;
  b[1] = (x0 - xn) * sc;
  fft_z_r16<true>(b, 256, 256, p.twx + 2 * p.tw_at[8], p.twx + 2 * p.tw_at[6]);
  fft_z_r4_16<true>(b, 256, p.tw.data() + p.tw_at[4]);
  fft_z_tiles<true>(b, p);
}

template void fft_z_fast_regs<32>(float* b, const FftPlan& p);
template void fft_z_fast_regs<64>(float* b, const FftPlan& p);
template void fft_z_fast_regs<128>(float* b, const FftPlan& p);
template void fft_z_fsst_regs<32>(float* b, const FftPlan& p, float sc);
template void fft_z_fsst_regs<64>(float* b, const FftPlan& p, float sc);
template void fft_z_fsst_regs<128>(float* b, const FftPlan& p, float sc);

// The split and join octets reach X_N/2.
void fft_fast_avx512(float* b, const FftPlan& p) {
  switch (p.N) {
    case 32:
      return fft_z_fast_regs<32>(b, p);
    case 64:
      return fft_z_fast_regs<64>(b, p);
    case 128:
      return fft_z_fast_regs<128>(b, p);
    case 256:
      return fft_z_fast512(b, p);
    default:
      break;
  }
  fft_cfft16<false>(b, p);
  fft_split16(b, p);
  fft_ends_from_z0(b, 2 * p.N);
}

void fft_fsst_avx512(float* b, const FftPlan& p, float sc) {
  switch (p.N) {
    case 32:
      return fft_z_fsst_regs<32>(b, p, sc);
    case 64:
      return fft_z_fsst_regs<64>(b, p, sc);
    case 128:
      return fft_z_fsst_regs<128>(b, p, sc);
    case 256:
      return fft_z_fsst512(b, p);
    default:
      break;
  }
  const float x0 = b[0], xn = b[2 * p.N];
  fft_join16(b, p, sc);  // up to Z_N/2
  b[0] = (x0 + xn) * sc;
  b[1] = (x0 - xn) * sc;
  fft_cfft16<true>(b, p);
}

#endif  // FFT_HAVE_WIDE
