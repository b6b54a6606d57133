// The portable code path of FAST / FSST (fft.cpp has the method and the
// tables): vectors of two complex values, SSE2 where the compiler has it,
// plain C++ elsewhere. The reference order of operations the wide paths
// keep: every product rounded before it is added.
#include <cstdint>
#include <cstring>

#include "dsp/fft_internal.h"

namespace {

// ---------------------------------------------------------------------------
// Portable vectors: four floats, two complex values (re, im, re, im).
#if defined(__SSE2__)
struct V4 {
  __m128 v;
};
inline V4 load(const float* p) { return {_mm_loadu_ps(p)}; }
inline void store(float* p, V4 a) { _mm_storeu_ps(p, a.v); }
inline V4 operator+(V4 a, V4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline V4 operator-(V4 a, V4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline V4 operator*(V4 a, V4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline V4 swap_ri(V4 a) { return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(2, 3, 0, 1))}; }
inline V4 neg_im(V4 a) {  // conj of both
  const __m128 m = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, INT32_MIN, 0));
  return {_mm_xor_ps(a.v, m)};
}
inline V4 neg_all(V4 a) { return {_mm_xor_ps(a.v, _mm_set1_ps(-0.0f))}; }
inline V4 swap_halves(V4 a) { return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(1, 0, 3, 2))}; }
inline V4 splat(float x) { return {_mm_set1_ps(x)}; }
// (a, b) (c, d) -> (a, c), (b, d) and back
inline V4 lo_lo(V4 a, V4 b) { return {_mm_movelh_ps(a.v, b.v)}; }
inline V4 hi_hi(V4 a, V4 b) { return {_mm_movehl_ps(b.v, a.v)}; }
// (a, b) -> (a, b.im, b.re)
inline V4 swap_hi(V4 a) { return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(2, 3, 1, 0))}; }
inline V4 neg_3(V4 a) {
  const __m128 m = _mm_castsi128_ps(_mm_set_epi32(INT32_MIN, 0, 0, 0));
  return {_mm_xor_ps(a.v, m)};
}
inline V4 neg_2(V4 a) {
  const __m128 m = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, 0, 0));
  return {_mm_xor_ps(a.v, m)};
}
#else
struct V4 {
  float v[4];
};
inline V4 load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline void store(float* p, V4 a) {
  for (int i = 0; i < 4; ++i) p[i] = a.v[i];
}
inline V4 operator+(V4 a, V4 b) { return {{a.v[0] + b.v[0], a.v[1] + b.v[1], a.v[2] + b.v[2], a.v[3] + b.v[3]}}; }
inline V4 operator-(V4 a, V4 b) { return {{a.v[0] - b.v[0], a.v[1] - b.v[1], a.v[2] - b.v[2], a.v[3] - b.v[3]}}; }
inline V4 operator*(V4 a, V4 b) { return {{a.v[0] * b.v[0], a.v[1] * b.v[1], a.v[2] * b.v[2], a.v[3] * b.v[3]}}; }
inline V4 swap_ri(V4 a) { return {{a.v[1], a.v[0], a.v[3], a.v[2]}}; }
inline V4 neg_im(V4 a) { return {{a.v[0], -a.v[1], a.v[2], -a.v[3]}}; }
inline V4 neg_all(V4 a) { return {{-a.v[0], -a.v[1], -a.v[2], -a.v[3]}}; }
inline V4 swap_halves(V4 a) { return {{a.v[2], a.v[3], a.v[0], a.v[1]}}; }
inline V4 splat(float x) { return {{x, x, x, x}}; }
inline V4 lo_lo(V4 a, V4 b) { return {{a.v[0], a.v[1], b.v[0], b.v[1]}}; }
inline V4 hi_hi(V4 a, V4 b) { return {{a.v[2], a.v[3], b.v[2], b.v[3]}}; }
inline V4 swap_hi(V4 a) { return {{a.v[0], a.v[1], a.v[3], a.v[2]}}; }
inline V4 neg_3(V4 a) { return {{a.v[0], a.v[1], a.v[2], -a.v[3]}}; }
inline V4 neg_2(V4 a) { return {{a.v[0], a.v[1], -a.v[2], a.v[3]}}; }
#endif

}  // namespace

// x times a twiddle pair held as wr = (c0, c0, c1, c1), wi = (-s0, s0, -s1, s1),
// or (Inv) times its conjugate.
template <bool Inv>
static inline V4 fft_cmul(V4 x, const float* w) {
  if (Inv) return x * load(w) - swap_ri(x) * load(w + 4);
  return x * load(w) + swap_ri(x) * load(w + 4);
}
// x times -i, or (Inv) times +i
template <bool Inv>
static inline V4 fft_mul_mi(V4 x) {
  V4 t = neg_im(swap_ri(x));
  return Inv ? neg_all(t) : t;
}

// ---------------------------------------------------------------------------
// Portable kernels.

static inline void fft_swap_c(float* z, std::uint32_t i, std::uint32_t j) {
  std::uint64_t ta, tb;
  std::memcpy(&ta, z + 2 * i, 8);
  std::memcpy(&tb, z + 2 * j, 8);
  std::memcpy(z + 2 * i, &tb, 8);
  std::memcpy(z + 2 * j, &ta, 8);
}

// The last radix-2^2 stage (blocks of 4, no twiddles) of one tile and its
// bit reversal: row a of the tile (four values b = 0..3, at a << hi | m)
// becomes column rev a of row rev b of the partner tile. The rows are
// transposed in the order a = 0, 2, 1, 3, so lane q of every result is
// column q already; the butterflies then work across the vectors. A row is
// two vectors here: out[2q], out[2q + 1] are row q.
template <bool Inv>
static inline void fft_tile4(const float* z, std::uint32_t m, int hi, V4 out[8]) {
  const float* q0 = z + 2 * ((0u << hi) | m);
  const float* q1 = z + 2 * ((1u << hi) | m);
  const float* q2 = z + 2 * ((2u << hi) | m);
  const float* q3 = z + 2 * ((3u << hi) | m);
  V4 r0l = load(q0), r0h = load(q0 + 4), r1l = load(q1), r1h = load(q1 + 4);
  V4 r2l = load(q2), r2h = load(q2 + 4), r3l = load(q3), r3h = load(q3 + 4);
  // value b of rows 0, 2 in the first vector, of rows 1, 3 in the second
  V4 x0[2] = {lo_lo(r0l, r2l), lo_lo(r1l, r3l)};
  V4 x1[2] = {hi_hi(r0l, r2l), hi_hi(r1l, r3l)};
  V4 x2[2] = {lo_lo(r0h, r2h), lo_lo(r1h, r3h)};
  V4 x3[2] = {hi_hi(r0h, r2h), hi_hi(r1h, r3h)};
  for (int h = 0; h < 2; ++h) {
    V4 a = x0[h] + x2[h], b = x1[h] + x3[h], c = x0[h] - x2[h], d = fft_mul_mi<Inv>(x1[h] - x3[h]);
    // the block's outputs in place b = 0, 1, 2, 3 go to rows rev b = 0, 2, 1, 3
    out[0 + h] = a + b;
    out[2 + h] = c + d;
    out[4 + h] = a - b;
    out[6 + h] = c - d;
  }
}

static inline void fft_put4(float* z, std::uint32_t m, int hi, const V4 v[8]) {
  for (std::uint32_t q = 0; q < 4; ++q) {
    store(z + 2 * ((q << hi) | m), v[2 * q]);
    store(z + 2 * ((q << hi) | m) + 4, v[2 * q + 1]);
  }
}

// Complex FFT of the N values z (interleaved), in place, natural order:
// kernel e^(-2 pi i jk/N), or (Inv) e^(+2 pi i jk/N); unscaled.
template <bool Inv>
static void fft_cfft4(float* z, const FftPlan& p) {
  const int N = p.N;
  if (N < 2) return;
  const float* w = p.tw.data();
  int L = N;
  if (p.lg % 2 == 1) {
    int h = N / 2;
    if (h == 1) {
      float r = z[0] - z[2], i = z[1] - z[3];
      z[0] += z[2];
      z[1] += z[3];
      z[2] = r;
      z[3] = i;
    } else {
      for (int j = 0; j < h; j += 2, w += 8) {
        V4 a = load(z + 2 * j), b = load(z + 2 * (j + h));
        store(z + 2 * j, a + b);
        store(z + 2 * (j + h), fft_cmul<Inv>(a - b, w));
      }
    }
    L = h;
  }
  // Radix-2^2 blocks of length L >= 8: two radix-2 stages at once,
  // outputs to 0, L/4, L/2, 3L/4 with twiddles 1, W^2j, W^j, W^3j.
  for (; L >= 8; L /= 4) {
    const int s = L / 4;
    for (int base = 0; base < N; base += L) {
      const float* wj = w;
      float* p0 = z + 2 * base;
      float* p1 = p0 + 2 * s;
      float* p2 = p1 + 2 * s;
      float* p3 = p2 + 2 * s;
      for (int j = 0; j < s; j += 2, wj += 24) {
        V4 x0 = load(p0 + 2 * j), x1 = load(p1 + 2 * j);
        V4 x2 = load(p2 + 2 * j), x3 = load(p3 + 2 * j);
        V4 a = x0 + x2, b = x1 + x3, c = x0 - x2, d = fft_mul_mi<Inv>(x1 - x3);
        store(p0 + 2 * j, a + b);
        store(p1 + 2 * j, fft_cmul<Inv>(a - b, wj + 8));
        store(p2 + 2 * j, fft_cmul<Inv>(c + d, wj));
        store(p3 + 2 * j, fft_cmul<Inv>(c - d, wj + 16));
      }
    }
    w += 24 * (s / 2);
  }
  const std::uint32_t* r = p.rev.data();
  const std::size_t nr = p.rev.size();
  if (p.lg >= 4) {  // last stage and bit reversal, tile pair by tile pair
    const int hi = p.lg - 2;
    for (std::size_t k = 0; k < nr; k += 2) {
      V4 u[8], v[8];
      fft_tile4<Inv>(z, r[k], hi, u);
      if (r[k] == r[k + 1]) {
        fft_put4(z, r[k], hi, u);
      } else {
        fft_tile4<Inv>(z, r[k + 1], hi, v);
        fft_put4(z, r[k + 1], hi, u);
        fft_put4(z, r[k], hi, v);
      }
    }
    return;
  }
  if (L == 4) {  // N = 4 or 8: last radix-2^2 stage, no twiddles
    for (int base = 0; base < N; base += 4) {
      float* q = z + 2 * base;
      V4 v0 = load(q), v1 = load(q + 4);
      V4 ab = v0 + v1, cd = v0 - v1;  // (a, b), (c, d)
      V4 A = lo_lo(ab, cd);           // (a, c)
      V4 B = swap_hi(hi_hi(ab, cd));  // (b, -i d), or (Inv) (b, i d)
      B = Inv ? neg_2(B) : neg_3(B);
      V4 S = A + B, D = A - B;        // (y0, y2), (y1, y3)
      store(q, lo_lo(S, D));
      store(q + 4, hi_hi(S, D));
    }
  }
  for (std::size_t k = 0; k < nr; k += 2) fft_swap_c(z, r[k], r[k + 1]);
}

// Forward split of Z into X for the bins the vector loops left, k = k0..N/2.
static void fft_split_tail(float* b, const FftPlan& p, int k) {
  const int N = p.N;
  const float* h = p.half.data();
  for (; k <= N / 2; ++k) {
    float* u = b + 2 * k;
    float* v = b + 2 * (N - k);
    float x[4];
    fft_split_bin(u[0], u[1], v[0], v[1], h[2 * k], h[2 * k + 1], x);
    u[0] = x[0];
    u[1] = x[1];
    if (k != N - k) {
      v[0] = x[2];
      v[1] = x[3];
    }
  }
}

// Inverse join for k = k0..N/2, scaled by sc.
static void fft_join_tail(float* b, const FftPlan& p, int k, float sc) {
  const int N = p.N;
  const float* h = p.half.data();
  for (; k <= N / 2; ++k) {
    float* u = b + 2 * k;
    float* v = b + 2 * (N - k);
    float z[4];
    fft_join_bin(u[0], u[1], v[0], v[1], h[2 * k], h[2 * k + 1], sc, z);
    u[0] = z[0];
    u[1] = z[1];
    if (k != N - k) {
      v[0] = z[2];
      v[1] = z[3];
    }
  }
}

// Split pairs (k, k+1) with (N-k, N-k-1) from the odd bin k on; returns the
// first bin left.
static int fft_split4(float* b, const FftPlan& p, int k) {
  const int N = p.N;
  const float* hw = p.hw.data() + 4 * (k - 1);
  for (; k + 1 < N / 2; k += 2, hw += 8) {
    float* u = b + 2 * k;
    float* v = b + 2 * (N - k - 1);
    V4 U = load(u), Vc = neg_im(swap_halves(load(v)));
    V4 E = splat(0.5f) * (U + Vc);
    V4 T = fft_cmul<false>(fft_mul_mi<false>(splat(0.5f) * (U - Vc)), hw);
    store(u, E + T);
    store(v, swap_halves(neg_im(E - T)));
  }
  return k;
}

static int fft_join4(float* b, const FftPlan& p, int k, float sc) {
  const int N = p.N;
  const float* hw = p.hw.data() + 4 * (k - 1);
  const V4 vs = splat(sc);
  for (; k + 1 < N / 2; k += 2, hw += 8) {
    float* u = b + 2 * k;
    float* v = b + 2 * (N - k - 1);
    V4 U = load(u), Vc = neg_im(swap_halves(load(v)));
    V4 E = U + Vc;
    V4 T = fft_mul_mi<true>(fft_cmul<true>(U - Vc, hw));  // i W^-k D
    store(u, (E + T) * vs);
    store(v, swap_halves(neg_im(E - T)) * vs);
  }
  return k;
}

void fft_fast_portable(float* b, const FftPlan& p) {
  fft_cfft4<false>(b, p);
  fft_split_tail(b, p, fft_split4(b, p, 1));
  fft_ends_from_z0(b, 2 * p.N);
}

// Z_k = (X_k + conj X_N-k) + i W^-k (X_k - conj X_N-k), divided by n: its
// inverse complex transform is the record, z_j = x_2j + i x_2j+1. The join
// leaves X_0 and X_N in b[0] and b[n], from which Z_0 is made.
void fft_fsst_portable(float* b, const FftPlan& p, float sc) {
  const float x0 = b[0], xn = b[2 * p.N];
  fft_join_tail(b, p, fft_join4(b, p, 1, sc), sc);
  b[0] = (x0 + xn) * sc;
  b[1] = (x0 - xn) * sc;
  fft_cfft4<true>(b, p);
}
