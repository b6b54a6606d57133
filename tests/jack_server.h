// A JACK server of the test's own: the dummy driver (no sound card, no
// privileges), stopped by its process id, and ended with the test's process
// should that die first. JACK keeps at most a few servers per user, so the
// test programs that ctest runs side by side take turns: one server at a
// time, under a lock file, and always under the same name. A server killed
// before it could sign off keeps its place in JACK's table of servers until
// one of the same name starts: so one lost on a busy machine costs nothing
// later, where under names of their own a few such would leave no place.
// A test's server runs on a busy machine: beside it, on the same two cores,
// one endless shell loop per core, and the test's own thread (whatever it
// starts, a client or the program, inherits that) pinned there too, for as
// long as the server lives. The benchmarks ask for a quiet one.
// Free of GoogleTest so that the benchmarks can start one too.
#pragma once
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace support {

// Busy cores: `loops` endless shell loops pinned to `cpus`, and the calling
// thread pinned there with them; ended by their process ids (and with the
// test's process should that die first), the thread's cores given back.
class BusyCores {
 public:
  // The last `count` cores this process may run on.
  static cpu_set_t last_cores(int count) {
    cpu_set_t all, some;
    CPU_ZERO(&all);
    CPU_ZERO(&some);
    if (::sched_getaffinity(0, sizeof all, &all) != 0) return all;
    for (int c = CPU_SETSIZE - 1; c >= 0 && count > 0; --c)
      if (CPU_ISSET(c, &all)) {
        CPU_SET(c, &some);
        --count;
      }
    return some;
  }

  explicit BusyCores(const cpu_set_t& cpus) : cpus_(cpus) {
    pinned_ = ::sched_getaffinity(0, sizeof before_, &before_) == 0 &&
              ::sched_setaffinity(0, sizeof cpus_, &cpus_) == 0;
    for (int i = 0; i < CPU_COUNT(&cpus_); ++i) {
      pid_t pid = ::fork();
      if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execl("/bin/sh", "sh", "-c", "while :; do :; done", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      if (pid > 0) loops_.push_back(pid);
    }
  }
  ~BusyCores() {
    for (pid_t pid : loops_) ::kill(pid, SIGKILL);
    for (pid_t pid : loops_) ::waitpid(pid, nullptr, 0);
    if (pinned_) ::sched_setaffinity(0, sizeof before_, &before_);
  }
  BusyCores(const BusyCores&) = delete;
  BusyCores& operator=(const BusyCores&) = delete;

  const cpu_set_t& cpus() const { return cpus_; }
  const std::vector<pid_t>& loops() const { return loops_; }

 private:
  cpu_set_t cpus_, before_;
  bool pinned_ = false;
  std::vector<pid_t> loops_;
};

class JackServer {
 public:
  // Starts jackd at rate Hz with a period of `period` samples and waits
  // until clients can connect. ok() says whether that worked.
  // A name given: the server takes that one (a server started again under
  // the name of one that went). Busy (the tests'): on two cores kept busy
  // (BusyCores) for the server's life; quiet (the benchmarks'): on its own.
  enum class Load { busy, quiet };
  explicit JackServer(int rate = 50000, int period = 256, const std::string& name = "", Load load = Load::busy) {
    lock_ = ::open("/tmp/tyrax_test_jackd.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX);
    if (load == Load::busy) busy_ = std::make_unique<BusyCores>(BusyCores::last_cores(2));
    name_ = !name.empty() ? name : "tyxtest" + std::to_string(::getuid());
    log_ = "/tmp/" + name_ + ".log";
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
      ::setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
      if (std::FILE* f = std::freopen(log_.c_str(), "w", stdout)) ::dup2(::fileno(f), 2);
      std::string r = std::to_string(rate), p = std::to_string(period);
      ::execlp("jackd", "jackd", "--no-realtime", "-n", name_.c_str(), "-d", "dummy", "-r", r.c_str(), "-p",
               p.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ok_ = pid_ > 0 && wait_ready();
  }
  ~JackServer() {
    stop();
    busy_.reset();
    ::unlink(log_.c_str());
    if (lock_ >= 0) ::close(lock_);  // the next test's turn
  }
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  // What the server wrote (for the message when it did not start).
  std::string log() const { return read_text(log_); }
  pid_t pid() const { return pid_; }
  // The loops beside the server (none for a quiet one).
  const BusyCores* busy() const { return busy_.get(); }

  // Ends the server (SIGTERM, then SIGKILL should it hang: after 60 s, far
  // beyond a busy machine's slowest end, as a killed one loses its place)
  // and reaps it.
  void stop() { end_child(pid_, std::chrono::milliseconds(60000)); }

  // The variables a client of this server needs (and nothing that starts one).
  std::string env_server() const { return name_; }

 private:
  // jack_wait connects as a client until the server answers (10 s at most).
  bool wait_ready() {
    pid_t w = ::fork();
    if (w == 0) {
      ::setenv("JACK_NO_START_SERVER", "1", 1);
      if (std::FILE* f = std::freopen("/dev/null", "w", stdout)) ::dup2(::fileno(f), 2);
      ::execlp("jack_wait", "jack_wait", "-w", "-t", "10", "-s", name_.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int st = 0;
    if (w < 0 || ::waitpid(w, &st, 0) != w) return false;
    return WIFEXITED(st) && WEXITSTATUS(st) == 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0;
  }

  std::unique_ptr<BusyCores> busy_;  // started before the server, ended after it
  std::string name_, log_;
  pid_t pid_ = -1;
  int lock_ = -1;
  bool ok_ = false;
};

}  // namespace support
