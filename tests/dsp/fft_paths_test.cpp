// Which of the FFT's code paths this processor runs, said plainly: a path
// the processor lacks is a skipped test with its reason, so a run on such a
// processor shows which bits went unchecked (the pinned bits,
// fft_bits_test.cpp, are checked on every path it has).
//
// TYRAX_FFT_PATHS (e.g. "portable,avx2") names the paths the processor is
// known to have; the run then fails where fft_has_path says otherwise. The
// build sets it where it runs this binary under an emulated processor
// without AVX-512 or AVX2 (CMakeLists.txt, qemu-user), so that the choice of
// the best path, and the refusal of a path the processor lacks, are taken
// through the pinned bits on a processor unlike the build machine's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>

#include "dsp/fft.h"

namespace {

struct PathCase {
  const char* name;
  FftPath path;
  const char* needs;  // what the processor must have
};
const PathCase kPaths[] = {
    {"portable", FftPath::portable, "nothing beyond the build's own instruction set"},
    {"avx2", FftPath::avx2, "AVX2"},
    {"avx512", FftPath::avx512, "AVX-512 F, DQ, VL and BW"},
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

bool listed(const std::string& list, const std::string& name) {
  std::stringstream in(list);
  std::string item;
  while (std::getline(in, item, ','))
    if (item == name) return true;
  return false;
}

class FftPathHere : public testing::TestWithParam<PathCase> {};

}  // namespace

TEST_P(FftPathHere, RunsOrSaysWhyNot) {
  const PathCase& pc = GetParam();
  const bool here = fft_has_path(pc.path);
  if (const char* known = std::getenv("TYRAX_FFT_PATHS")) {
    EXPECT_EQ(here, listed(known, pc.name)) << "path " << pc.name << ", processor known to have: " << known;
  }
  // A path forced where it is lacking is refused: the choice stays as it was.
  const FftPath was = fft_use_path(pc.path);
  EXPECT_EQ(fft_use_path(was), here ? pc.path : was);
  if (!here) GTEST_SKIP() << "FFT path " << pc.name << " not run: this processor lacks " << pc.needs;
  std::printf("FFT path %s: runs on this processor\n", pc.name);
}

INSTANTIATE_TEST_SUITE_P(EveryPath, FftPathHere, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });
