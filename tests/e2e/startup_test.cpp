// Start-up as a user meets it: the banner, the acquisition notice, the empty
// frame, and the end of a script or of a wrong environment.
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"

namespace {

using e2e::Result;

TEST(Startup, BannerNoticeFrameAndQuit) {
  Result r = e2e::run(" q");
  EXPECT_EQ(r.status, 0) << r.dump();
  auto c = r.ctexts();
  EXPECT_EQ(r.count_c("\t\t║     Tyrax - SYSTEM IDENTIFICATION ver 2.00   ║"), 1) << r.dump();
  EXPECT_EQ(r.count_c("\t\t╔══════════════════════════════════════════════╗"), 1);
  EXPECT_EQ(r.count_c("It simulates a DAC-ADC looped condition."), 1);
  // the frame is up: the last screen is graphics with something drawn on it
  pc::Image img = r.shot("final");
  EXPECT_EQ(img.width, 640);
  EXPECT_EQ(img.height, 480);
  int lit = 0;
  for (const auto& p : img.px) lit += !(p == pc::Rgb{0, 0, 0});
  EXPECT_GT(lit, 1000);
  // the stimulus scratch file went with the program
  for (auto& e : e2e::fs::directory_iterator(r.dir))
    EXPECT_EQ(e.path().filename().string().find("$$$"), std::string::npos) << e.path();
  e2e::cleanup(r);
}

TEST(Startup, EndsWhenTheScriptRunsOut) {
  Result r = e2e::run(" ");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.count_c("key script exhausted"), 1) << r.dump();
  e2e::cleanup(r);
}

// Usage errors name what was wrong as the user wrote it, also outside ASCII.
TEST(UsageError, NamesTheOffendingTextReadably) {
  struct Case {
    const char* keys;
    const char* shown;
  } cases[] = {{" \xE2\x82\xAC q", "character without a keyboard code: ? (U+20AC)"},
               {" <\xC3\xA9> q", "unknown input <\xC3\xA9>"}};
  for (const Case& c : cases) {
    Result r = e2e::run(c.keys);
    EXPECT_EQ(r.status, 2) << r.dump();
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    e2e::cleanup(r);
  }
}

}  // namespace
