// A real SIGINT (the terminal's Ctrl-C) while a measurement repeats in
// continuous mode: the program restarts at its banner, without the
// acquisition notice's key wait, and the rest of the script runs on.
#include "e2e/run_tyrax.h"

TEST(Break, SigintRestartsAtTheBanner) {
  e2e::Options opt;
  opt.sigint_after_ms = 1500;
  // Continuous Freq_rsp that would run for a very long time, then Quit.
  e2e::Result r = e2e::run(" acmf<Idle 100000000><Esc><Esc>q", opt);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_c("\t\t║     Tyrax - SYSTEM IDENTIFICATION ver 2.00   ║"), 2) << r.dump();
  EXPECT_EQ(r.count_c("Hit any key to continue..."), 1);
  e2e::cleanup(r);
}

// A break while the start-up waits at the TMP notice, before the restart
// entry exists, ends the program as Ctrl-C ends a command in the shell
// (status 130, not the 1 of a fault), and says so.
TEST(Break, BeforeTheFirstFrameEndsWithAMessage) {
  for (const char* key : {"<C-c>", "<Break>"}) {
    e2e::Result r = e2e::run(std::string(key) + "<Enter> q", e2e::with_env("TMP", "/nonexistent/tyrax"));
    EXPECT_EQ(r.status, 130) << key << r.dump();
    ASSERT_FALSE(r.ctexts().empty()) << key;
    EXPECT_EQ(r.ctexts().back(), "Program interrupted.") << key << r.dump();
    EXPECT_EQ(r.count_c("Press Enter to Continue."), 1) << key;
    EXPECT_EQ(r.count_c("\t\t║     Tyrax - SYSTEM IDENTIFICATION ver 2.00   ║"), 0) << key;
    e2e::cleanup(r);
  }
}
