// The setup file: written by sV_setup, read at the start and by rD_setup, and
// the data that a change of the sampling grid invalidates.
#include <functional>
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"

namespace {

using e2e::Result;

TEST(SetupFile, ShortFileEndsTheProgram) {
  std::string text = setup_with([] {});
  std::size_t at = 0;
  for (int i = 0; i < 20; ++i) at = text.find("\r\n", at) + 2;
  Result r = e2e::run(" q", e2e::with_file("tyxdef.sav", text.substr(0, at)));
  EXPECT_EQ(r.status, 1);
  auto c = r.ctexts();
  ASSERT_GE(c.size(), 3u) << r.dump();
  EXPECT_EQ(c[c.size() - 3], "Error in reading TYXDEF.SAV file.");
  EXPECT_EQ(c[c.size() - 2], "Delete old TYXDEF.SAV and rewrite default file.");
  EXPECT_EQ(c.back(), "The file ends after line 20; a setup file has 34 lines.");
  e2e::cleanup(r);
}

TEST(SetupFile, SavedAndReadBack) {
  // rD_setup puts the file's values back over a changed setting
  std::string text = setup_with([] { nsgnl.navg = 33; });
  Result r = e2e::run(" an5<Enter>kd" + kSave + "q", e2e::with_file("tyxdef.sav", text));
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 20), int_field("navg", 33));
  e2e::cleanup(r);
}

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

}  // namespace
