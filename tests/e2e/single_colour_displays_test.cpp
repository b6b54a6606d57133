// The displays of one colour (Orda PC ORB, Hercules, Techmar) show what the
// program draws white on black.
#include "e2e/run_tyrax.h"

namespace {

TEST(SingleColourDisplay, DrawsWhiteOnBlack) {
  const pc::Rgb black{0, 0, 0}, white{255, 255, 255};
  for (const char* esi : {"orda", "herc", "tech"}) {
    e2e::Options opt;
    opt.esi = esi;
    e2e::Result r = e2e::run(" <Shot main>q", opt);
    ASSERT_EQ(r.status, 0) << esi << r.dump();
    pc::Image img = r.shot("main");
    int lit = 0, other = 0;
    for (const pc::Rgb& c : img.px) {
      lit += c == white;
      other += !(c == white) && !(c == black);
    }
    EXPECT_GT(lit, 2000) << esi << ": the frame, the header and the menu";
    EXPECT_EQ(other, 0) << esi;
    e2e::cleanup(r);
  }
}

}  // namespace
