// What every test folder needs: a scratch directory of its own, whole files
// and their lines, the trace read back as the program's texts, and calls
// that must (or must not) end the program.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/program_end.h"

namespace support {

namespace fs = std::filesystem;

// A fresh directory under /tmp, removed with everything in it at the end.
// `enter()` makes it the working directory until the end.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "tyrax") {
    std::string tmpl = "/tmp/" + prefix + "_XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "cannot create a scratch directory";
    path_ = tmpl;
  }
  ~ScratchDir() {
    std::error_code ec;
    if (!old_.empty()) fs::current_path(old_, ec);
    fs::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  void enter() {
    if (old_.empty()) old_ = fs::current_path();
    fs::current_path(path_);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_, old_;
};

// The whole file as bytes ("" when it cannot be read).
inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Lines of a text, without their line ends.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream ss(text);
  for (std::string l; std::getline(ss, l);) v.push_back(l);
  return v;
}

inline std::vector<std::string> read_lines(const fs::path& p) { return lines_of(slurp(p)); }

// The names in a directory, sorted.
inline std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> n;
  for (const auto& e : fs::directory_iterator(dir)) n.push_back(e.path().filename().string());
  std::sort(n.begin(), n.end());
  return n;
}

// What a shell command writes on standard output ("" when it cannot be started).
inline std::string shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Runs fn, which must end the program with the given status: a failure (at
// the caller's line) when it returns, throws anything but a ProgramEnd or
// ends with another status. Gives the end back for its message to be
// checked; an end with an empty message when there was none.
template <class Fn>
ProgramEnd expect_end(Fn&& fn, int status, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  try {
    fn();
  } catch (const ProgramEnd& e) {
    if (e.status != status)
      ADD_FAILURE_AT(file, line) << "ended with status " << e.status << " instead of " << status << ": " << e.message;
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE_AT(file, line) << "threw \"" << e.what() << "\" instead of ending the program";
    return ProgramEnd{};
  } catch (...) {
    ADD_FAILURE_AT(file, line) << "threw something else instead of ending the program";
    return ProgramEnd{};
  }
  ADD_FAILURE_AT(file, line) << "returned instead of ending the program";
  return ProgramEnd{};
}

// Runs fn, which must not end the program: a failure with the end's message
// when it does (anything else it throws goes on to the test).
template <class Fn>
testing::AssertionResult runs_on(Fn&& fn) {
  try {
    fn();
  } catch (const ProgramEnd& e) {
    return testing::AssertionFailure() << "the program ended (status " << e.status << "): " << e.message;
  }
  return testing::AssertionSuccess();
}

// A trace file read back: "G x y text" for a text on the graphics screen,
// "C text" (or a bare "C") for a console line.
struct Trace {
  std::vector<std::string> lines;

  Trace() = default;
  explicit Trace(std::vector<std::string> l) : lines(std::move(l)) {}
  static Trace read(const fs::path& p) { return Trace(read_lines(p)); }

  // Texts drawn on the graphics screen, in order.
  std::vector<std::string> gtexts() const {
    std::vector<std::string> t;
    for (const auto& l : lines) {
      if (l.rfind("G ", 0) != 0) continue;
      std::size_t a = l.find(' ', 2);
      std::size_t b = a == std::string::npos ? a : l.find(' ', a + 1);
      t.push_back(b == std::string::npos ? std::string() : l.substr(b + 1));
    }
    return t;
  }
  // Console lines, in order.
  std::vector<std::string> ctexts() const {
    std::vector<std::string> t;
    for (const auto& l : lines)
      if (l == "C") t.push_back("");
      else if (l.rfind("C ", 0) == 0) t.push_back(l.substr(2));
    return t;
  }
  int count_g(const std::string& text) const {
    int n = 0;
    for (const auto& t : gtexts()) n += t == text;
    return n;
  }
  int count_g_containing(const std::string& text) const {
    int n = 0;
    for (const auto& t : gtexts()) n += t.find(text) != std::string::npos;
    return n;
  }
  int count_c(const std::string& text) const {
    int n = 0;
    for (const auto& t : ctexts()) n += t == text;
    return n;
  }
  bool has(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
};

}  // namespace support
