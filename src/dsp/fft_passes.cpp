// The pass formulation of the real FFT pair (layout and scaling in fft.h).
//
// The n real samples are transformed as they stand: radix-2 and radix-4
// passes over the whole array (FR2TR, FR4TR; FR4SYN runs them backwards),
// then two in-place reorderings (FORD1, FORD2) bring the result into the
// packed half-spectrum order. Twiddles are not tabulated: each angle group
// costs one cos and one sin, the second and third powers come from products.
// Everything is single precision; no work array.
#include "dsp/fft_passes.h"

#include <cmath>

#include "common/program_end.h"

namespace {

// Transform constants, written afresh by every call of FAST and FSST.
struct Con {
  float pii;    // pi = 4 atan(1)
  float p7;     // 1/sqrt(2)
  float p7two;  // 2/sqrt(2)
};
Con con;

void set_constants() {
  con.pii = 4.0f * std::atan(1.0f);
  con.p7 = 1.0f / std::sqrt(2.0f);
  con.p7two = 2.0f * con.p7;
}

// m with 2^m = n, 1 <= m <= 15; 0 when n is not such a power of two.
int log2_of(int n) {
  for (int m = 1; m <= 15; ++m)
    if ((1 << m) == n) return m;
  return 0;
}

// Fifteen nested counting loops over the limits L(1..15): the outermost runs
// 2..L(15) step 2, each inner one from the enclosing value to L(k) in steps
// of L(k+1); f gets every value of the innermost counter. L[16] = 2 stands
// for the step of the outermost loop.
template <class F>
void nest(const int* L, int k, int from, F& f) {
  for (int j = from; j <= L[k]; j += L[k + 1]) {
    if (k == 1)
      f(j);
    else
      nest(L, k - 1, j, f);
  }
}

// Radix-2 butterfly over two blocks of len values.
void FR2TR(int len, float* b0, float* b1) {
  for (int k = 0; k < len; ++k) {
    float t = b0[k] + b1[k];
    b1[k] = b0[k] - b1[k];
    b0[k] = t;
  }
}

// The frame shared by the radix-4 passes: counter limits, the bit-reversed
// angle counter th2 = 0, 2, ... nn/4 - 2, and the group pairs (jr, ji).
// zero(): the zero-angle and pi/4 groups; general(c1, s1, j0, k0): the group
// at block offset j0 paired with the one at k0.
template <class Zero, class General>
void r4frame(int len, int nn, float sgn, Zero zero, General general) {
  int L[17];
  L[1] = nn / 4;
  for (int k = 2; k <= 15; ++k) {
    if (L[k - 1] < 2) L[k - 1] = 2;
    if (L[k - 1] == 2)
      L[k] = 2;
    else
      L[k] = L[k - 1] / 2;
  }
  L[16] = 2;
  float piovn = con.pii / static_cast<float>(nn);
  int ji = 3, jl = 2, jr = 2;
  auto step = [&](int jthet) {
    int th2 = jthet - 2;
    if (th2 <= 0) {
      zero();
      return;
    }
    float arg = static_cast<float>(th2) * piovn;
    float c1 = std::cos(arg);
    float s1 = sgn * std::sin(arg);
    int int4 = len * 4;
    general(c1, s1, jr * int4, ji * int4);
    jr += 2;
    ji -= 2;
    if (ji <= jl) {
      ji = 2 * jr - 1;
      jl = jr;
    }
  };
  nest(L, 15, 2, step);
}

// Powers of the twiddle from c1, s1 as the passes form them.
struct Tw {
  float c1, s1, c2, s2, c3, s3;
  Tw(float c, float s) : c1(c), s1(s) {
    c2 = c1 * c1 - s1 * s1;
    s2 = c1 * s1 + c1 * s1;
    c3 = c1 * c2 - s1 * s2;
    s3 = c2 * s1 + s2 * c1;
  }
};

// One radix-4 analysis pass; b0..b3 are the quarter blocks of the array at
// 0, len, 2 len, 3 len and b4..b7 the same blocks again.
void FR4TR(int len, int nn, float* b0, float* b1, float* b2, float* b3, float* b4,
           float* b5, float* b6, float* b7) {
  auto zero = [&] {
    for (int k = 0; k < len; ++k) {
      float t0 = b0[k] + b2[k];
      float t1 = b1[k] + b3[k];
      b2[k] = b0[k] - b2[k];
      b3[k] = b1[k] - b3[k];
      b0[k] = t0 + t1;
      b1[k] = t0 - t1;
    }
    if (nn <= 4) return;
    for (int k = 4 * len; k < 5 * len; ++k) {
      float pr = con.p7 * (b1[k] - b3[k]);
      float pi = con.p7 * (b1[k] + b3[k]);
      b3[k] = b2[k] + pi;
      b1[k] = pi - b2[k];
      b2[k] = b0[k] - pr;
      b0[k] = b0[k] + pr;
    }
  };
  auto general = [&](float c, float s, int j0, int k0) {
    Tw w(c, s);
    for (int t = 0; t < len; ++t) {
      int j = j0 + t, k = k0 + t;
      float t1 = b1[j] * w.c1 - b5[k] * w.s1;
      float t5 = b1[j] * w.s1 + b5[k] * w.c1;
      float t2 = b2[j] * w.c2 - b6[k] * w.s2;
      float t6 = b2[j] * w.s2 + b6[k] * w.c2;
      float t3 = b3[j] * w.c3 - b7[k] * w.s3;
      float t7 = b3[j] * w.s3 + b7[k] * w.c3;
      float t0 = b0[j] + t2;
      float t4 = b4[k] + t6;
      t2 = b0[j] - t2;
      t6 = b4[k] - t6;
      float u1 = t1 + t3;
      float u5 = t5 + t7;
      float u3 = t1 - t3;
      float u7 = t5 - t7;
      b0[j] = t0 + u1;
      b7[k] = t4 + u5;
      b6[k] = t0 - u1;
      b1[j] = u5 - t4;
      b2[j] = t2 - u7;
      b5[k] = t6 + u3;
      b4[k] = t2 + u7;
      b3[j] = u3 - t6;
    }
  };
  r4frame(len, nn, 1.0f, zero, general);
}

// One radix-4 synthesis pass, the inverse of FR4TR up to a factor 4.
void FR4SYN(int len, int nn, float* b0, float* b1, float* b2, float* b3, float* b4,
            float* b5, float* b6, float* b7) {
  auto zero = [&] {
    for (int k = 0; k < len; ++k) {
      float t0 = b0[k] + b1[k];
      float t1 = b0[k] - b1[k];
      float t2 = b2[k] * 2.0f;
      float t3 = b3[k] * 2.0f;
      b0[k] = t0 + t2;
      b2[k] = t0 - t2;
      b1[k] = t1 + t3;
      b3[k] = t1 - t3;
    }
    if (nn <= 4) return;
    for (int k = 4 * len; k < 5 * len; ++k) {
      float t0 = b0[k] - b2[k];
      float t1 = b1[k] + b3[k];
      b0[k] = (b0[k] + b2[k]) * 2.0f;
      b2[k] = (b3[k] - b1[k]) * 2.0f;
      b1[k] = (t0 + t1) * con.p7two;
      b3[k] = (t1 - t0) * con.p7two;
    }
  };
  auto general = [&](float c, float s, int j0, int k0) {
    Tw w(c, s);
    for (int t = 0; t < len; ++t) {
      int j = j0 + t, k = k0 + t;
      float t0 = b0[j] + b6[k];
      float t1 = b7[k] - b1[j];
      float t2 = b0[j] - b6[k];
      float t3 = b7[k] + b1[j];
      float t4 = b2[j] + b4[k];
      float t5 = b5[k] - b3[j];
      float t6 = b5[k] + b3[j];
      float t7 = b4[k] - b2[j];
      b0[j] = t0 + t4;
      b4[k] = t1 + t5;
      b1[j] = (t2 + t6) * w.c1 - (t3 + t7) * w.s1;
      b5[k] = (t2 + t6) * w.s1 + (t3 + t7) * w.c1;
      b2[j] = (t0 - t4) * w.c2 - (t1 - t5) * w.s2;
      b6[k] = (t0 - t4) * w.s2 + (t1 - t5) * w.c2;
      b3[j] = (t2 - t6) * w.c3 - (t3 - t7) * w.s3;
      b7[k] = (t2 - t6) * w.s3 + (t3 - t7) * w.c3;
    }
  };
  r4frame(len, nn, -1.0f, zero, general);
}

// First reordering: within each block of positions 2^r + 1 .. 2^(r+1)
// (1-based, r >= 2) the even positions are reversed.
void FORD1(int m, float* b) {
  int n = 1 << m;
  int k = 4, kl = 2;
  for (int j = 4; j <= n; j += 2) {
    if (k > j) {
      float t = b[j - 1];
      b[j - 1] = b[k - 1];
      b[k - 1] = t;
    }
    k -= 2;
    if (k <= kl) {
      k = 2 * j;
      kl = j;
    }
  }
}

// Second reordering: the n/2 pairs (b(2q+1), b(2q+2)) in bit-reversed order
// over m - 1 bits.
void FORD2(int m, float* b) {
  int L[17];
  L[1] = 1 << m;
  for (int k = 2; k <= m; ++k) L[k] = L[k - 1] / 2;
  for (int k = m; k <= 14; ++k) L[k + 1] = 2;
  L[16] = 2;
  int ij = 2;
  auto swap_pairs = [&](int ji) {
    if (ij < ji) {
      float t = b[ij - 2];
      b[ij - 2] = b[ji - 2];
      b[ji - 2] = t;
      t = b[ij - 1];
      b[ij - 1] = b[ji - 1];
      b[ji - 1] = t;
    }
    ij += 2;
  };
  nest(L, 15, 2, swap_pairs);
}

}  // namespace

void fast_passes(float* b, int n) {
  set_constants();
  int m = log2_of(n);
  if (m == 0) throw ProgramEnd{" n is not a power of two for fast", 1};
  int nn = 1;
  if (m % 2 == 1) {
    FR2TR(n / 2, b, b + n / 2);
    nn = 2;
  }
  for (int i = 0; i < m / 2; ++i) {
    nn *= 4;
    int len = n / nn;
    FR4TR(len, nn, b, b + len, b + 2 * len, b + 3 * len, b, b + len, b + 2 * len, b + 3 * len);
  }
  FORD1(m, b);
  FORD2(m, b);
  // Into the packed layout: the Nyquist value comes out at b[1]; the
  // passes deliver the conjugate of each bin.
  float t = b[1];
  b[1] = 0.0f;
  b[n] = t;
  b[n + 1] = 0.0f;
  for (int i = 3; i < n; i += 2) b[i] = -b[i];
}

void fsst_passes(float* b, int n) {
  set_constants();
  int m = log2_of(n);
  if (m == 0) throw ProgramEnd{" n is not a power of two for fsst", 1};
  b[1] = b[n];
  for (int i = 3; i < n; i += 2) b[i] = -b[i];
  float fn = static_cast<float>(n);
  for (int i = 0; i < n; ++i) b[i] = b[i] / fn;
  FORD2(m, b);
  FORD1(m, b);
  int nn = n;
  for (int i = 0; i < m / 2; ++i) {
    int len = n / nn;
    FR4SYN(len, nn, b, b + len, b + 2 * len, b + 3 * len, b, b + len, b + 2 * len, b + 3 * len);
    nn /= 4;
  }
  if (m % 2 == 1) FR2TR(n / 2, b, b + n / 2);
}
