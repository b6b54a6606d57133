// Normalize in the real program: a measurement divided by its own saved file
// is 1 + 0i in every bin, and every refusal leaves the data, the label and
// the name offered by the file commands as they were.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/run_tyrax.h"
#include "files/datafile.h"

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

namespace {

// A one-array reference of the current grid (nfft 512, clock 20) as a file.
std::string reference(int mode, int form, int iclk = 20) {
  DataFile df;
  df.h = {static_cast<std::int16_t>(mode), 512, 1.0f, 3, static_cast<std::int16_t>(iclk), 0.0f};
  std::vector<float>& v = mode == 2 ? df.b : df.a;
  v.assign(514, 0.0f);
  for (int b = 1; b <= 256; ++b) v[2 * b] = 2.0f;
  v[2 * 5] = 0.0f;      // a bin of exactly 0
  v[2 * 7] = 1.0e-35f;  // a bin below the floor
  df.title = "the reference";
  return form ? df_ascii(df) : df_binary(df);
}

// A channel-B reference in ascii form is taken: its one array divides xa,
// a bin under 1.0e-34 divides by 1.0e-34, its label becomes the current one
// and the next save offers the ascii form.
TEST(Normalize, ChannelBAsciiReferenceAndTheFloor) {
  e2e::Options o = model();
  o.files["bref"] = reference(2, 1);
  Result r = e2e::run(" mf" + save("orig") + normalize("bref") + "<Esc>ksq<Enter><Enter> <Esc>q", o);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g_containing(" Original file normalized by: bref"), 1) << r.dump();
  std::string orig = r.file("orig"), q = r.file("q");
  ASSERT_EQ(q.substr(0, 2), std::string("\x01\x01")) << "the form offered is ascii";
  DataFile back;
  int iffmt = -1;
  ASSERT_EQ(df_read(q, 16384, back, iffmt), DfStatus::ok);
  EXPECT_EQ(back.title.substr(0, 13), "the reference");
  for (int b : {1, 5, 7, 100}) {
    float want_re = f32(orig, 16 + 8 * b), want_im = f32(orig, 16 + 8 * b + 4);
    float by = b == 5 || b == 7 ? 1.0e-34f : 2.0f;
    EXPECT_NEAR(back.a[2 * b] * by / want_re, 1.0, 1e-4) << b;
    EXPECT_NEAR(back.a[2 * b + 1] * by / want_im, 1.0, 1e-4) << b;
  }
  e2e::cleanup(r);
}

// The refusals not met above: a mode outside 1..5, another sample clock, a
// header cut short. Each shows its message and changes nothing: a save after
// them holds the bytes of the save before.
TEST(Normalize, MoreRefusalsChangeNothing) {
  struct Case {
    const char* name;
    std::string file, message;
  } cases[] = {
      {"mode9", "\x09" + reference(1, 0).substr(1), " mode error"},
      {"clock", reference(1, 1, 21), " ERROR: attempt to normalize by array with different iclk"},
      {"cut", reference(1, 0).substr(0, 10), " ERROR: wrong file format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e2e::Options o = model();
    o.files[c.name] = c.file;
    Result r = e2e::run(" mf" + save("before") + normalize(c.name) + save("after") + "<Esc>kr<Esc><Esc>q", o);
    EXPECT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_g(c.message), 1) << r.dump();
    EXPECT_EQ(r.file("after"), r.file("before"));
    // Rd_data offers the last save's name, not the reference's.
    auto g = r.gtexts();
    ASSERT_GE(g.size(), 2u);
    std::string last;
    for (std::size_t i = 0; i + 1 < g.size(); ++i)
      if (g[i] == " filename <cr for default>:") last = g[i + 1];
    EXPECT_EQ(last, "after");
    e2e::cleanup(r);
  }
}

}  // namespace
