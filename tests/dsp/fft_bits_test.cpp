// The bits of FAST and FSST, pinned: a hash of the output on fixed records
// for every length 2..2^20, on every code path the processor has. The
// hashes were taken from the transform as it stood before its kernels were
// rewritten for speed; screens, data files and the end-to-end tests are
// built on these spectra, so a kernel may change where values are kept and
// in which order independent values are computed, never a bit of a value.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "dsp/fft.h"

namespace {

// Records made from the raw words of mt19937 (fixed by the standard) with
// exact conversions only, so they are the same wherever the test runs:
// values of one size, and values spread over 81 binary orders (where a
// product or sum rounded differently shows).
std::vector<float> record(int n, unsigned seed, bool spread) {
  std::mt19937 gen(seed);
  std::vector<float> b(n + 2);
  for (float& v : b) {
    float m = static_cast<float>(static_cast<int32_t>(gen() >> 8) - (1 << 23)) * 0x1p-23f;  // 24 bits, exact
    v = spread ? std::ldexp(m, static_cast<int>(gen() % 81) - 40) : m;
  }
  return b;
}

// FNV-1a over the bits of b[0..n+1].
std::uint64_t hash(const std::vector<float>& b) {
  std::uint64_t h = 14695981039346656037ull;
  for (float v : b) {
    std::uint32_t w = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
      h ^= (w >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  }
  return h;
}

struct Pinned {
  int m;                       // n = 2^m
  std::uint64_t fast_uniform;  // FAST of record(n, m, false)
  std::uint64_t fast_spread;   // FAST of record(n, 100 + m, true)
  std::uint64_t fsst_uniform;  // FSST of record(n, 200 + m, false)
  std::uint64_t fsst_spread;   // FSST of record(n, 300 + m, true)
};

// clang-format off
const Pinned kPinned[] = {
    {1, 0x6168ce39b38f3e44ull, 0xa47a02fc551a3cb9ull, 0x41a6d847567d5355ull, 0x69d7e79213316b96ull},
    {2, 0x5b4afde239dc1688ull, 0xdc0a5452d2f21067ull, 0x2e77727d59a41f73ull, 0x6307d636fef77138ull},
    {3, 0x7b56e7f2e4d105e8ull, 0xc86236ff9bd12aa7ull, 0x2d6c0b9112acdc2aull, 0xd81eff22bba00206ull},
    {4, 0x0182b3a9341e5df7ull, 0x4674cb0a68734d0full, 0xc628f9d84cf01b2bull, 0x9c138d688496025eull},
    {5, 0xb062d4f9960c4e6bull, 0x204735bfe40e5cdbull, 0x2e61df931d2253baull, 0xbb72fa0c3cfbaf2aull},
    {6, 0x0621239345130cb1ull, 0x52329c887363ae1bull, 0x298d26b7e7353e20ull, 0x5411fb2d80b0b3aaull},
    {7, 0xfc0214a0c4dac802ull, 0x894a908c6269db2full, 0x09cb9388ca501ba6ull, 0xdca9e266d4f214bfull},
    {8, 0xd221b6a6826aa311ull, 0x4ea090a9c72bd4e7ull, 0xa4f641a8ad8b3f03ull, 0xfadb2d8dbdbb7993ull},
    {9, 0xcf980533302ef1a7ull, 0x3b5c4a509044381dull, 0x3244618121210b40ull, 0x5c1c7f289367c368ull},
    {10, 0x99a4d63decbb9794ull, 0x870b35f9ffa93f6dull, 0xa77dadf6c96ac12dull, 0x1b12284f52debce0ull},
    {11, 0xbdb1f7f7655a4fadull, 0x639a9ad452c243beull, 0x300fc3d6a1998916ull, 0xf28b5426347ba1cfull},
    {12, 0x16250ea90d69557aull, 0x94aace7629964fccull, 0xdcd698004077692bull, 0x9fa5902831ab5629ull},
    {13, 0xf0abfd65ab6151a0ull, 0x3f8937f154221f44ull, 0x9c4d4a1cfff668b0ull, 0x4d59857264d06f9eull},
    {14, 0x7f879be6e25057fdull, 0x6b565a7ca7d1fc56ull, 0xa059efacd3d7d00cull, 0xe334967d88b0e33eull},
    {15, 0x60ddf78ceda7a6bdull, 0x80e356e6ce037acdull, 0xf0856d5269354645ull, 0x7f4c855074ee1701ull},
    {16, 0xc26caec2e54624dfull, 0x79671185d21f4313ull, 0x3f07dd0449094492ull, 0x7e35ceb2098cf18dull},
    {17, 0x34418521dd0b7c84ull, 0xd3ffc60fdccf0b41ull, 0xd7eba840520b532aull, 0x717c69a090ce4a56ull},
    {18, 0x40ad4f8d4e7e8902ull, 0x88c4bf23e2cb5b93ull, 0x33949f20280e612full, 0xabce61a2b58e2f1eull},
    {19, 0xbd25c2ecc60a8264ull, 0x6a433878b7a833eeull, 0x44b441264bbaaaf7ull, 0x7c59f971613cfaf8ull},
    {20, 0x147bdbaafa3633c9ull, 0xde64db6527441790ull, 0x0ac8ad3c7c246e30ull, 0x2efa586dbb2446f6ull},
};
// clang-format on

struct PathCase {
  const char* name;
  FftPath path;
};
const PathCase kPaths[] = {
    {"portable", FftPath::portable}, {"avx2", FftPath::avx2}, {"avx512", FftPath::avx512}};

std::uint64_t run(void (*f)(float*, int), int m, unsigned seed, bool spread) {
  const int n = 1 << m;
  std::vector<float> b = record(n, seed, spread);
  f(b.data(), n);
  return hash(b);
}

}  // namespace

TEST(FftBits, EveryPathGivesThePinnedBitsAtEveryLength) {
  ASSERT_EQ(std::size(kPinned), 20u);
  for (const PathCase& pc : kPaths) {
    if (!fft_has_path(pc.path)) {
      std::printf("FFT path %s: not on this processor, not checked\n", pc.name);
      continue;
    }
    SCOPED_TRACE(pc.name);
    FftPath was = fft_use_path(pc.path);
    for (const Pinned& p : kPinned) {
      SCOPED_TRACE("n = " + std::to_string(1 << p.m));
      EXPECT_EQ(run(FAST, p.m, p.m, false), p.fast_uniform);
      EXPECT_EQ(run(FAST, p.m, 100 + p.m, true), p.fast_spread);
      EXPECT_EQ(run(FSST, p.m, 200 + p.m, false), p.fsst_uniform);
      EXPECT_EQ(run(FSST, p.m, 300 + p.m, true), p.fsst_spread);
    }
    fft_use_path(was);
  }
}

TEST(FftBits, ForcingAPathIsUndoneAndFftPortableKeepsItsMeaning) {
  FftPath was = fft_use_path(FftPath::portable);
  EXPECT_EQ(was, FftPath::best);
  EXPECT_TRUE(fft_portable(false));  // portable was forced
  EXPECT_FALSE(fft_portable(true));  // and is no longer
  EXPECT_EQ(fft_use_path(FftPath::best), FftPath::portable);
  // a path the processor lacks leaves the choice alone
  for (FftPath p : {FftPath::avx2, FftPath::avx512}) {
    if (!fft_has_path(p)) {
      EXPECT_EQ(fft_use_path(p), FftPath::best);
    }
  }
  EXPECT_EQ(fft_use_path(FftPath::best), FftPath::best);
}
