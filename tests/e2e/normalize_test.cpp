// Normalize in the real program: a measurement divided by its own saved file
// is 1 + 0i in every bin, and every refusal leaves the data, the label and
// the name offered by the file commands as they were.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/run_tyrax.h"

namespace {

using e2e::Result;

std::string save(const std::string& name) { return "<Esc>ks" + name + "<Enter>b "; }
std::string normalize(const std::string& name) { return "<Esc>pn" + name + "<Enter> "; }

e2e::Options model() {
  e2e::Options o;
  o.env["TYRAX_ADC"] = "model";
  o.env["TYRAX_DUT"] = "lp=2000,0.707;delay=0.3";
  return o;
}

float f32(const std::string& s, std::size_t at) {
  float f;
  std::memcpy(&f, s.data() + at, 4);
  return f;
}

TEST(Normalize, ByItsOwnFileGivesOne) {
  Result r = e2e::run(" mf" + save("ref") + normalize("ref") + "<Shot quotient>" + save("q") + "<Esc>q", model());
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing(" Original file normalized by: ref"), 1) << r.dump();
  std::string ref = r.file("ref"), q = r.file("q");
  ASSERT_EQ(q.size(), 91u + 4u * 514u);
  // The response is no flat line: the division has work to do.
  EXPECT_GT(std::abs(f32(ref, 16 + 4 * 2 * 200) - 1.0f), 0.1f);
  EXPECT_EQ(q.substr(16, 8), ref.substr(16, 8));  // DC keeps its value
  for (int b = 1; b <= 256; ++b) {
    EXPECT_EQ(f32(q, 16 + 8 * b), 1.0f) << b;
    EXPECT_EQ(f32(q, 16 + 8 * b + 4), 0.0f) << b;
  }
  e2e::cleanup(r);
}

// Refusals: a reference of another length, a stereo one, a name that is no
// file. Saves before and after hold the same bytes (data, label, settings),
// and Rd_data afterwards offers the name of the last save, not the typed one.
TEST(Normalize, RefusalsChangeNothing) {
  std::string keys = " afe<Esc>mf" + save("r1k") + "<Esc>afd<Esc>ads<Esc>mf" + save("st") + "<Esc>ada<Esc>mf" +
                     save("before") + normalize("r1k") + normalize("st") + normalize("nosuch") + save("after") +
                     "<Esc>kr<Esc><Esc>q";
  Result r = e2e::run(keys, model());
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing(" ERROR: attempt to normalize by array of unequal length"), 1) << r.dump();
  EXPECT_EQ(r.count_g_containing(" ERROR: Two channel data may not be used for normalization"), 1) << r.dump();
  EXPECT_EQ(r.count_g_containing(" ERROR: wrong file format"), 1) << r.dump();
  EXPECT_EQ(r.file("r1k").size(), 91u + 4u * 1026u);
  ASSERT_EQ(r.file("before").size(), 91u + 4u * 514u);
  EXPECT_EQ(r.file("after"), r.file("before"));
  // What each name prompt offered: saves offer a name from the clock, the
  // others the current name, which no normalization leaves changed (the
  // stereo refusal included).
  auto g = r.gtexts();
  std::vector<std::string> offered;
  for (std::size_t i = 0; i + 1 < g.size(); ++i)
    if (g[i] == " filename <cr for default>:") offered.push_back(g[i + 1]);
  ASSERT_EQ(offered.size(), 8u) << r.dump();
  EXPECT_EQ(offered[3], "before");
  EXPECT_EQ(offered[4], "before");
  EXPECT_EQ(offered[5], "before");
  EXPECT_EQ(offered[7], "after");
  e2e::cleanup(r);
}

}  // namespace
