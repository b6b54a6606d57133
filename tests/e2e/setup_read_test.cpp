// What the start makes of the thing named tyxdef.sav: a directory, a device,
// a file far too long, values the program cannot hold, equal limits.
#include "app/reset.h"
#include "e2e/run_tyrax.h"
#include "files/setup.h"
#include "state/state.h"

namespace {

using e2e::Result;
namespace fs = std::filesystem;

std::string setup_with(void (*edit)()) {
  reset_program_state();
  colors.ncolor = 15;
  rdfdef();
  edit();
  return wdflines();
}

const char* const kReadError[] = {"Error in reading TYXDEF.SAV file.",
                                  "Delete old TYXDEF.SAV and rewrite default file."};

// Files that are refused end the start with the two lines of the read error
// and a third that says what was wrong.
TEST(SetupRead, RefusedFilesSayWhy) {
  struct Case {
    const char* what;
    void (*make)(const fs::path& dir);
    const char* why;
  } cases[] = {
      {"output level above 10 V",
       [](const fs::path& d) {
         std::ofstream(d / "tyxdef.sav", std::ios::binary) << setup_with([] { nsgnl.volt = 10.5f; });
       },
       "Line 19 (volt): the output level is beyond 10 V."},
      {"not a number",
       [](const fs::path& d) {
         std::string t = setup_with([] {});
         t.replace(t.find("navg          20"), 16, "navg         2x0");
         std::ofstream(d / "tyxdef.sav", std::ios::binary) << t;
       },
       "Line 20 (navg): \"2x0\" is not a whole number from -32768 to 32767."},
      {"endless device", [](const fs::path& d) { fs::create_symlink("/dev/zero", d / "tyxdef.sav"); },
       "tyxdef.sav is not a regular file."},
      {"far too long",
       [](const fs::path& d) {
         std::ofstream(d / "tyxdef.sav", std::ios::binary) << setup_with([] {}) << std::string(70000, '\n');
       },
       "tyxdef.sav is larger than 64 KiB: no setup file is that long."},
  };
  for (const Case& c : cases) {
    e2e::Options o;
    o.before_start = c.make;
    Result r = e2e::run(" q", o);
    EXPECT_EQ(r.status, 1) << c.what << r.dump();
    auto t = r.ctexts();
    ASSERT_GE(t.size(), 3u) << c.what;
    EXPECT_EQ(t[t.size() - 3], kReadError[0]) << c.what;
    EXPECT_EQ(t[t.size() - 2], kReadError[1]) << c.what;
    EXPECT_EQ(t.back(), c.why) << c.what;
    e2e::cleanup(r);
  }
}

// What cannot be opened as a file is as if missing: the defaults are in
// force and the program runs.
TEST(SetupRead, DirectoryAtTheNameLeavesTheDefaults) {
  e2e::Options o;
  o.before_start = [](const fs::path& d) { fs::create_directory(d / "tyxdef.sav"); };
  Result r = e2e::run(" q", o);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_c(kReadError[0]), 0);
  EXPECT_EQ(r.count_g_containing("averages:    20"), 1) << r.dump();  // the header shows the default
  e2e::cleanup(r);
}

// Equal limits install that pair's defaults with a console line; the next
// save writes the defaults, and the program runs on.
TEST(SetupRead, EqualLimitsTakeTheirDefaults) {
  Result r = e2e::run(" <Esc>kv xq", e2e::with_file("tyxdef.sav", setup_with([] {
                                                      paxes.flo = 1000.0f;
                                                      paxes.fhi = 1000.0f;
                                                      nsgnl.navg = 44;
                                                    })));
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_c(" tyxdef.sav: flo equals fhi; the default frequency limits are used."), 1) << r.dump();
  EXPECT_EQ(r.line("tyxdef.sav", 5), "flo         97.656    ");
  EXPECT_EQ(r.line("tyxdef.sav", 6), "fhi         25000.    ");
  EXPECT_EQ(r.line("tyxdef.sav", 20), "navg          44");
  e2e::cleanup(r);
}

}  // namespace
