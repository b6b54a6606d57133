/*
 * Answers the program's questions to the operating system: the time, environment variables, the
 * installed data folder, whether a path exists, and a run of the user's shell. Both text forms of
 * the clock go through clock_now, which asks fixed_clock_seconds at each call whether
 * SOURCE_DATE_EPOCH pins the time. Nothing is cached here, so a changed environment shows at the
 * next call.
 */
#include "pc/system.h"

#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/program_end.h"
#include "pc/internal.h"

namespace pc {

std::optional<long long> fixed_clock_seconds() {
  auto text = env("SOURCE_DATE_EPOCH");
  if (!text || text->empty()) return std::nullopt;
  constexpr long long kLast = 253402300799;  // 9999-12-31 23:59:59 UTC: the years still have four digits
  long long v = 0;
  // kLast has 12 digits, so a longer text is refused before stoll, which could throw on it; a sign
  // or a blank fails the digit test.
  bool ok = text->size() <= 12;
  for (char c : *text) ok = ok && c >= '0' && c <= '9';
  if (ok) v = std::stoll(*text);
  if (!ok || v > kLast)
    throw ProgramEnd{"SOURCE_DATE_EPOCH must be a whole number of seconds since 1970 (0 to " +
                         std::to_string(kLast) + "), not " + *text,
                     2};
  return v;
}

DateTime clock_now() {
  struct tm t = {};
  int hundredths = 0;
  if (auto fixed = fixed_clock_seconds()) {
    time_t secs = static_cast<time_t>(*fixed);
    gmtime_r(&secs, &t);
  } else {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &t);
    // Cut, not rounded: 987654 microseconds give 98, so the value stays within 0 to 99.
    hundredths = static_cast<int>(tv.tv_usec / 10000);
  }
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, hundredths};
}

std::string date_text() {
  DateTime d = clock_now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", d.month, d.day, d.year % 100);
  return buf;
}

std::string time_text() {
  DateTime d = clock_now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%02d", d.hour, d.minute, d.second, d.hundredths);
  return buf;
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::vector<std::string> data_dirs() {
  std::vector<std::string> dirs;
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    std::string exe(buf, static_cast<std::size_t>(n));
    std::size_t slash = exe.rfind('/');
    if (slash != std::string::npos) {
      // /opt/t/bin/tyrax gives /opt/t/bin here and then /opt/t/share/tyrax; a program directly
      // under / adds nothing.
      std::string bin = exe.substr(0, slash);
      std::size_t up = bin.rfind('/');
      if (up != std::string::npos) dirs.push_back(bin.substr(0, up) + "/share/tyrax");
    }
  }
  return dirs;
}

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

int run_shell() {
  std::string shell = "/bin/sh";
  if (auto s = env("SHELL"); s && !s->empty()) shell = *s;
  std::fflush(stdout);
  // While the interpreter runs, Ctrl-C belongs to it, not to us.
  struct sigaction ignore = {}, old = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old);
  pid_t pid = fork();
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so without this the shell would start deaf to
    // Ctrl-C.
    signal(SIGINT, SIG_DFL);
    execl(shell.c_str(), shell.c_str(), static_cast<char*>(nullptr));
    std::fprintf(stderr, "cannot run %s: %s\n", shell.c_str(), std::strerror(errno));
    // _exit, not exit: the child must not run the parent's exit handlers or flush its copied stdio
    // buffers.
    _exit(127);
  }
  int status = -1;
  if (pid > 0)
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  sigaction(SIGINT, &old, nullptr);
  clear_sigint();
  if (pid < 0) return -1;
  // A shell ended by a signal gives -1, as a failed fork does.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace pc
