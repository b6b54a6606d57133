// Spectra that would exceed what a float holds (a normalization by a silent
// reference, a ratio over empty bins) stay finite, so the result can be saved
// and read back like any measurement.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "e2e/run_tyrax.h"

namespace {

float f32(const std::string& s, std::size_t at) {
  float f;
  std::memcpy(&f, s.data() + at, 4);
  return f;
}

// A saved 512-point channel-A file whose bins 1 .. 256 are all numbers.
void expect_finite_bins(const std::string& q) {
  ASSERT_EQ(q.size(), 91u + 4u * 514u);
  for (int b = 1; b <= 256; ++b) {
    EXPECT_TRUE(std::isfinite(f32(q, 16 + 8 * b))) << b;
    EXPECT_TRUE(std::isfinite(f32(q, 16 + 8 * b + 4))) << b;
  }
}

// A channel-A data file of 512 points at 20 us whose spectrum is all zero.
std::string silent_file() {
  std::string s(91 + 4 * 514, '\0');
  auto put16 = [&](std::size_t at, std::int16_t v) { std::memcpy(&s[at], &v, 2); };
  auto putf = [&](std::size_t at, float v) { std::memcpy(&s[at], &v, 4); };
  put16(0, 1);
  put16(2, 512);
  putf(4, 5.0f);
  put16(8, 1);
  put16(10, 20);
  putf(12, 0.0f);
  std::string label = "silent";
  label.resize(75, ' ');
  s.replace(16 + 4 * 514, 75, label);
  return s;
}

TEST(FiniteSpectra, SilentReferenceTwiceStaysReadable) {
  e2e::Options o = e2e::with_file("zero", silent_file());
  o.env["TYRAX_ADC"] = "model";
  o.env["TYRAX_DUT"] = "gain=0.5";
  // Freq_rsp, Normalize by the silent file twice, Sv_data binary, Rd_data of
  // the saved file, a look at the time response, Quit.
  std::string nm = "pnzero<Enter> ";
  e2e::Result r = e2e::run(" mf<Esc>" + nm + nm + "<Esc>ksq<Enter>b <Esc>krq<Enter> <Esc>ptx<Esc>q", o);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing(" Original file normalized by: zero"), 2) << r.dump();
  EXPECT_EQ(r.count_g_containing("Wrong file format"), 0) << r.dump();
  EXPECT_EQ(r.count_g_containing(" Data read from file: q"), 1) << r.dump();
  std::string q = r.file("q");
  expect_finite_bins(q);
  // A bin the stimulus drives: far above any real level, but a number.
  EXPECT_GT(std::abs(f32(q, 16 + 8 * 10)), 1.0e38f);
  e2e::cleanup(r);
}

}  // namespace

namespace {

// A ratio measurement of a device whose output dwarfs the stimulus, by the
// tone (one driven bin, every other bin of B empty): saved and read back.
TEST(FiniteSpectra, RatioOverEmptyBinsStaysReadable) {
  e2e::Options o;
  o.env["TYRAX_ADC"] = "model";
  o.env["TYRAX_DUT"] = "poly=1e26,1e26";  // near the largest output the model takes
  e2e::Result r = e2e::run(" adr<Esc>mt1000<Enter><Esc>ksq<Enter>b <Esc>krq<Enter> <Esc>q", o);
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing("Wrong file format"), 0) << r.dump();
  EXPECT_EQ(r.count_g_containing(" Data read from file: q"), 1) << r.dump();
  std::string q = r.file("q");
  expect_finite_bins(q);
  e2e::cleanup(r);
}

}  // namespace
