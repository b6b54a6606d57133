// FAST / FSST (layout and scaling in fft.h), in place on the caller's array.
//
// The n real samples are read as N = n/2 complex values z_j = x_2j + i x_2j+1,
// transformed by a complex FFT of length N (radix-2^2 decimation in frequency,
// one radix-2 stage first when log2 N is odd, then a bit-reversal
// permutation), and split into the half spectrum of the real record:
//   X_k = (Z_k + conj Z_N-k)/2 - i W^k (Z_k - conj Z_N-k)/2,  W = e^(-2 pi i/n).
// The inverse runs the split backwards (with the 1/n folded in), then the
// inverse complex transform. Twiddles come from tables made once per length
// and code path (in double precision, rounded to single); no data work array.
//
// From N = 16 on, the last radix-4 stage runs inside the tiled bit reversal.
// Three code paths compute the same thing, bit for bit:
//  - portable: vectors of two complex values (SSE2, or plain C++ elsewhere);
//  - wide: vectors of four complex values with AVX2, chosen at run time when
//    the processor has it (n >= 32); its stages below kBlock values run block
//    by block while the block is in the first-level cache, and at n = 64 the
//    stages and the split or join quads run on values held in registers;
//  - AVX-512 (n >= 64, where the processor has it): vectors of eight
//    complex values, stages fused in pairs on values held in registers so
//    the array is read and written about half as often; n = 64, 128 and
//    256 wholly in registers, entered straight from FAST and FSST, their
//    last 32 values loaded aligned to the array's end (fft_z_load_regs);
//    n = 512 by the staged passes with its lengths fixed, entered alike.
// The wide paths share one table per length, each twiddle stored once; the
// AVX-512 kernels read most of theirs from spread copies made from it.
// Each output value goes through the same roundings on all: the same
// twiddles, the same operations in the same order, every product rounded
// before it is added (no fused multiply-add, except a c 1 +- e, which is
// exact in its product and so rounds as c +- e; the FFT sources are built
// with -ffp-contract=off). The order in which independent values are computed
// may differ. So a spectrum, and every screen and file made from it, does
// not depend on the processor.
// The pass formulation in fft_passes.cpp computes the same transform.
#include "dsp/fft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/program_end.h"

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
// Tables.

constexpr int kMaxLog2 = 20;  // n up to 2^20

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

// Portable twiddle pair W0, W1 = e^(i a0), e^(i a1): (c0, c0, c1, c1), (-s0, s0, -s1, s1).
static void fft_put_pair(std::vector<float>& t, double a0, double a1) {
  float c0 = static_cast<float>(std::cos(a0)), s0 = static_cast<float>(std::sin(a0));
  float c1 = static_cast<float>(std::cos(a1)), s1 = static_cast<float>(std::sin(a1));
  t.insert(t.end(), {c0, c0, c1, c1, -s0, s0, -s1, s1});
}

// Wide twiddle W = e^(i a), once, as (c, s); the vector kernels spread c and
// s over the lanes as they load them. The angles are computed by the same
// expressions as the portable pairs', so all paths multiply by the same
// single-precision values.
static void fft_put_one(std::vector<float>& t, double a) {
  t.insert(t.end(), {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))});
}

static std::uint32_t fft_bitrev(std::uint32_t i, int bits) {
  std::uint32_t r = 0;
  for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
  return r;
}

// The last radix-2^2 stage and the bit reversal run together on tiles of
// 4 x 4 values (both paths, N >= 16): index (a, m, b), a and b of two bits,
// goes to (rev b, rev m, rev a). The tile pairs (m, rev m), each once, are
// kept as offsets m << 2.
static void fft_put_tiles(FftPlan& p) {
  const int mid = p.lg - 4;
  for (std::uint32_t t = 0; t < (1u << mid); ++t) {
    std::uint32_t r = fft_bitrev(t, mid);
    if (t <= r) p.rev.insert(p.rev.end(), {t << 2, r << 2});
  }
}

// Wide path: stages of blocks up to kBlock complex values (16 KB) run block
// by block.
constexpr int kBlock = 2048;

// The split twiddles W^k = e^(-2 pi i k/n), k = 1..N/2-2, as portable pairs.
static void fft_put_split_pairs(FftPlan& p, int m) {
  const int n = 1 << m, N = n / 2;
  const double tau = 2.0 * M_PI;
  for (int k = 1; k + 1 < N / 2; k += 2) fft_put_pair(p.hw, -tau * k / n, -tau * (k + 1) / n);
}

static void fft_make_portable(FftPlan& p, int m) {
  const int n = 1 << m, N = n / 2, lg = m - 1;
  const double tau = 2.0 * M_PI;
  int L = N;
  if (lg % 2 == 1 && N >= 4) {  // radix-2 stage: W_N^j
    for (int j = 0; j < N / 2; j += 2) fft_put_pair(p.tw, -tau * j / N, -tau * (j + 1) / N);
  }
  if (lg % 2 == 1) L = N / 2;
  for (; L >= 8; L /= 4) {  // radix-4 stages: W_L^j, W_L^2j, W_L^3j
    for (int j = 0; j < L / 4; j += 2)
      for (int q = 1; q <= 3; ++q) fft_put_pair(p.tw, -tau * q * j / L, -tau * q * (j + 1) / L);
  }
  if (lg >= 4) {
    fft_put_tiles(p);
  } else {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(N); ++i) {
      std::uint32_t r = fft_bitrev(i, lg);
      if (i < r) p.rev.insert(p.rev.end(), {i, r});
    }
  }
  fft_put_split_pairs(p, m);
}

// The AVX-512 kernels' copy of a table of count twiddles (c, s): each run of
// eight as (c, c) eight times, then (-s, s) eight times (twice the offset
// in the table for a run from a multiple of eight), so that a vector of them
// is two loads and no shuffles; 64-byte aligned in store. Split: as
// (c, -c) and (s, s), for the forward split's product (fft_z_split_vals).
static const float* fft_spread(const float* t, std::size_t count, std::vector<float>& store, bool split = false) {
  store.assign((count + 7) / 8 * 32 + 16, 0.0f);
  float* x = store.data();
  x += (16 - (reinterpret_cast<std::uintptr_t>(x) / sizeof(float)) % 16) % 16;
  for (std::size_t e = 0; e < count; ++e) {
    const float c = t[2 * e], s = t[2 * e + 1];
    float* g = x + e / 8 * 32 + e % 8 * 2;
    g[0] = c;
    g[1] = split ? -c : c;
    g[16] = split ? s : -s;
    g[17] = s;
  }
  return x;
}

// Wide tables (AVX2 and AVX-512 alike), for N >= 16: the radix-2 stage
// W_N^j, j = 0..N/2-1; each radix-4 stage as three runs W_L^j, W_L^2j,
// W_L^3j, j = 0..L/4-1; the tile pairs (m, rev m) of the 4 x 4 tiles as
// offsets m << 2; the split twiddles W^k, k = 0..N/2+7 (the vector loops
// reach X_N/2, so no portable pairs); the AVX-512 kernels' spread copies.
static void fft_make_wide(FftPlan& p, int m) {
  const int n = 1 << m, N = n / 2, lg = m - 1;
  const double tau = 2.0 * M_PI;
  int L = N;
  if (lg % 2 == 1) {
    p.tw_at[lg] = static_cast<int>(p.tw.size());
    for (int j = 0; j < N / 2; ++j) fft_put_one(p.tw, -tau * j / N);
    L = N / 2;
  }
  for (int lgL = (lg % 2 == 1) ? lg - 1 : lg; L >= 16; L /= 4, lgL -= 2) {
    p.tw_at[lgL] = static_cast<int>(p.tw.size());
    for (int e = 1; e <= 3; ++e)
      for (int j = 0; j < L / 4; ++j) fft_put_one(p.tw, -tau * e * j / L);
  }
  fft_put_tiles(p);
  if (lg >= 6) {
    // Tiles t, t + 1 (t even) lie side by side, their partners rev t and
    // rev t + 2^(mid-1) apart: the AVX-512 kernel takes such two tile pairs
    // at a time. Each pair belongs to two such groups; taken greedily, all
    // but a few pairs find a group.
    const int mid = lg - 4;
    const std::uint32_t T = 1u << mid;
    std::vector<char> used(T, 0);  // by the pair's smaller tile
    auto key = [&](std::uint32_t t) { return std::min(t, fft_bitrev(t, mid)); };
    for (std::uint32_t e = 0; e < T; e += 2) {
      std::uint32_t a = key(e), b = key(e + 1);
      if (used[a] || used[b]) continue;
      used[a] = used[b] = 1;
      p.rev2.insert(p.rev2.end(), {e << 2, fft_bitrev(e, mid) << 2});
    }
    // From N = 8192 on the array outgrows the first-level cache, and taken
    // in order of e the partners' rows (all in one cache set, being N/4
    // apart) would be evicted half written. At N = 8192 the groups run in
    // order of their partners, whose rows then fill whole lines one group
    // after the other; from N = 16384 on (where the tiles' own rows, N/8
    // apart for the groups e and e + T/2, would then crowd the cache) by e =
    // (h, c, l), h and l of b = mid/2 bits: over h innermost, then l, then
    // c, the partners rev e = (rev l, rev c, rev h) side by side. (The order
    // of the groups does not matter to the values: each tile is in one.)
    if (mid >= 9) {
      const int b = mid / 2;
      const std::uint32_t lm = (1u << b) - 1, cm = (1u << (mid - 2 * b)) - 1;
      std::vector<std::uint64_t> order;
      for (std::size_t k = 0; k < p.rev2.size(); k += 2) {
        const std::uint32_t e = p.rev2[k] >> 2;
        const std::uint32_t key =
            mid == 9 ? p.rev2[k + 1] : (((e >> b) & cm) << (2 * b)) | ((e & lm) << b) | (e >> (mid - b));
        order.push_back((std::uint64_t(key) << 32) | k);
      }
      std::sort(order.begin(), order.end());
      std::vector<std::uint32_t> sorted;
      for (std::uint64_t o : order) {
        const std::size_t k = o & 0xffffffffu;
        sorted.insert(sorted.end(), {p.rev2[k], p.rev2[k + 1]});
      }
      p.rev2.swap(sorted);
    }
    for (std::uint32_t t = 0; t < T; ++t) {
      std::uint32_t r = fft_bitrev(t, mid);
      if (t <= r && !used[t]) p.rev1.insert(p.rev1.end(), {t << 2, r << 2});
    }
  }
  // from k = 0, so that octets and quads of bins from a multiple of 8 or 4
  // read theirs from one aligned place; past N/2 - 1 only to fill a vector
  for (int k = 0; k < N / 2 + 8; ++k) fft_put_one(p.hw4, -tau * k / n);
  p.twx = fft_spread(p.tw.data(), p.tw.size() / 2, p.twx_store);
  p.hwx0 = fft_spread(p.hw4.data(), p.hw4.size() / 2, p.hwx0_store);
  p.hwx1 = fft_spread(p.hw4.data() + 2, p.hw4.size() / 2 - 1, p.hwx1_store);
  p.hws0 = fft_spread(p.hw4.data(), p.hw4.size() / 2, p.hws0_store, true);
  p.hws1 = fft_spread(p.hw4.data() + 2, p.hw4.size() / 2 - 1, p.hws1_store, true);
}

// The plans by code path (wide or not) and log2 n, made on first use and
// kept for the run; plain pointers, so that a call finds its plan without a
// guard on a static's construction.
static FftPlan* fft_plans[2][kMaxLog2 + 1];

[[gnu::noinline]] static const FftPlan& fft_make_plan(int m, bool wide) {
  FftPlan*& p = fft_plans[wide][m];
  p = new FftPlan();
  const int n = 1 << m, N = n / 2;
  p->N = N;
  p->lg = m - 1;
  if (wide)
    fft_make_wide(*p, m);
  else
    fft_make_portable(*p, m);
  for (int k = 0; k <= N / 2; ++k) {
    p->half.push_back(static_cast<float>(std::cos(2.0 * M_PI * k / n)));
    p->half.push_back(static_cast<float>(std::sin(2.0 * M_PI * k / n)));
  }
  return *p;
}

static inline const FftPlan& fft_plan_for(int m, bool wide) {
  const FftPlan* p = fft_plans[wide][m];
  return p ? *p : fft_make_plan(m, wide);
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

// ---------------------------------------------------------------------------
// Wide kernels: __m256 holds four complex values. Every value is computed
// by the same single-precision operations in the same order as on the
// portable path (no fused multiply-add, and the file is built without
// contraction), so both paths give the same bits.
#if FFT_HAVE_WIDE

// (re, im) -> (im, re) in every value
FFT_WIDE static inline __m256 fft_w_swap(__m256 x) { return _mm256_permute_ps(x, _MM_SHUFFLE(2, 3, 0, 1)); }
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
// x times -i, or (Inv) times +i
template <bool Inv>
FFT_WIDE static inline __m256 fft_w_mul_mi(__m256 x) {
  const __m256 odd = _mm256_castsi256_ps(_mm256_set_epi32(INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0));
  const __m256 even = _mm256_castsi256_ps(_mm256_set_epi32(0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN, 0, INT32_MIN));
  return _mm256_xor_ps(fft_w_swap(x), Inv ? even : odd);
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

template <bool Inv>
// Row a of the tile at m (< 2^hi) is at z + 2 m + a rs, rs = 2^(hi+1) floats.
FFT_WIDE static inline void fft_w_tile(const float* z, std::uint32_t m, int hi, __m256 out[4]) {
  const float* q = z + 2 * std::size_t(m);
  const std::size_t rs = std::size_t(2) << hi;
  fft_w_tile_rows<Inv>(_mm256_loadu_ps(q), _mm256_loadu_ps(q + rs), _mm256_loadu_ps(q + 2 * rs),
                       _mm256_loadu_ps(q + 3 * rs), out);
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

FFT_WIDE static inline void fft_w_put(float* z, std::uint32_t m, int hi, const __m256 v[4]) {
  float* q = z + 2 * std::size_t(m);
  const std::size_t rs = std::size_t(2) << hi;
  for (std::size_t a = 0; a < 4; ++a) _mm256_storeu_ps(q + a * rs, v[a]);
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

// ---------------------------------------------------------------------------
// AVX-512 kernels: __m512 holds eight complex values, and each value goes
// through the same operations in the same order as on the other paths. The
// odd radix-2 stage runs together with the first radix-4 stage (radix 8),
// and the radix-4 stages two at a time on sixteen vectors held in registers
// (radix 16), so the array is read and written half as often. The stage of
// blocks of 16 (quarters of four values) runs on two blocks at once, and the
// last stage with the bit reversal on two tiles, one in each half of the
// vectors.
#define FFT_W512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))

// Wide path: the stages of blocks up to this many complex values (32 KB) run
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
[[gnu::noinline]] FFT_W512 static void fft_z_fast_regs(float* b, const FftPlan& p) {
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
[[gnu::noinline]] FFT_W512 static void fft_z_fsst_regs(float* b, const FftPlan& p, float sc) {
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
[[gnu::noinline]] FFT_W512 static void fft_z_fast512(float* b, const FftPlan& p) {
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
[[gnu::noinline]] FFT_W512 static void fft_z_fsst512(float* b, const FftPlan& p) {
  constexpr float sc = 1.0f / 512;
  const float x0 = b[0], xn = b[512];
  fft_join16(b, p, sc);
  b[0] = (x0 + xn) * sc;
  b[1] = (x0 - xn) * sc;
  fft_z_r16<true>(b, 256, 256, p.twx + 2 * p.tw_at[8], p.twx + 2 * p.tw_at[6]);
  fft_z_r4_16<true>(b, 256, p.tw.data() + p.tw_at[4]);
  fft_z_tiles<true>(b, p);
}

#endif  // FFT_HAVE_WIDE

// ---------------------------------------------------------------------------
// Path choice and the two routines.

static FftPath fft_chosen = FftPath::best;

bool fft_has_path(FftPath p) {
#if FFT_HAVE_WIDE
  static const bool avx2 = __builtin_cpu_supports("avx2");
  static const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                             __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
  if (p == FftPath::avx2) return avx2;
  if (p == FftPath::avx512) return avx512;
#else
  if (p == FftPath::avx2 || p == FftPath::avx512) return false;
#endif
  return true;
}

// The path the calls take now; the best the processor has found on first
// use (a constant-initialized static: no guard on later calls).
static inline FftPath fft_path_now() {
  static FftPath best = FftPath::best;
  if (fft_chosen != FftPath::best) return fft_chosen;
  if (best == FftPath::best)
    best = fft_has_path(FftPath::avx512) ? FftPath::avx512
           : fft_has_path(FftPath::avx2) ? FftPath::avx2
                                         : FftPath::portable;
  return best;
}

// The wide path where the processor has AVX2 and N >= 16; its AVX-512
// kernels from N = 64 on.
static bool fft_wide_for(FftPath path, int m) { return path != FftPath::portable && m >= 5; }
static bool fft_512_for(FftPath path, int m) { return path == FftPath::avx512 && m >= 7; }

// The plans of n = 64, 128, 256 (by log2 n) while the calls take the
// AVX-512 path: FAST and FSST find their kernels in registers through them
// with little work before. Set by the general route, cleared when the path
// is changed.
static const FftPlan* fft_regs_plan[10];

FftPath fft_use_path(FftPath p) {
  FftPath was = fft_chosen;
  if (fft_has_path(p)) fft_chosen = p;
  std::fill(std::begin(fft_regs_plan), std::end(fft_regs_plan), nullptr);
  return was;
}

static int fft_log2_of(int n) {
  if (n < 2 || n > (1 << kMaxLog2) || (n & (n - 1)) != 0) return 0;
  return std::countr_zero(static_cast<unsigned>(n));
}

bool fft_portable(bool on) {
  return fft_use_path(on ? FftPath::portable : FftPath::best) == FftPath::portable;
}

[[gnu::noinline]] static void fft_fast_any(float* b, int n) {
  int m = fft_log2_of(n);
  if (m == 0) throw ProgramEnd{" n is not a power of two for fast", 1};
  const FftPath path = fft_path_now();
  const bool wide = fft_wide_for(path, m);
  const FftPlan& p = fft_plan_for(m, wide);
#if FFT_HAVE_WIDE
  if (path == FftPath::avx512 && n >= 64 && n <= 256) {
    fft_regs_plan[m] = &p;
    if (n == 64)
      fft_z_fast_regs<32>(b, p);
    else if (n == 128)
      fft_z_fast_regs<64>(b, p);
    else
      fft_z_fast_regs<128>(b, p);
    return;
  }
  if (path == FftPath::avx512 && n == 512) {
    fft_regs_plan[m] = &p;
    fft_z_fast512(b, p);
    return;
  }
  if (wide && n == 64) {
    fft_w_fast64(b, p);
    return;
  }
  if (wide) {  // the octets or quads reach X_N/2
    if (fft_512_for(path, m)) {
      fft_cfft16<false>(b, p);
      fft_split16(b, p);
    } else {
      fft_cfft8<false>(b, p);
      fft_split8(b, p, 1);
    }
  } else
#endif
  {
    fft_cfft4<false>(b, p);
    fft_split_tail(b, p, fft_split4(b, p, 1));
  }
  // Z_0 gives X_0 and X_N.
  float z0r = b[0], z0i = b[1];
  b[0] = z0r + z0i;
  b[1] = 0.0f;
  b[n] = z0r - z0i;
  b[n + 1] = 0.0f;
}

[[gnu::noinline]] static void fft_fsst_any(float* b, int n) {
  int m = fft_log2_of(n);
  if (m == 0) throw ProgramEnd{" n is not a power of two for fsst", 1};
  const FftPath path = fft_path_now();
  const bool wide = fft_wide_for(path, m);
  const FftPlan& p = fft_plan_for(m, wide);
  const float sc = 1.0f / static_cast<float>(n);
#if FFT_HAVE_WIDE
  if (path == FftPath::avx512 && n >= 64 && n <= 256) {
    fft_regs_plan[m] = &p;
    if (n == 64)
      fft_z_fsst_regs<32>(b, p, sc);
    else if (n == 128)
      fft_z_fsst_regs<64>(b, p, sc);
    else
      fft_z_fsst_regs<128>(b, p, sc);
    return;
  }
#endif
  // Z_k = (X_k + conj X_N-k) + i W^-k (X_k - conj X_N-k), divided by n:
  // its inverse complex transform is the record, z_j = x_2j + i x_2j+1.
#if FFT_HAVE_WIDE
  if (path == FftPath::avx512 && n == 512) {
    fft_regs_plan[m] = &p;
    fft_z_fsst512(b, p);
    return;
  }
#endif
  float x0 = b[0], xn = b[n];
#if FFT_HAVE_WIDE
  if (fft_512_for(path, m)) {
    fft_join16(b, p, sc);  // up to Z_N/2
    b[0] = (x0 + xn) * sc;
    b[1] = (x0 - xn) * sc;
    fft_cfft16<true>(b, p);
    return;
  }
  if (wide && n == 64) {
    fft_w_fsst64(b, p, sc);
    return;
  }
  if (wide) {
    fft_join8(b, p, 1, sc);  // up to Z_N/2
    b[0] = (x0 + xn) * sc;
    b[1] = (x0 - xn) * sc;
    fft_cfft8<true>(b, p);
    return;
  }
#endif
  fft_join_tail(b, p, fft_join4(b, p, 1, sc), sc);
  b[0] = (x0 + xn) * sc;
  b[1] = (x0 - xn) * sc;
  fft_cfft4<true>(b, p);
}

// n = 64, 128, 256 on the AVX-512 path straight to the kernels in registers
// once their plans are made (fft_regs_plan; the scale 1/n of FSST exact),
// everything else by the general route.
void FAST(float* b, int n) {
#if FFT_HAVE_WIDE
  switch (n) {
    case 64:
      if (const FftPlan* p = fft_regs_plan[6]) return fft_z_fast_regs<32>(b, *p);
      break;
    case 128:
      if (const FftPlan* p = fft_regs_plan[7]) return fft_z_fast_regs<64>(b, *p);
      break;
    case 256:
      if (const FftPlan* p = fft_regs_plan[8]) return fft_z_fast_regs<128>(b, *p);
      break;
    case 512:
      if (const FftPlan* p = fft_regs_plan[9]) return fft_z_fast512(b, *p);
      break;
    default:
      break;
  }
#endif
  fft_fast_any(b, n);
}

void FSST(float* b, int n) {
#if FFT_HAVE_WIDE
  switch (n) {
    case 64:
      if (const FftPlan* p = fft_regs_plan[6]) return fft_z_fsst_regs<32>(b, *p, 1.0f / 64);
      break;
    case 128:
      if (const FftPlan* p = fft_regs_plan[7]) return fft_z_fsst_regs<64>(b, *p, 1.0f / 128);
      break;
    case 256:
      if (const FftPlan* p = fft_regs_plan[8]) return fft_z_fsst_regs<128>(b, *p, 1.0f / 256);
      break;
    case 512:
      if (const FftPlan* p = fft_regs_plan[9]) return fft_z_fsst512(b, *p);
      break;
    default:
      break;
  }
#endif
  fft_fsst_any(b, n);
}
