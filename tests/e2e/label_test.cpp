// The plot label: a label typed to the full length of its question is shown
// whole, a long one leaves nothing behind on the screen, and a break restart
// keeps it.
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"

namespace {

using e2e::Result;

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

TEST(Label, KeptOverABreakRestart) {
  Result r = e2e::run(" klHello scope<Enter><C-c>" + kSave.substr(5) + "q");
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_c("\t\t║     Tyrax - SYSTEM IDENTIFICATION ver 2.00   ║"), 2) << r.dump();
  EXPECT_EQ(r.count_c("It simulates a DAC-ADC looped condition."), 1);
  std::string title = "Hello scope";
  title.resize(75, ' ');
  EXPECT_EQ(r.line("tyxdef.sav", 1), title);
  e2e::cleanup(r);
}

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
