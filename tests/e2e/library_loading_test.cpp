// The window's library (SDL2) and the sound server's (JACK, with the soxr
// resampler) are opened by the run that needs them, not at start: a headless
// run on the loop or the model maps none of them, a window maps SDL alone,
// the JACK back end JACK and soxr alone. The loader's own record
// (LD_DEBUG=libs) lists every library it initialised, at start and later.
// One that cannot be opened ends the run at once with a line on standard
// error that names it and status 2.
#include <set>
#include <string>
#include <vector>

#include "e2e/run_tyrax.h"

namespace {

using e2e::Result;
namespace fs = std::filesystem;

// The file names of the libraries the loader initialised in the run (its
// record is written as ld.PID in the run's directory).
std::set<std::string> initialised(const Result& r) {
  std::set<std::string> libs;
  for (const auto& entry : fs::directory_iterator(r.dir)) {
    if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
    for (const std::string& line : support::read_lines(entry.path())) {
      auto at = line.find("calling init: ");
      if (at != std::string::npos) libs.insert(fs::path(line.substr(at + 14)).filename().string());
    }
  }
  return libs;
}

bool has(const std::set<std::string>& libs, const std::string& prefix) {
  for (const auto& l : libs)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

e2e::Options traced_loader(std::map<std::string, std::string> env) {
  e2e::Options o;
  o.env = std::move(env);
  o.env["LD_DEBUG"] = "libs";
  o.env["LD_DEBUG_OUTPUT"] = "ld";
  o.kill_after_ms = 120000;  // a guard against a hang, not a measure of time
  return o;
}

TEST(LibraryLoading, EachRunMapsOnlyTheLibrariesItUses) {
  struct Case {
    const char* what;
    const char* keys;
    std::map<std::string, std::string> env;
    int status;
    std::vector<std::string> mapped, unmapped;  // file-name prefixes
  } cases[] = {
      // The files named for the three libraries do not exist: nothing looks for them.
      {"headless on the loop",
       " mf<Shot response><Esc>q",
       {{"TYRAX_LIB_SDL", "/nonexistent/libSDL2-2.0.so.0"},
        {"TYRAX_LIB_JACK", "/nonexistent/libjack.so.0"},
        {"TYRAX_LIB_SOXR", "/nonexistent/libsoxr.so.0"}},
       0,
       {"libc.so"},
       {"libSDL2", "libjack", "libsoxr"}},
      {"headless on the model",
       " mf<Esc>q",
       {{"TYRAX_ADC", "model"}, {"TYRAX_DUT", "gain=0.5;lp=2000,0.707"}},
       0,
       {"libc.so"},
       {"libSDL2", "libjack", "libsoxr"}},
      // (The X and D-Bus client libraries keep allocations until exit.)
      {"a window without a display",
       " q",
       {{"TYRAX_UI", "window"}, {"DISPLAY", ":9999"}, {"ASAN_OPTIONS", "detect_leaks=0"}},
       2,
       {"libSDL2"},
       {"libjack", "libsoxr"}},
#ifdef TYRAX_HAVE_JACK
      {"the JACK back end without a server",
       " q",
       {{"TYRAX_ADC", "jack"},
        {"JACK_DEFAULT_SERVER", "tyrax_no_such_server_" + std::to_string(::getpid())},
        {"JACK_NO_START_SERVER", "1"},
        {"ASAN_OPTIONS", "detect_leaks=0"}},
       1,
       {"libjack", "libsoxr"},
       {"libSDL2"}},
#endif
  };
  for (const Case& c : cases) {
    Result r = e2e::run(c.keys, traced_loader(c.env));
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.out;
    std::set<std::string> libs = initialised(r);
    std::string seen;
    for (const auto& l : libs) seen += " " + l;
    for (const auto& l : c.mapped) EXPECT_TRUE(has(libs, l)) << c.what << ": no " << l << " in" << seen;
    for (const auto& l : c.unmapped) EXPECT_FALSE(has(libs, l)) << c.what << ": " << l << " mapped:" << seen;
    e2e::cleanup(r);
  }
}

TEST(LibraryLoading, ALibraryThatCannotBeOpenedIsNamedOnStandardError) {
  const std::map<std::string, std::string> window = {{"TYRAX_UI", "window"}, {"DISPLAY", ":9999"}};
  const std::map<std::string, std::string> jack = {{"TYRAX_ADC", "jack"},
                                                   {"JACK_DEFAULT_SERVER", "tyrax_no_such_server"},
                                                   {"JACK_NO_START_SERVER", "1"}};
  auto with = [](std::map<std::string, std::string> env, const char* k, const char* v) {
    env[k] = v;
    return env;
  };
  struct Case {
    std::map<std::string, std::string> env;
    std::string first, last;  // the line's start and end
  } cases[] = {
      {with(window, "TYRAX_LIB_SDL", "/nonexistent/libSDL2-2.0.so.0"),
       "tyrax: cannot load the window library: ",
       "/nonexistent/libSDL2-2.0.so.0: cannot open shared object file: No such file or directory"},
#ifdef TYRAX_HAVE_JACK
      {with(jack, "TYRAX_LIB_JACK", "/nonexistent/libjack.so.0"),
       "tyrax: cannot load the JACK library: ",
       "/nonexistent/libjack.so.0: cannot open shared object file: No such file or directory"},
      {with(jack, "TYRAX_LIB_SOXR", "/nonexistent/libsoxr.so.0"),
       "tyrax: cannot load the soxr resampler library: ",
       "/nonexistent/libsoxr.so.0: cannot open shared object file: No such file or directory"},
      // A library that is there but is not JACK: the first function it lacks.
      {with(jack, "TYRAX_LIB_JACK", "libz.so.1"), "tyrax: cannot load the JACK library: ",
       ": undefined symbol: jack_activate"},
#endif
  };
  for (const Case& c : cases) {
    e2e::Options opt;
    opt.env = c.env;
    opt.keep_stderr = true;
    opt.kill_after_ms = 120000;
    Result r = e2e::run(" q", opt);
    const std::string what = c.env.rbegin()->first + "=" + c.env.rbegin()->second;
    EXPECT_EQ(r.status, 2) << what << "\n" << r.out << r.err;
    std::vector<std::string> lines = support::lines_of(r.err);
    ASSERT_EQ(lines.size(), 1u) << what << ": " << r.err;
    EXPECT_EQ(lines[0].rfind(c.first, 0), 0u) << lines[0];
    ASSERT_GE(lines[0].size(), c.first.size() + c.last.size()) << lines[0];
    EXPECT_EQ(lines[0].substr(lines[0].size() - c.last.size()), c.last) << lines[0];
    EXPECT_EQ(r.count_c("Hit any key to continue..."), 0) << what << ": it ran on: " << r.dump();
    e2e::cleanup(r);
  }
}

}  // namespace
