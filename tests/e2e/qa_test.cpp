// Faults found by driving the program the way a user does: odd values,
// odd setup files, text that does not fit, breaks at odd moments.
#include "app/state.h"
#include "e2e/run_tyrax.h"
#include "files/setup.h"

namespace {

using e2e::Result;

std::string setup_with_title(const std::string& title) {
  reset_program_state();
  colors.ncolor = 15;
  rdfdef();
  plabel.title = title;
  return wdflines();
}

// Lit pixels in the rectangle [x0, x1) x [y0, y1) of a screenshot.
int lit(const pc::Image& img, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) n += !(img.at(x, y) == pc::Rgb{0, 0, 0});
  return n;
}

// A label as long as the setup file allows (75 characters) must not stay on
// the screen in pieces once it has been replaced or its question answered.
TEST(LongLabel, NothingLeftOfItAfterTheQuestionOrANewLabel) {
  const std::string x75(75, 'X');
  struct Case {
    const char* keys;
    const char* what;
  } cases[] = {
      {" kl<Esc><Shot s>", "label question escaped"},
      {" kl<Enter><Shot s>", "label question kept"},
      {" klshort<Enter><Shot s>", "label replaced"},
  };
  for (const Case& c : cases) {
    Result r = e2e::run(std::string(c.keys) + "<Esc>q", e2e::with_file("tyxdef.sav", setup_with_title(x75)));
    ASSERT_EQ(r.status, 0) << c.what << r.dump();
    pc::Image img = r.shot("s");
    // the menu bar's last five cells: no menu line reaches them
    EXPECT_EQ(lit(img, 600, 440, 640, 480), 0) << c.what;
    e2e::cleanup(r);
  }
  // A new short label leaves the same screen as on a run that never had the long one.
  Result a = e2e::run(" klshort<Enter><Shot s><Esc>q", e2e::with_file("tyxdef.sav", setup_with_title(x75)));
  Result b = e2e::run(" klshort<Enter><Shot s><Esc>q", e2e::with_file("tyxdef.sav", setup_with_title("")));
  ASSERT_EQ(a.status, 0) << a.dump();
  ASSERT_EQ(b.status, 0) << b.dump();
  pc::Image ia = a.shot("s"), ib = b.shot("s");
  ASSERT_EQ(ia.px.size(), ib.px.size());
  int differ = 0;
  for (std::size_t i = 0; i < ia.px.size(); ++i) differ += !(ia.px[i] == ib.px[i]);
  EXPECT_EQ(differ, 0);
  e2e::cleanup(a);
  e2e::cleanup(b);
}

// Plot limits in dB far beyond what a REAL holds: the limits must stay
// finite, so that the plot keeps its curve and the saved setup can be read
// at the next start.
TEST(DbLimits, BeyondTheRealRangeKeepTheSetupReadable) {
  for (const char* lim : {"-800<Enter>800", "-1e9<Enter>1e9", "700<Enter>800"}) {
    Result r = e2e::run(std::string(" mfsd<Enter>l<Enter><Enter>") + lim + "<Enter><Enter><Esc>kv x<Esc>q");
    ASSERT_EQ(r.status, 0) << lim << r.dump();
    EXPECT_EQ(r.count_g("Infinity"), 0) << lim;
    EXPECT_EQ(r.count_g(" ERROR: dB value out of range."), 1) << lim << r.dump();
    std::string saved = r.file("tyxdef.sav");
    EXPECT_EQ(saved.find("Inf"), std::string::npos) << lim << "\n" << saved;
    Result again = e2e::run(" q", e2e::with_file("tyxdef.sav", saved));
    EXPECT_EQ(again.status, 0) << lim << again.dump();
    e2e::cleanup(again);
    e2e::cleanup(r);
  }
}

// A break while the start-up waits at the TMP notice ends the program; it
// must say why.
TEST(Break, BeforeTheFirstFrameEndsWithAMessage) {
  for (const char* key : {"<C-c>", "<Break>"}) {
    Result r = e2e::run(std::string(key) + "<Enter> q", e2e::with_env("TMP", "/nonexistent/tyrax"));
    EXPECT_TRUE(r.status == 0 || (r.status == 1 && !r.ctexts().empty() &&
                                  r.ctexts().back() != "Press Enter to Continue."))
        << key << r.dump();
    e2e::cleanup(r);
  }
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
