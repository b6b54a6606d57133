// Mistakes in how the program is started end it at once with status 2 and a
// message that says what was wrong, before anything is lost.
#include "e2e/run_tyrax.h"

namespace {

using e2e::Result;

TEST(ConfigurationError, EndsWithStatusTwoAndSaysWhy) {
  struct Case {
    const char* keys;
    e2e::Options opt;
    const char* shown;  // on the console
  } cases[] = {
      {"<Idle 99999999999999999999> q", {}, "key script line 1: <Idle N> needs a count from 0 to 1000000000"},
      {" <Idle 1000000001>q", {}, "key script line 1: <Idle N> needs a count from 0 to 1000000000"},
      {" q", e2e::with_env("SOURCE_DATE_EPOCH", "abc"), "SOURCE_DATE_EPOCH must be a whole number of seconds"},
      {" q", e2e::with_env("SOURCE_DATE_EPOCH", "607093200s"), "SOURCE_DATE_EPOCH must be a whole number of seconds"},
      {" q", e2e::with_env("SOURCE_DATE_EPOCH", "-1"), "SOURCE_DATE_EPOCH must be a whole number of seconds"},
  };
  for (const Case& c : cases) {
    Result r = e2e::run(c.keys, c.opt);
    EXPECT_EQ(r.status, 2) << c.keys << r.dump();
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    EXPECT_EQ(r.count_c("Hit any key to continue..."), 0) << "it ran on: " << r.dump();
    e2e::cleanup(r);
  }
}

// A display keyword the program does not know: the list of the right ones
// stays on the screen, and the status is that of a configuration error.
TEST(ConfigurationError, UnknownDisplayShowsTheListAndEndsWithStatusTwo) {
  for (const char* esi : {"EGA", "vga16", ""}) {
    e2e::Options opt;
    opt.esi = esi;
    Result r = e2e::run(" q", opt);
    EXPECT_EQ(r.status, 2) << esi << r.dump();
    EXPECT_EQ(r.count_c("DOS environment variable \"ESI\" is not correctly set !!"), 1) << esi << r.dump();
    EXPECT_EQ(r.count_c("set esi=tech\tTechmar\t\t(640x400, 16 color)"), 1) << esi;
    e2e::cleanup(r);
  }
}

}  // namespace
