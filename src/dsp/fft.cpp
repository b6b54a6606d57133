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
// Three code paths compute the same thing, bit for bit, each in a file of
// its own behind fft_internal.h:
//  - portable (fft_portable.cpp): vectors of two complex values (SSE2, or
//    plain C++ elsewhere);
//  - wide (fft_avx2.cpp): vectors of four complex values with AVX2, chosen at
//    run time when the processor has it (n >= 32); its stages below kBlock
//    values run block by block while the block is in the first-level cache,
//    and at n = 64 the stages and the split or join quads run on values held
//    in registers;
//  - AVX-512 (fft_avx512.cpp; n >= 64, where the processor has it): vectors
//    of eight complex values, stages fused in pairs on values held in
//    registers so the array is read and written about half as often; n = 64,
//    128 and 256 wholly in registers, entered straight from FAST and FSST,
//    their last 32 values loaded aligned to the array's end
//    (fft_z_load_regs); n = 512 by the staged passes with its lengths fixed,
//    entered alike.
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
// This file holds what the paths share: the plans and their tables, the
// choice of path, and FAST and FSST.
#include "dsp/fft.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/program_end.h"
#include "dsp/fft_internal.h"

// ---------------------------------------------------------------------------
// Tables.

constexpr int kMaxLog2 = 20;  // n up to 2^20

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

// The wide plans where the processor has AVX2 and N >= 16 (the AVX-512
// kernels from N = 32 on, fft_fast_any).
static bool fft_wide_for(FftPath path, int m) { return path != FftPath::portable && m >= 5; }

// The plans of n = 64 to 512 (by log2 n) while the calls take the
// AVX-512 path: FAST and FSST find their kernels in registers (and those of
// n = 512) through them with little work before. Set by the general route, cleared when the path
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
  if (path == FftPath::avx512 && m >= 6) {
    if (m <= 9) fft_regs_plan[m] = &p;
    fft_fast_avx512(b, p);
    return;
  }
  if (wide) {
    fft_fast_avx2(b, p);
    return;
  }
#endif
  fft_fast_portable(b, p);
}

[[gnu::noinline]] static void fft_fsst_any(float* b, int n) {
  int m = fft_log2_of(n);
  if (m == 0) throw ProgramEnd{" n is not a power of two for fsst", 1};
  const FftPath path = fft_path_now();
  const bool wide = fft_wide_for(path, m);
  const FftPlan& p = fft_plan_for(m, wide);
  const float sc = 1.0f / static_cast<float>(n);
#if FFT_HAVE_WIDE
  if (path == FftPath::avx512 && m >= 6) {
    if (m <= 9) fft_regs_plan[m] = &p;
    fft_fsst_avx512(b, p, sc);
    return;
  }
  if (wide) {
    fft_fsst_avx2(b, p, sc);
    return;
  }
#endif
  fft_fsst_portable(b, p, sc);
}

// n = 64, 128, 256 on the AVX-512 path straight to the kernels in registers,
// and n = 512 to its passes with the lengths fixed, once their plans are made (fft_regs_plan; the scale 1/n of FSST exact),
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
