// Runs the real program headless in a fresh directory with a key script, and
// gives back its exit status, trace, screenshots and files.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/video.h"
#include "support.h"

namespace e2e {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  fs::path dir;
  std::vector<std::string> trace;  // lines of TYRAX_TRACE
  std::string out;                 // standard output
  std::string err;                 // standard error, when Options::keep_stderr

  support::Trace traced() const { return support::Trace(trace); }
  std::vector<std::string> gtexts() const { return traced().gtexts(); }
  std::vector<std::string> ctexts() const { return traced().ctexts(); }
  int count_g(const std::string& text) const { return traced().count_g(text); }
  int count_g_containing(const std::string& text) const { return traced().count_g_containing(text); }
  int count_c(const std::string& text) const { return traced().count_c(text); }
  std::string file(const std::string& name) const { return support::slurp(dir / name); }
  // Line n (1-based) of a text file with CR LF line ends.
  std::string line(const std::string& name, int n) const {
    std::string text = file(name);
    std::size_t at = 0;
    for (int i = 1; i < n && at != std::string::npos; ++i) {
      at = text.find("\r\n", at);
      if (at != std::string::npos) at += 2;
    }
    if (at == std::string::npos || at >= text.size()) return "<none>";
    return text.substr(at, text.find("\r\n", at) - at);
  }
  pc::Image shot(const std::string& name) const {
    pc::Image img;
    std::string err;
    EXPECT_TRUE(pc::read_png((dir / "shots" / (name + ".png")).string(), img, &err)) << name << ": " << err;
    return img;
  }
  std::string dump() const {
    std::string s = "exit " + std::to_string(status) + "\n";
    for (const auto& l : trace) s += l + "\n";
    return s;
  }
};

struct Options {
  std::map<std::string, std::string> files;  // written into the directory first
  std::map<std::string, std::string> env;    // added to the environment
  std::string esi = "vga";
  int sigint_after_ms = 0;  // > 0: send SIGINT to the program once, this long after its start
  int kill_after_ms = 0;    // > 0: a program still running this long after its start is killed (SIGKILL)
  std::string cwd;          // a subdirectory of the run's directory to start in; the files go there
  std::function<void(const fs::path& dir)> before_start;  // last touches to the run's directory
  std::string launcher;     // a program that starts the program given as its argument (/usr/bin/pw-jack); "": none
  bool keep_stderr = false;  // standard error into Result::err (else it goes to the test's own)
};

inline Options with_file(const std::string& name, const std::string& text) {
  Options o;
  o.files[name] = text;
  return o;
}
inline Options with_env(const std::string& name, const std::string& value) {
  Options o;
  o.env[name] = value;
  return o;
}

inline Result run(const std::string& keys, const Options& opt = {}) {
  static std::atomic<int> seq{0};
  Result r;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  r.dir = fs::temp_directory_path() /
          ("tyrax_e2e_" + std::to_string(::getpid()) + "_" + info->name() + "_" + std::to_string(seq++));
  fs::remove_all(r.dir);
  fs::create_directories(r.dir / "shots");
  fs::path work = opt.cwd.empty() ? r.dir : r.dir / opt.cwd;
  fs::create_directories(work);
  for (const auto& [name, text] : opt.files) std::ofstream(work / name, std::ios::binary) << text;
  std::ofstream(r.dir / "keys.txt", std::ios::binary) << keys;
  if (opt.before_start) opt.before_start(r.dir);

  std::vector<std::string> env = {
      "PATH=/usr/bin:/bin",
      "HOME=" + r.dir.string(),
      "TYRAX_UI=headless",
      "TYRAX_KEYS=" + (r.dir / "keys.txt").string(),
      "TYRAX_TRACE=" + (r.dir / "trace.txt").string(),
      "TYRAX_SHOTS=" + (r.dir / "shots").string(),
      "SOURCE_DATE_EPOCH=607093200",
      "ESI=" + opt.esi,
  };
  // The back-end choice passes through from the test's own environment, so
  // that the whole suite can be run on another back end (TYRAX_ADC=loop ctest).
  for (const char* k : {"TYRAX_ADC", "TYRAX_DUT"})
    if (const char* v = std::getenv(k); v && !opt.env.count(k)) env.push_back(std::string(k) + "=" + v);
  // A variable of the options takes the place of a default of the same name.
  for (const auto& [k, v] : opt.env) {
    std::erase_if(env, [&](const std::string& e) { return e.rfind(k + "=", 0) == 0; });
    env.push_back(k + "=" + v);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string out_path = (r.dir / "stdout.txt").string();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(work.c_str()) != 0) _exit(126);
    FILE* o = std::freopen(out_path.c_str(), "w", stdout);
    if (!o) _exit(126);
    std::freopen("/dev/null", "r", stdin);
    if (opt.keep_stderr && !std::freopen((r.dir / "stderr.txt").c_str(), "w", stderr)) _exit(126);
    if (!opt.launcher.empty()) {
      char* argv[] = {const_cast<char*>(opt.launcher.c_str()), const_cast<char*>(TYRAX_BIN), nullptr};
      ::execve(opt.launcher.c_str(), argv, envp.data());
      _exit(127);
    }
    char* argv[] = {const_cast<char*>(TYRAX_BIN), nullptr};
    ::execve(TYRAX_BIN, argv, envp.data());
    _exit(127);
  }
  int st = 0;
  if (opt.sigint_after_ms > 0) {
    ::usleep(static_cast<useconds_t>(opt.sigint_after_ms) * 1000);
    ::kill(pid, SIGINT);
  }
  if (opt.kill_after_ms > 0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(opt.kill_after_ms);
    while (::waitpid(pid, &st, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
        break;
      }
      ::usleep(5000);
    }
  } else {
    ::waitpid(pid, &st, 0);
  }
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  r.trace = support::read_lines(r.dir / "trace.txt");
  r.out = r.file("stdout.txt");
  if (opt.keep_stderr) r.err = r.file("stderr.txt");
  return r;
}

// Removes the run's directory unless the test failed (then it is kept for a look).
inline void cleanup(const Result& r) {
  if (!::testing::Test::HasFailure()) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(r.dir, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
      if (!it->is_symlink() && it->is_directory()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(r.dir, ec);
  }
  else std::fprintf(stderr, "kept %s\n", r.dir.c_str());
}

}  // namespace e2e
