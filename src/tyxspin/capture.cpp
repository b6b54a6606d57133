// The capture of a set of responses (see capture.h).
#include "tyxspin/capture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The gate taken when the sweep options name none, ms: the room's first
// reflection seldom comes sooner; the curves resolve from 200 Hz.
constexpr const char* kDefaultGate = "5";

// The handler does nothing but set this flag, which is all a signal handler can do without risk of
// breaking into a library call. The prompts, the loop over the angles and the checks after each
// child read it.
volatile std::sig_atomic_t g_stop = 0;
void on_break(int) { g_stop = 1; }

// tyxsweep beside this program, else on the PATH.
std::string sweeper() {
  // Where the link cannot be read, or no executable lies beside this program, the bare name is
  // returned and execvp searches the PATH for it.
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path p = self.parent_path() / "tyxsweep";
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return "tyxsweep";
}

// Runs argv with stdin from /dev/null and stdout, stderr into log; its exit
// status (128 + the signal when one ended it, 127 when it could not start).
int run_child(const std::vector<std::string>& args, const std::string& log, const std::string& dut) {
  pid_t pid = ::fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    // Truncated at each start, so the log holds the output of the last child only.
    int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The child leaves by _exit, because exit would flush its copy of the parent's stdio buffers
    // and print pending text twice.
    if (in < 0 || out < 0) ::_exit(127);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // Set after the fork, so the parent's own environment stays as it was. An empty dut leaves the
    // inherited value alone.
    if (!dut.empty()) ::setenv("TYRAX_DUT", dut.c_str(), 1);
    // Until the exec the child still has the parent's handler, which would only set the child's
    // copy of the flag and let it run on.
    std::signal(SIGINT, SIG_DFL);
    // execvp wants a null-terminated array of pointers. They point into args, which outlives the
    // call.
    std::vector<char*> v;
    for (const std::string& a : args) v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    ::execvp(v[0], v.data());
    ::_exit(127);
  }
  int st = 0;
  // Ctrl-C interrupts the wait as well as the child, so the wait is repeated until the child has
  // really ended and its status is collected.
  while (::waitpid(pid, &st, 0) < 0)
    if (errno != EINTR) return 127;
  return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}

// A file that cannot be opened gives an empty string, which suits its one use, showing a failed
// child's log.
std::string slurp(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char b[4096];
    std::size_t n;
    while ((n = std::fread(b, 1, sizeof b, f)) > 0) s.append(b, n);
    std::fclose(f);
  }
  return s;
}

// A line from the person; false at the end of the input, on Escape or q, or
// when Ctrl-C broke the wait.
bool answer(std::string& line) {
  char b[256];
  errno = 0;
  if (!std::fgets(b, sizeof b, stdin)) return false;
  line = b;
  // A terminal hands over a line only at Enter, so Escape arrives as a character within the line
  // and is searched for, while q must stand alone.
  if (g_stop || line.find('\x1b') != std::string::npos || line == "q\n" || line == "q") return false;
  return true;
}

std::string angle_text(const CaptureAngle& a) { return std::string(1, a.orbit) + std::to_string(a.deg); }

}  // namespace

// Each orbit runs from 0 up to 180 and on from -170 to -10 (d = 190 becomes -170), so the speaker
// keeps turning one way. V leaves out 0 and 180, the directions it shares with H, which makes 36 +
// 34 = 70 responses.
std::vector<CaptureAngle> capture_order() {
  std::vector<CaptureAngle> v;
  for (char o : {'H', 'V'})
    for (int d = 0; d < 360; d += 10) {
      int deg = d > 180 ? d - 360 : d;
      if (o == 'V' && (deg == 0 || deg == 180)) continue;
      v.push_back({o, deg});
    }
  return v;
}

// Gives names such as NAME_V-170.frd. run_capture looks for these names to see what is already
// measured, so a change here makes it measure existing sets again.
std::string capture_file(const std::string& name, const CaptureAngle& a) { return name + "_" + angle_text(a) + ".frd"; }

// The finished files in the folder are the only record of progress. The angles without a file are
// measured one at a time, each into a working folder and then renamed into place, so a run that
// stops can be taken up again. Returns 0 when done, 1 for a failure, 2 for a refusal and 130 when
// stopped.
int run_capture(const CaptureOptions& o) {
  auto refuse = [](const std::string& why) {
    std::fprintf(stderr, "tyxspin: %s\n", why.c_str());
    return 2;
  };
  const char* adc = std::getenv("TYRAX_ADC");
  const bool model = adc && std::string(adc) == "model";
  const std::string dut = model && std::getenv("TYRAX_DUT") ? std::getenv("TYRAX_DUT") : "";
  if (model && dut.find("piston") == std::string::npos)
    return refuse("--capture on the device model turns its piston: TYRAX_DUT names no piston=RADIUS_MM");
  // The angle is appended to TYRAX_DUT for each sweep further down, so one already there would
  // name it twice.
  if (model && dut.find("angle") != std::string::npos)
    return refuse("--capture on the device model sets the piston's angle itself: TYRAX_DUT names one");
  std::error_code ec;
  if (!fs::is_directory(o.dir, ec) && !fs::create_directory(o.dir, ec))
    return refuse(o.dir + ": not a folder and cannot be made one");

  const std::vector<CaptureAngle> order = capture_order();
  std::vector<CaptureAngle> todo;
  // Only the presence of the file counts; its content is not read.
  for (const CaptureAngle& a : order)
    if (!fs::exists(fs::path(o.dir) / capture_file(o.name, a), ec)) todo.push_back(a);
  if (todo.empty()) {
    std::printf("tyxspin: %s holds all %zu responses of %s; nothing to measure (tyxspin %s OUT gives the curves)\n",
                o.dir.c_str(), order.size(), o.name.c_str(), o.dir.c_str());
    return 0;
  }
  struct sigaction sa {}, old {};
  sa.sa_handler = on_break;
  sigemptyset(&sa.sa_mask);
  // The flags are zero, so without SA_RESTART a Ctrl-C breaks a waiting read and answer() returns
  // at once.
  sigaction(SIGINT, &sa, &old);
  // Puts the former handler back on every return from here on.
  struct Restore {
    struct sigaction* old;
    ~Restore() { sigaction(SIGINT, old, nullptr); }
  } restore{&old};

  if (todo.size() < order.size()) {
    std::fprintf(stderr, "tyxspin: %s holds %zu of the %zu responses; Enter goes on from %s, the first missing; n measures all again: ",
                 o.dir.c_str(), order.size() - todo.size(), order.size(), angle_text(todo.front()).c_str());
    std::string line;
    // After n the whole order is measured, and each old file stays until the new response replaces
    // it.
    if (answer(line) && (line == "n\n" || line == "n")) todo = order;
    else if (g_stop) return 130;
    std::fputs("\n", stderr);
  }

  std::vector<std::string> sweep_args{sweeper()};
  bool gated = false;
  for (const std::string& a : o.sweep) {
    sweep_args.push_back(a);
    if (a == "--gate") gated = true;
  }
  if (!gated) sweep_args.insert(sweep_args.end(), {"--gate", kDefaultGate});
  // mkdtemp writes the final name over the X's, so the string must be writable. Working inside
  // o.dir keeps the later rename within one file system in the ordinary case.
  std::string tmpl = (fs::path(o.dir) / ".tyxspin-capture-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) return refuse(o.dir + ": cannot make a working folder in it (" + std::strerror(errno) + ")");
  const fs::path work = tmpl;
  // Declared after restore and so destroyed before it: the folder is removed while Ctrl-C still
  // only sets the flag. The error code keeps the destructor from throwing.
  struct Clean {
    fs::path p;
    ~Clean() {
      std::error_code e;
      fs::remove_all(p, e);
    }
  } clean{work};
  // The sweep's last argument is its output name; the response is expected beside the log as
  // m.frd.
  sweep_args.push_back((work / "m").string());
  const std::string log = (work / "log").string();

  std::size_t measured = order.size() - todo.size();
  // Captures measured by reference, so the message gives the count at the moment of stopping.
  auto stopped = [&](const CaptureAngle& a, const std::string& why, int status) {
    std::fprintf(stderr, "tyxspin: %s before %s; %zu of %zu responses in %s (run again to go on)\n", why.c_str(),
                 angle_text(a).c_str(), measured, order.size(), o.dir.c_str());
    return status;
  };
  for (const CaptureAngle& a : todo) {
    if (g_stop) return stopped(a, "stopped", 130);
    char deg[16];
    std::snprintf(deg, sizeof deg, "%d", a.deg);
    if (!o.turn.empty()) {
      // "sh" becomes $0, and the orbit and the degrees reach the command through "$@" as two
      // separate arguments: a command turn is run as turn V -170.
      int st = run_child({"/bin/sh", "-c", o.turn + " \"$@\"", "sh", std::string(1, a.orbit), deg}, log, "");
      if (g_stop || st == 128 + SIGINT) return stopped(a, "stopped", 130);
      if (st != 0) {
        // The log goes away with the working folder, so it is shown before the return.
        std::fputs(slurp(log).c_str(), stderr);
        return stopped(a, "--turn: " + o.turn + " " + a.orbit + " " + deg + " failed (status " + std::to_string(st) + ")", 1);
      }
    } else {
      std::fprintf(stderr, "tyxspin: turn the speaker to %s (%s orbit, %s degrees); Enter measures, Escape and Enter stops: ",
                   angle_text(a).c_str(), a.orbit == 'H' ? "horizontal" : "vertical", deg);
      std::string line;
      if (!answer(line)) {
        std::fputs("\n", stderr);
        return stopped(a, "stopped", 130);
      }
    }
    std::string child_dut = dut;
    // Setting bit 0x20 makes the letter lower case: H at -10 degrees adds ";angle=h-10".
    if (model) child_dut += std::string(";angle=") + static_cast<char>(a.orbit | 0x20) + deg;
    int st = run_child(sweep_args, log, child_dut);
    if (g_stop || st == 130 || st == 128 + SIGINT) return stopped(a, "stopped", 130);
    if (st != 0) {
      std::fputs(slurp(log).c_str(), stderr);
      // A status of 2 from the sweep is passed on as 2; every other failure becomes 1.
      return stopped(a, "the sweep at " + angle_text(a) + " failed (status " + std::to_string(st) + ")", st == 2 ? 2 : 1);
    }
    // The final name appears only after a sweep that succeeded, which is what lets the next run
    // trust a file's presence.
    fs::rename(work / "m.frd", fs::path(o.dir) / capture_file(o.name, a), ec);
    if (ec) return stopped(a, capture_file(o.name, a) + ": not written (" + ec.message() + ")", 1);
    ++measured;
    std::printf("%s: measured (%zu of %zu)\n", angle_text(a).c_str(), measured, order.size());
    // Into a pipe or a file stdout is buffered in blocks, so without the flush the progress would
    // show only much later.
    std::fflush(stdout);
  }
  std::printf("tyxspin: %s holds all %zu responses of %s (tyxspin %s OUT gives the curves)\n", o.dir.c_str(),
              order.size(), o.name.c_str(), o.dir.c_str());
  return 0;
}
