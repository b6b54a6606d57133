// The plot label above the plot box: a label typed to the full length of
// its question is shown whole, and the next label leaves nothing of it.
#include "e2e/run_tyrax.h"

namespace {

using e2e::Result;

// The Label question takes 64 characters ("label: " and the text end at
// column 70); the 65th key is not taken.
TEST(PlotLabel, FullLengthLabelIsShownWhole) {
  const std::string full(64, 'L');
  Result r = e2e::run(" kl" + full + "<Enter><Esc>q");
  ASSERT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g(full), 1) << r.dump();
  EXPECT_EQ(r.count_g(full.substr(0, 63)), 0);
  e2e::cleanup(r);
}

// A short label after a full-length one leaves the same screen as a short
// label typed alone: the last cell of the long one is erased too.
TEST(PlotLabel, ShortLabelErasesAFullLengthOne) {
  const std::string full(64, 'W');
  Result a = e2e::run(" kl" + full + "<Enter>lshort<Enter><Shot s><Esc>q");
  Result b = e2e::run(" klshort<Enter><Shot s><Esc>q");
  ASSERT_EQ(a.status, 0) << a.dump();
  ASSERT_EQ(b.status, 0) << b.dump();
  pc::Image ia = a.shot("s"), ib = b.shot("s");
  ASSERT_EQ(ia.px.size(), ib.px.size());
  std::size_t first = ia.px.size();
  for (std::size_t i = 0; i < ia.px.size() && first == ia.px.size(); ++i)
    if (!(ia.px[i] == ib.px[i])) first = i;
  EXPECT_EQ(first, ia.px.size()) << "first differing pixel at x " << first % ia.width << ", y " << first / ia.width;
  e2e::cleanup(a);
  e2e::cleanup(b);
}

}  // namespace
