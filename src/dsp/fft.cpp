// FAST / FSST (layout and scaling in fft.h), in place on the caller's array.
//
// The n real samples are read as n/2 complex values z_j = x_2j + i x_2j+1,
// transformed by a complex FFT of length N = n/2 (radix-2^2 decimation in
// frequency, then a bit-reversal permutation), and split into the half
// spectrum of the real record:
//   X_k = (Z_k + conj Z_N-k)/2 - i W^k (Z_k - conj Z_N-k)/2,  W = e^(-2 pi i/n).
// The inverse runs the split backwards, then the inverse complex transform. Twiddles come from tables made once per
// length (in double precision, rounded to single); no data work array.
// The pass formulation in fft_passes.cpp computes the same thing.
#include "dsp/fft.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "common/program_end.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Four floats: two complex values (re, im, re, im).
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

// x times a twiddle pair held as wr = (c0, c0, c1, c1), wi = (-s0, s0, -s1, s1),
// or (Inv) times its conjugate.
template <bool Inv>
inline V4 cmul(V4 x, const float* w) {
  if (Inv) return x * load(w) - swap_ri(x) * load(w + 4);
  return x * load(w) + swap_ri(x) * load(w + 4);
}
// x times -i, or (Inv) times +i
template <bool Inv>
inline V4 mul_mi(V4 x) {
  V4 t = neg_im(swap_ri(x));
  return Inv ? neg_all(t) : t;
}

void put_twiddle_pair(float* w, double a0, double a1) {
  float c0 = static_cast<float>(std::cos(a0)), s0 = static_cast<float>(std::sin(a0));
  float c1 = static_cast<float>(std::cos(a1)), s1 = static_cast<float>(std::sin(a1));
  float t[8] = {c0, c0, c1, c1, -s0, s0, -s1, s1};
  for (int i = 0; i < 8; ++i) w[i] = t[i];
}

// Bit reversal in tiles of 2^kTile x 2^kTile values: index (a, m, b) with a
// and b of kTile bits goes to (rev b, rev m, rev a), so the values of one
// tile come from 2^kTile short runs and go to as many.
constexpr int kTile = 3;
constexpr std::uint8_t kRev3[8] = {0, 4, 2, 6, 1, 5, 3, 7};

inline void swap_c(float* z, std::uint32_t i, std::uint32_t j) {
  std::uint64_t ta, tb;
  std::memcpy(&ta, z + 2 * i, 8);
  std::memcpy(&tb, z + 2 * j, 8);
  std::memcpy(z + 2 * i, &tb, 8);
  std::memcpy(z + 2 * j, &ta, 8);
}

// Everything one length needs, made on first use.
struct Plan {
  int N = 0;                // complex length n/2
  int lg = 0;               // log2 N
  std::vector<float> tw;    // the stages' twiddle pairs, largest block first
  std::vector<std::uint32_t> rev;  // bit-reversal swaps (i, j), i < j, or tile pairs
  std::vector<float> half;  // cos, sin of 2 pi k/n, k = 0..N/2
  std::vector<float> hw;    // e^(-2 pi i k/n) as twiddle pairs k, k+1 for k = 1, 3, ...
};

const Plan& plan_for(int m) {
  static std::unique_ptr<Plan> plans[16];
  std::unique_ptr<Plan>& p = plans[m];
  if (p) return *p;
  p = std::make_unique<Plan>();
  int n = 1 << m;
  int N = n / 2, lg = m - 1;
  p->N = N;
  p->lg = lg;
  const double tau = 2.0 * M_PI;
  int L = N;
  if (lg % 2 == 1 && N >= 4) {  // radix-2 stage: W_N^j
    for (int j = 0; j < N / 2; j += 2) {
      float w[8];
      put_twiddle_pair(w, -tau * j / N, -tau * (j + 1) / N);
      p->tw.insert(p->tw.end(), w, w + 8);
    }
  }
  if (lg % 2 == 1) L = N / 2;
  for (; L >= 8; L /= 4) {  // radix-4 stages: W_L^j, W_L^2j, W_L^3j
    for (int j = 0; j < L / 4; j += 2) {
      for (int q = 1; q <= 3; ++q) {
        float w[8];
        put_twiddle_pair(w, -tau * q * j / L, -tau * q * (j + 1) / L);
        p->tw.insert(p->tw.end(), w, w + 8);
      }
    }
  }
  auto bitrev = [](std::uint32_t i, int bits) {
    std::uint32_t r = 0;
    for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1u) << (bits - 1 - b);
    return r;
  };
  if (lg >= 2 * kTile) {
    // Tiles: the middle bits m and their reverse, each pair once.
    int mid = lg - 2 * kTile;
    for (std::uint32_t m = 0; m < (1u << mid); ++m) {
      std::uint32_t r = bitrev(m, mid);
      if (m <= r) {
        p->rev.push_back(m << kTile);
        p->rev.push_back(r << kTile);
      }
    }
  } else {
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(N); ++i) {
      std::uint32_t r = bitrev(i, lg);
      if (i < r) {
        p->rev.push_back(i);
        p->rev.push_back(r);
      }
    }
  }
  for (int k = 0; k <= N / 2; ++k) {
    p->half.push_back(static_cast<float>(std::cos(tau * k / n)));
    p->half.push_back(static_cast<float>(std::sin(tau * k / n)));
  }
  for (int k = 1; k + 1 < N / 2; k += 2) {
    float w[8];
    put_twiddle_pair(w, -tau * k / n, -tau * (k + 1) / n);
    p->hw.insert(p->hw.end(), w, w + 8);
  }
  return *p;
}

// Complex FFT of the N values z (interleaved), in place, natural order:
// kernel e^(-2 pi i jk/N), or (Inv) e^(+2 pi i jk/N); unscaled.
template <bool Inv>
void cfft(float* z, const Plan& p) {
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
        store(z + 2 * (j + h), cmul<Inv>(a - b, w));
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
        V4 a = x0 + x2, b = x1 + x3, c = x0 - x2, d = mul_mi<Inv>(x1 - x3);
        store(p0 + 2 * j, a + b);
        store(p1 + 2 * j, cmul<Inv>(a - b, wj + 8));
        store(p2 + 2 * j, cmul<Inv>(c + d, wj));
        store(p3 + 2 * j, cmul<Inv>(c - d, wj + 16));
      }
    }
    w += 24 * (s / 2);
  }
  if (L == 4) {  // last radix-2^2 stage, no twiddles
    for (int base = 0; base < N; base += 4) {
      float* p = z + 2 * base;
      V4 v0 = load(p), v1 = load(p + 4);
      V4 ab = v0 + v1, cd = v0 - v1;  // (a, b), (c, d)
      V4 A = lo_lo(ab, cd);           // (a, c)
      V4 B = swap_hi(hi_hi(ab, cd));  // (b, -i d), or (Inv) (b, i d)
      B = Inv ? neg_2(B) : neg_3(B);
      V4 S = A + B, D = A - B;        // (y0, y2), (y1, y3)
      store(p, lo_lo(S, D));
      store(p + 4, hi_hi(S, D));
    }
  }
  const std::uint32_t* r = p.rev.data();
  const std::size_t nr = p.rev.size();
  if (p.lg < 2 * kTile) {
    for (std::size_t k = 0; k < nr; k += 2) swap_c(z, r[k], r[k + 1]);
    return;
  }
  const int hi = p.lg - kTile;
  for (std::size_t k = 0; k < nr; k += 2) {
    std::uint32_t mi = r[k], mj = r[k + 1];
    for (std::uint32_t a = 0; a < 8; ++a) {
      for (std::uint32_t b = 0; b < 8; ++b) {
        std::uint32_t i = (a << hi) | mi | b;
        std::uint32_t j = (std::uint32_t(kRev3[b]) << hi) | mj | kRev3[a];
        if (mi != mj || i < j) swap_c(z, i, j);
      }
    }
  }
}

int log2_of(int n) {
  for (int m = 1; m <= 15; ++m)
    if ((1 << m) == n) return m;
  return 0;
}

}  // namespace

void FAST(float* b, int n) {
  int m = log2_of(n);
  if (m == 0) throw ProgramEnd{" n is not a power of two for fast", 1};
  const Plan& p = plan_for(m);
  const int N = p.N;
  cfft<false>(b, p);
  // Split Z into X: pairs k, N - k share their inputs.
  float z0r = b[0], z0i = b[1];
  b[0] = z0r + z0i;
  b[1] = 0.0f;
  b[n] = z0r - z0i;
  b[n + 1] = 0.0f;
  // Two bins at a time: (k, k+1) with (N-k, N-k-1).
  const float* hw = p.hw.data();
  int k = 1;
  for (; k + 1 < N / 2; k += 2, hw += 8) {
    float* u = b + 2 * k;
    float* v = b + 2 * (N - k - 1);
    V4 U = load(u), Vc = neg_im(swap_halves(load(v)));
    V4 E = splat(0.5f) * (U + Vc);
    V4 T = cmul<false>(mul_mi<false>(splat(0.5f) * (U - Vc)), hw);
    store(u, E + T);
    store(v, swap_halves(neg_im(E - T)));
  }
  const float* h = p.half.data();
  for (; k <= N / 2; ++k) {
    float* u = b + 2 * k;
    float* v = b + 2 * (N - k);
    float ur = u[0], ui = u[1], vr = v[0], vi = v[1];
    // E = (Z_k + conj Z_N-k)/2, O = (Z_k - conj Z_N-k)/(2i)
    float er = 0.5f * (ur + vr), ei = 0.5f * (ui - vi);
    float or_ = 0.5f * (ui + vi), oi = -0.5f * (ur - vr);
    float c = h[2 * k], s = h[2 * k + 1];
    // W^k O with W^k = c - i s
    float tr = c * or_ + s * oi, ti = c * oi - s * or_;
    u[0] = er + tr;
    u[1] = ei + ti;
    // X_N-k = conj(E) - conj(W^k O)... as W^(N-k) = -conj(W^k)
    if (k != N - k) {
      v[0] = er - tr;
      v[1] = ti - ei;
    }
  }
}

void FSST(float* b, int n) {
  int m = log2_of(n);
  if (m == 0) throw ProgramEnd{" n is not a power of two for fsst", 1};
  const Plan& p = plan_for(m);
  const int N = p.N;
  const float sc = 1.0f / static_cast<float>(n);
  // Z_k = (X_k + conj X_N-k) + i W^-k (X_k - conj X_N-k), divided by n:
  // its inverse complex transform is the record, z_j = x_2j + i x_2j+1.
  float x0 = b[0], xn = b[n];
  b[0] = (x0 + xn) * sc;
  b[1] = (x0 - xn) * sc;
  const float* hw = p.hw.data();
  const V4 vs = splat(sc);
  int k = 1;
  for (; k + 1 < N / 2; k += 2, hw += 8) {
    float* u = b + 2 * k;
    float* v = b + 2 * (N - k - 1);
    V4 U = load(u), Vc = neg_im(swap_halves(load(v)));
    V4 E = U + Vc;
    V4 T = mul_mi<true>(cmul<true>(U - Vc, hw));  // i W^-k D
    store(u, (E + T) * vs);
    store(v, swap_halves(neg_im(E - T)) * vs);
  }
  const float* h = p.half.data();
  for (; k <= N / 2; ++k) {
    float* u = b + 2 * k;
    float* v = b + 2 * (N - k);
    float ur = u[0], ui = u[1], vr = v[0], vi = v[1];
    float er = ur + vr, ei = ui - vi;  // X_k + conj X_N-k
    float dr = ur - vr, di = ui + vi;  // X_k - conj X_N-k
    float c = h[2 * k], s = h[2 * k + 1];
    // i W^-k D with W^-k = c + i s: i (c dr - s di) - (s dr + c di)
    float tr = -(s * dr + c * di), ti = c * dr - s * di;
    u[0] = (er + tr) * sc;
    u[1] = (ei + ti) * sc;
    if (k != N - k) {
      // Z_N-k = conj(E - T)
      v[0] = (er - tr) * sc;
      v[1] = (ti - ei) * sc;
    }
  }
  cfft<true>(b, p);
}
