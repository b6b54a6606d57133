#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/program_end.h"
#include "dsp/fft.h"
#include "dsp/fft_passes.h"
#include "support.h"

namespace {

std::vector<float> random_record(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<float> b(n + 2);
  for (int j = 0; j < n; ++j) b[j] = u(gen);
  return b;
}

// X_k = sum_j x_j e^(-2 pi i jk/n), k = 0..n/2, in double precision.
std::vector<std::complex<double>> dft(const std::vector<float>& x, int n) {
  std::vector<double> c(n), s(n);
  for (int q = 0; q < n; ++q) {
    c[q] = std::cos(2.0 * M_PI * q / n);
    s[q] = std::sin(2.0 * M_PI * q / n);
  }
  std::vector<std::complex<double>> X(n / 2 + 1);
  for (int k = 0; k <= n / 2; ++k) {
    double re = 0.0, im = 0.0;
    long q = 0;
    for (int j = 0; j < n; ++j) {
      re += x[j] * c[q];
      im -= x[j] * s[q];
      q += k;
      if (q >= n) q -= n;
    }
    X[k] = {re, im};
  }
  return X;
}

constexpr double kEps = 1.1920929e-7;  // single-precision epsilon

// Both formulations of the pair must meet every property.
struct Pair {
  const char* name;
  void (*fwd)(float*, int);
  void (*inv)(float*, int);
};
// FAST/FSST on the portable path, whatever the processor offers.
void fast_portable(float* b, int n) {
  bool was = fft_portable(true);
  try {
    FAST(b, n);
  } catch (...) {
    fft_portable(was);
    throw;
  }
  fft_portable(was);
}
void fsst_portable(float* b, int n) {
  bool was = fft_portable(true);
  try {
    FSST(b, n);
  } catch (...) {
    fft_portable(was);
    throw;
  }
  fft_portable(was);
}
const Pair kPairs[] = {{"FAST/FSST", FAST, FSST},
                       {"FAST/FSST portable", fast_portable, fsst_portable},
                       {"passes", fast_passes, fsst_passes}};

}  // namespace

TEST(Fft, ForwardMatchesDirectTransformWithinLogBound) {
  for (const Pair& P : kPairs) {
    SCOPED_TRACE(P.name);
    for (int m = 1; m <= 14; ++m) {
      int n = 1 << m;
      std::vector<float> b = random_record(n, 100 + m);
      auto X = dft(b, n);
      double rms = 0.0;
      for (int j = 0; j < n; ++j) rms += double(b[j]) * b[j];
      rms = std::sqrt(rms);  // ||x||_2 = rms size of a bin
      P.fwd(b.data(), n);
      EXPECT_EQ(b[1], 0.0f) << n;
      EXPECT_EQ(b[n + 1], 0.0f) << n;
      double worst = std::abs(b[0] - X[0].real());
      for (int k = 1; k < n / 2; ++k)
        worst = std::max(worst, std::abs(std::complex<double>(b[2 * k], b[2 * k + 1]) - X[k]));
      worst = std::max(worst, std::abs(b[n] - X[n / 2].real()));
      EXPECT_LE(worst, 2.0 * m * kEps * rms) << "n = " << n;
    }
  }
}

TEST(Fft, InverseUndoesForwardForEveryLength) {
  for (const Pair& P : kPairs) {
    SCOPED_TRACE(P.name);
    // the pass formulation stops at 2^15; FAST and FSST go on to 2^20
    const int top = P.fwd == fast_passes ? 15 : 20;
    for (int m = 1; m <= top; ++m) {
      int n = 1 << m;
      std::vector<float> x = random_record(n, m);
      std::vector<float> b = x;
      P.fwd(b.data(), n);
      P.inv(b.data(), n);
      double worst = 0.0;
      for (int j = 0; j < n; ++j) worst = std::max(worst, double(std::abs(b[j] - x[j])));
      EXPECT_LE(worst, 2.0 * m * kEps) << "n = " << n;
    }
  }
}

TEST(Fft, SmallCasesExactly) {
  for (const Pair& P : kPairs) {
    SCOPED_TRACE(P.name);
    float b2[4] = {3.0f, 5.0f, 7.0f, 7.0f};
    P.fwd(b2, 2);
    EXPECT_EQ(std::vector<float>(b2, b2 + 4), (std::vector<float>{8, 0, -2, 0}));

    // x = (x0, x1, x2, x3) -> (sum, 0, x0 - x2, x3 - x1, x0 - x1 + x2 - x3, 0)
    float b4[6] = {1.0f, 2.0f, 4.0f, 8.0f, 9.0f, 9.0f};
    P.fwd(b4, 4);
    EXPECT_EQ(std::vector<float>(b4, b4 + 6), (std::vector<float>{15, 0, -3, 6, -5, 0}));
  }
}

TEST(Fft, ImpulseAndConstantExactly) {
  for (const Pair& P : kPairs) {
    SCOPED_TRACE(P.name);
    for (int m = 1; m <= 14; ++m) {
      int n = 1 << m;
      std::vector<float> b(n + 2, 0.0f);
      b[0] = 1.0f;
      P.fwd(b.data(), n);
      for (int k = 0; k <= n / 2; ++k) {
        ASSERT_EQ(b[2 * k], 1.0f) << "n = " << n << " k = " << k;
        ASSERT_EQ(b[2 * k + 1], 0.0f) << "n = " << n << " k = " << k;
      }
      std::vector<float> c(n + 2, 0.5f);
      P.fwd(c.data(), n);
      ASSERT_EQ(c[0], 0.5f * n) << n;
      for (int i = 1; i < n + 2; ++i) ASSERT_EQ(std::abs(c[i]), 0.0f) << "n = " << n << " i = " << i;
    }
  }
}

TEST(Fft, InverseIgnoresUnusedSlotsAndKeepsNyquist) {
  for (const Pair& P : kPairs) {
    SCOPED_TRACE(P.name);
    for (int n : {2, 8, 64, 2048}) {
      std::vector<float> a = random_record(n, n);
      P.fwd(a.data(), n);
      a[n] = 0.75f;  // a Nyquist value of our own
      std::vector<float> b = a;
      b[1] = 123.0f;
      b[n + 1] = -9.5f;
      P.inv(a.data(), n);
      P.inv(b.data(), n);
      for (int j = 0; j < n; ++j) ASSERT_EQ(a[j], b[j]) << "n = " << n << " j = " << j;
      EXPECT_EQ(a[n], 0.75f);
      EXPECT_EQ(b[n], 0.75f);
      EXPECT_EQ(b[n + 1], -9.5f);
    }
  }
}

// The kernels that hold a short record in registers read b[1] and b[n + 1]
// along with their neighbours and drop the lanes they land in: no value
// there, not even one that is not a number, may reach the record, and
// b[n], b[n + 1] stay as they were; on every code path the processor has.
TEST(Fft, InverseIgnoresUnusedSlotsOnEveryPath) {
  const float kNan = std::numeric_limits<float>::quiet_NaN();
  for (FftPath path : {FftPath::portable, FftPath::avx2, FftPath::avx512}) {
    if (!fft_has_path(path)) continue;
    const FftPath was = fft_use_path(path);
    for (int n = 2; n <= 4096; n *= 2) {
      SCOPED_TRACE("path " + std::to_string(static_cast<int>(path)) + ", n = " + std::to_string(n));
      std::vector<float> a = random_record(n, 7 * n);
      FAST(a.data(), n);
      std::vector<float> b = a;
      b[1] = kNan;
      b[n + 1] = kNan;
      FSST(a.data(), n);
      FSST(b.data(), n);
      for (int j = 0; j < n; ++j) ASSERT_EQ(a[j], b[j]) << "j = " << j;
      EXPECT_EQ(b[n], a[n]);
      EXPECT_TRUE(std::isnan(b[n + 1]));
    }
    fft_use_path(was);
  }
}

TEST(Fft, InverseOfSingleBinIsCosine) {
  for (const Pair& P : kPairs) {
    SCOPED_TRACE(P.name);
    // bin 3 = 1 - 2i of n = 16: x_j = (2/n) (cos(2 pi 3j/n) + 2 sin(2 pi 3j/n))
    const int n = 16;
    std::vector<float> b(n + 2, 0.0f);
    b[6] = 1.0f;
    b[7] = -2.0f;
    P.inv(b.data(), n);
    for (int j = 0; j < n; ++j) {
      double a = 2.0 * M_PI * 3 * j / n;
      EXPECT_NEAR(b[j], 2.0 / n * (std::cos(a) + 2.0 * std::sin(a)), 1e-6) << j;
    }
  }
}

TEST(Fft, LengthsThatAreNotPowersOfTwoEndTheProgram) {
  for (const Pair& P : kPairs) {
    SCOPED_TRACE(P.name);
    float b[64] = {};
    const int too_long = P.fwd == fast_passes ? 1 << 16 : 1 << 21;
    for (int n : {48, 0, -8, 3, too_long}) {
      SCOPED_TRACE("n = " + std::to_string(n));
      EXPECT_EQ(support::expect_end([&] { P.fwd(b, n); }, 1).message, " n is not a power of two for fast");
      EXPECT_EQ(support::expect_end([&] { P.inv(b, n); }, 1).message, " n is not a power of two for fsst");
    }
  }
}
