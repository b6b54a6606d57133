// What the test servers share: ending a child they started, and reading back
// what it wrote. No GoogleTest here: the benchmarks use the servers too.
#pragma once
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace support {

// Ends the child pid (SIGTERM, then SIGKILL once grace has passed) and reaps
// it; pid becomes -1. Nothing to do for pid <= 0.
inline void end_child(pid_t& pid, std::chrono::milliseconds grace) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  for (auto waited = std::chrono::milliseconds(0); waited < grace; waited += std::chrono::milliseconds(10)) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  pid = -1;
}

// The whole text of a file ("" when it cannot be read).
inline std::string read_text(const std::string& path) {
  std::string text;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    for (std::size_t m; (m = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, m);
    std::fclose(f);
  }
  return text;
}

}  // namespace support
