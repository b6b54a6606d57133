// Sampling-grid changes and the data they invalidate, as a user meets them.
#include "e2e/run_tyrax.h"

namespace {

using e2e::Result;

const char* kNoData = " Sorry.  No data has been collected. The Process menu is not enabled yet.";

// A measurement at one FFT length or clock is no longer valid once rD_setup
// puts another one in force: the Process menu is refused again. The setup
// read back with the same grid keeps the data.
TEST(ReadSetup, OtherGridDropsTheData) {
  struct Case {
    const char* change;  // from MAIN, ending in MAIN
    int refused;
  } cases[] = {{"afex", 1}, {"aq10<Enter>x", 1}, {"aq25<Enter>x", 0}};
  for (const Case& c : cases) {
    Result r = e2e::run(std::string(" ") + c.change + "mfkdp x<Esc>q");
    EXPECT_EQ(r.status, 0) << c.change << r.dump();
    EXPECT_EQ(r.count_g(kNoData), c.refused) << c.change << r.dump();
    e2e::cleanup(r);
  }
}

// max_frQ with the offered value accepted as it stands changes nothing; any
// other maximum frequency drops the data.
TEST(MaxFrq, OfferedValueKeepsTheData) {
  struct Case {
    const char* entry;
    int refused;
  } cases[] = {{"", 0}, {"10", 1}};
  for (const Case& c : cases) {
    Result r = e2e::run(std::string(" mfxaq") + c.entry + "<Enter>xp x<Esc>q");
    EXPECT_EQ(r.status, 0) << c.entry << r.dump();
    EXPECT_EQ(r.count_g(kNoData), c.refused) << c.entry << r.dump();
    e2e::cleanup(r);
  }
}

}  // namespace
