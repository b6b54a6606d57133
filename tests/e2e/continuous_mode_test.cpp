// Continuous mode: the measurement runs again while no key is waiting, and the
// key that stops it is only a stop.
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"

namespace {

using e2e::Result;

// Continuous mode: the measurement runs again while no key is waiting; the
// key that stops it is not taken as a command (here an x that would leave
// MEASURE, so the q after it is not Quit and the script runs out).
TEST(ContMode, RepeatsUntilAKey) {
  for (int idle : {1, 3}) {
    Result r = e2e::run(" acmf<Idle " + std::to_string(idle) + ">xq");
    EXPECT_EQ(r.status, 3) << r.dump();
    EXPECT_EQ(r.count_g(" ...PLEASE WAIT"), idle + 1) << r.dump();
    e2e::cleanup(r);
  }
}

// The key that ends continuous mode is only a stop, also when it is an
// extended key: its scan code must not arrive as a letter (72 'H' help,
// 75 'K' disK_i/o, 77 'M', 80 'P' Process). dElay checks that the bar is
// still at MEASURE.
TEST(ContMode, ExtendedStopKeyChoosesNoCommand) {
  for (const char* key : {"<Up>", "<Left>", "<Right>", "<Down>", "<F1>", "<Home>"}) {
    Result r = e2e::run(std::string(" acmf<Idle 3>") + key + "e<Esc><Esc>q");
    EXPECT_EQ(r.status, 0) << key << r.dump();
    EXPECT_EQ(r.count_g(" phase delay correction (ms):"), 1) << key;
    EXPECT_EQ(r.count_c("Measurement collection"), 0) << key;
    e2e::cleanup(r);
  }
}

}  // namespace
