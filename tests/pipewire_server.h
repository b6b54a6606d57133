// A PipeWire daemon of the test's own: its built-in dummy driver (no sound
// card, no session manager), reached through a runtime directory nobody
// else uses, stopped by its process id and ended with the test's process
// should that die first. Clients reach it through PipeWire's JACK library
// (`pw-jack`) with `XDG_RUNTIME_DIR` set to runtime_dir(). Daemons in
// different runtime directories do not meet, so tests need not take turns.
// Free of GoogleTest, like jack_server.h.
#pragma once
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "child_process.h"

namespace support {

class PipeWireServer {
 public:
  // Starts `pipewire` and waits until a JACK client can connect through
  // pw-jack. ok() says whether that worked.
  PipeWireServer() {
    char tmpl[] = "/tmp/tyxtest_pw_XXXXXX";
    if (!::mkdtemp(tmpl)) return;
    dir_ = tmpl;
    log_ = dir_ + ".log";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
      if (std::FILE* f = std::freopen(log_.c_str(), "w", stdout)) ::dup2(::fileno(f), 2);
      ::execlp("pipewire", "pipewire", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ok_ = pid_ > 0 && wait_ready();
  }
  ~PipeWireServer() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
    ::unlink(log_.c_str());
  }
  PipeWireServer(const PipeWireServer&) = delete;
  PipeWireServer& operator=(const PipeWireServer&) = delete;

  bool ok() const { return ok_; }
  // The XDG_RUNTIME_DIR of the daemon's socket, for its clients.
  const std::string& runtime_dir() const { return dir_; }
  // What the daemon wrote (for the message when it did not start).
  std::string log() const { return read_text(log_); }

  // Ends the daemon (SIGTERM, then SIGKILL after 5 s) and reaps it.
  void stop() { end_child(pid_, std::chrono::milliseconds(5000)); }
  // Kills the daemon outright (SIGKILL: no word to its clients) and reaps it.
  void kill() {
    if (pid_ > 0 && ::kill(pid_, SIGKILL) == 0) ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  // `pw-jack jack_lsp` answers once the daemon takes clients (20 s at most:
  // a machine with every core busy starts it slowly).
  bool wait_ready() {
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) != 0) return false;  // it ended
      if (std::filesystem::exists(dir_ + "/pipewire-0")) {
        pid_t w = ::fork();
        if (w == 0) {
          ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
          if (std::FILE* f = std::freopen("/dev/null", "w", stdout)) ::dup2(::fileno(f), 2);
          ::execlp("pw-jack", "pw-jack", "jack_lsp", static_cast<char*>(nullptr));
          ::_exit(127);
        }
        int st = 0;
        if (w > 0 && ::waitpid(w, &st, 0) == w && WIFEXITED(st) && WEXITSTATUS(st) == 0) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  std::string dir_, log_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace support
