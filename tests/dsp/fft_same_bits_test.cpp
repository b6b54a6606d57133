// FAST and FSST give the same bits on every processor: the wide kernels
// (AVX2 and AVX-512, taken where the processor has them; each also forced
// by name) and the portable ones must agree in
// every output bit, for every length and both directions. On a processor
// without the wide kernels both runs take the portable path.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "dsp/fft.h"

namespace {

// Records that reach the roundings in different ways: values of one size,
// values spread over many binary orders (products and sums round at very
// different places, so a fused or reordered step shows), and a tone on a
// large offset (sums that cancel).
struct Kind {
  const char* name;
  float (*value)(std::mt19937& gen, int j, int n);
};
float uniform(std::mt19937& gen, int, int) { return std::uniform_real_distribution<float>(-1.0f, 1.0f)(gen); }
float spread(std::mt19937& gen, int, int) {
  float m = std::uniform_real_distribution<float>(-1.0f, 1.0f)(gen);
  return std::ldexp(m, std::uniform_int_distribution<int>(-40, 40)(gen));
}
float offset_tone(std::mt19937& gen, int j, int n) {
  return 1000.0f + std::sin(2.0f * 3.14159265f * 7.0f * j / n) + 1e-3f * uniform(gen, j, n);
}
const Kind kKinds[] = {{"uniform", uniform}, {"spread", spread}, {"offset tone", offset_tone}};

std::vector<float> record(const Kind& kind, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<float> b(n + 2);
  for (int j = 0; j < n + 2; ++j) b[j] = kind.value(gen, j, n);
  return b;
}

// Runs f on a copy of b with the given path forced.
std::vector<float> on_path(void (*f)(float*, int), std::vector<float> b, int n, bool portable) {
  bool was = fft_portable(portable);
  f(b.data(), n);
  fft_portable(was);
  return b;
}
std::vector<float> on_path(void (*f)(float*, int), std::vector<float> b, int n, FftPath path) {
  FftPath was = fft_use_path(path);
  f(b.data(), n);
  fft_use_path(was);
  return b;
}

// "" when a and b hold the same bits, else how many values differ and where first.
std::string bit_difference(const std::vector<float>& a, const std::vector<float>& b) {
  int count = 0, first = -1;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) {
      if (first < 0) first = static_cast<int>(i);
      ++count;
    }
  if (count == 0) return "";
  char text[120];
  std::snprintf(text, sizeof text, "%d values differ, first b[%d]: %a portable, %a other", count, first, a[first],
                b[first]);
  return text;
}

}  // namespace

TEST(FftSameBits, BothPathsAgreeForEveryLengthAndDirection) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    for (int m = 1; m <= 20; ++m) {
      const int n = 1 << m;
      // forward on a record; inverse on an arbitrary packed spectrum (unused
      // slots b[1], b[n + 1] included) and on the forward's own output
      std::vector<float> x = record(kind, n, 7 * m + 1);
      std::vector<float> X = on_path(FAST, x, n, true);
      EXPECT_EQ(bit_difference(X, on_path(FAST, x, n, false)), "") << "FAST n = " << n;
      std::vector<float> s = record(kind, n, 7 * m + 2);
      EXPECT_EQ(bit_difference(on_path(FSST, s, n, true), on_path(FSST, s, n, false)), "") << "FSST n = " << n;
      EXPECT_EQ(bit_difference(on_path(FSST, X, n, true), on_path(FSST, X, n, false)), "")
          << "FSST of FAST n = " << n;
    }
  }
}

TEST(FftSameBits, EachWidePathAgreesWithThePortableOne) {
  for (FftPath path : {FftPath::avx2, FftPath::avx512}) {
    if (!fft_has_path(path)) continue;  // the best path, checked above, is then a lower one
    SCOPED_TRACE(path == FftPath::avx2 ? "avx2" : "avx512");
    for (const Kind& kind : kKinds) {
      SCOPED_TRACE(kind.name);
      for (int m = 1; m <= 20; ++m) {
        const int n = 1 << m;
        std::vector<float> x = record(kind, n, 7 * m + 3);
        std::vector<float> X = on_path(FAST, x, n, true);
        EXPECT_EQ(bit_difference(X, on_path(FAST, x, n, path)), "") << "FAST n = " << n;
        std::vector<float> s = record(kind, n, 7 * m + 4);
        EXPECT_EQ(bit_difference(on_path(FSST, s, n, true), on_path(FSST, s, n, path)), "") << "FSST n = " << n;
        EXPECT_EQ(bit_difference(on_path(FSST, X, n, true), on_path(FSST, X, n, path)), "")
            << "FSST of FAST n = " << n;
      }
    }
  }
}
