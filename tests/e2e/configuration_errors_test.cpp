// Mistakes in how the program is started end it at once with status 2 and a
// message that says what was wrong, before anything is lost.
#include "e2e/run_tyrax.h"

#include <sys/stat.h>

#include "pc/session.h"

namespace {

using e2e::Result;
namespace fs = std::filesystem;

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
      // A trace that takes no line (a full device): the first line to it ends the run.
      {" q", e2e::with_env("TYRAX_TRACE", "/dev/full"), "TYRAX_TRACE: cannot write /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    Result r = e2e::run(c.keys, c.opt);
    EXPECT_EQ(r.status, 2) << c.keys << r.dump();
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << r.out;
    EXPECT_EQ(r.count_c("Hit any key to continue..."), 0) << "it ran on: " << r.dump();
    e2e::cleanup(r);
  }
}

// The trace's fault is the console's one line: nothing of the run before it.
TEST(ConfigurationError, TraceThatCannotBeWrittenIsOneLine) {
  Result r = e2e::run(" mf<Esc>q", e2e::with_env("TYRAX_TRACE", "/dev/full"));
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "TYRAX_TRACE: cannot write /dev/full: No space left on device\n");
  e2e::cleanup(r);
}

// TYRAX_KEYS names something that is no key script: refused at once, never
// waited on (a FIFO without a writer) nor read without end (a device).
TEST(ConfigurationError, KeyScriptThatIsNoRegularFile) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& keys)> make;  // turns the run's keys.txt into it
    const char* keys;                                // TYRAX_KEYS, when not that keys.txt
    std::string (*shown)(const std::string& keys);
  } cases[] = {
      {"FIFO", [](const fs::path& k) { fs::remove(k); ASSERT_EQ(::mkfifo(k.c_str(), 0600), 0); }, nullptr,
       [](const std::string& k) { return "TYRAX_KEYS: " + k + ": not a regular file"; }},
      {"directory", [](const fs::path& k) { fs::remove(k); fs::create_directory(k); }, nullptr,
       [](const std::string& k) { return "TYRAX_KEYS: " + k + ": not a regular file"; }},
      {"endless device", nullptr, "/dev/zero",
       [](const std::string& k) { return "TYRAX_KEYS: " + k + ": not a regular file"; }},
      {"file over the bound", [](const fs::path& k) { fs::resize_file(k, pc::kKeyScriptMaxBytes + 1); }, nullptr,
       [](const std::string& k) { return "TYRAX_KEYS: " + k + ": larger than 16 MiB"; }},
      {"missing file", [](const fs::path& k) { fs::remove(k); }, nullptr,
       [](const std::string& k) { return "TYRAX_KEYS: cannot read " + k; }},
  };
  for (const Case& c : cases) {
    e2e::Options opt;
    opt.kill_after_ms = 20000;
    if (c.make) opt.before_start = [&](const fs::path& dir) { c.make(dir / "keys.txt"); };
    if (c.keys) opt.env["TYRAX_KEYS"] = c.keys;
    Result r = e2e::run(" q", opt);
    const std::string keys = c.keys ? c.keys : (r.dir / "keys.txt").string();
    EXPECT_EQ(r.status, 2) << c.what << r.dump();
    EXPECT_NE(r.out.find(c.shown(keys)), std::string::npos) << c.what << ": " << r.out;
    EXPECT_EQ(r.count_c("Hit any key to continue..."), 0) << c.what << ": it ran on: " << r.dump();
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
