// Start-up to the first frame (the real program, headless), and one Freq_rsp
// at nfft = 16384 from the command to the plotted curve (in process, on the
// vga display). Beside them, whole runs of the real program against
// /bin/true: start to Quit, and a 16384-point Freq_rsp on the loop, each
// with its peak resident size.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/reset.h"
#include "daq/backend.h"
#include "files/setup.h"
#include "gterm/gterm.h"
#include "measure/freq_rsp.h"
#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "pc/session.h"
#include "plot/axes.h"
#include "state/state.h"
#include "ui/ui.h"

namespace fs = std::filesystem;

namespace {

// The key that answers the acquisition notice; the first poll of the command
// reader then finds the script spent and the program ends (status 3): the
// run is exactly the start-up up to the first frame and menu bar.
void BM_StartupToFirstFrame(benchmark::State& state) {
  fs::path dir = fs::temp_directory_path() / ("tyrax_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / "keys.txt") << " ";
  std::string keys = "TYRAX_KEYS=" + (dir / "keys.txt").string();
  char* envp[] = {const_cast<char*>("TYRAX_UI=headless"), keys.data(), const_cast<char*>("ESI=vga"),
                  const_cast<char*>("SOURCE_DATE_EPOCH=607093200"), nullptr};
  for (auto _ : state) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) _exit(126);
      if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
      char* argv[] = {const_cast<char*>(TYRAX_BIN), nullptr};
      ::execve(TYRAX_BIN, argv, envp);
      _exit(127);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 3) state.SkipWithError("tyrax did not reach its menu bar");
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_StartupToFirstFrame)->Unit(benchmark::kMillisecond);

// A whole run of a program in a directory of its own, headless, with a key
// script. The peak resident size is read from the process itself (VmHWM of
// /proc/PID/status) as it exits, stopped there by ptrace: the kernel's
// ru_maxrss of a child would count the benchmark's own pages it was forked
// with. The traced run is an extra one, outside the timed loop.
class Run {
 public:
  Run(const char* bin, const std::string& keys) : bin_(bin) {
    dir_ = fs::temp_directory_path() / ("tyrax_bench_run_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "keys.txt") << keys;
    env_ = {"TYRAX_UI=headless", "TYRAX_KEYS=" + (dir_ / "keys.txt").string(), "ESI=vga",
            "SOURCE_DATE_EPOCH=607093200", "PATH=/usr/bin:/bin"};
    for (auto& e : env_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
  }
  ~Run() { fs::remove_all(dir_); }

  double cpu_seconds = 0;  // user and system time of the untraced runs, summed

  // The exit status, -1 when the program did not exit by itself.
  int once(bool traced = false, long* hwm_kb = nullptr) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.c_str()) != 0) _exit(126);
      if (!std::freopen("/dev/null", "w", stdout)) _exit(126);
      if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(126);
      char* argv[] = {const_cast<char*>(bin_), nullptr};
      ::execve(bin_, argv, envp_.data());
      _exit(127);
    }
    int st = 0;
    if (traced) {
      // Stopped after the exec; then once more on the way out, mapped still.
      ::waitpid(pid, &st, 0);
      if (!WIFSTOPPED(st)) return -1;
      ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
      ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
      while (::waitpid(pid, &st, 0) == pid && WIFSTOPPED(st)) {
        if ((st >> 8) == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
          if (hwm_kb) *hwm_kb = vm_hwm_kb(pid);
          ::ptrace(PTRACE_CONT, pid, nullptr, nullptr);
        } else {
          int sig = WSTOPSIG(st);
          ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig == SIGTRAP ? 0 : sig)));
        }
      }
    } else {
      struct rusage ru {};
      ::wait4(pid, &st, 0, &ru);
      cpu_seconds += static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                     static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }

 private:
  static long vm_hwm_kb(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
  }

  const char* bin_;
  fs::path dir_;
  std::vector<std::string> env_;
  std::vector<char*> envp_;
};

// The mean run of /bin/true, the yardstick of the runs below: wall time, and
// the processor time the child used (steadier on a busy machine).
double true_seconds = 0, true_cpu_seconds = 0;

void BM_True(benchmark::State& state) {
  Run run("/bin/true", "");
  long hwm = -1;
  if (run.once(true, &hwm) != 0) state.SkipWithError("/bin/true failed");
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state)
    if (run.once() != 0) state.SkipWithError("/bin/true failed");
  true_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                 static_cast<double>(state.iterations());
  true_cpu_seconds = run.cpu_seconds / static_cast<double>(state.iterations());
  state.counters["peak_rss_MB"] = hwm / 1024.0;
  state.counters["child_cpu_ms"] = true_cpu_seconds * 1e3;
}
BENCHMARK(BM_True)->Unit(benchmark::kMillisecond);

// Arguments: the keys, the status they end with.
void program_run(benchmark::State& state, const std::string& keys, int status) {
  Run run(TYRAX_BIN, keys);
  long hwm = -1;
  if (run.once(true, &hwm) != status) state.SkipWithError("tyrax did not end as expected");
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state)
    if (run.once() != status) state.SkipWithError("tyrax did not end as expected");
  double mean = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                static_cast<double>(state.iterations());
  double cpu = run.cpu_seconds / static_cast<double>(state.iterations());
  state.counters["peak_rss_MB"] = hwm / 1024.0;
  state.counters["child_cpu_ms"] = cpu * 1e3;
  if (true_seconds > 0) state.counters["x_true"] = mean / true_seconds;
  if (true_cpu_seconds > 0) state.counters["cpu_x_true"] = cpu / true_cpu_seconds;
}

// Answers the notice and quits at the main menu.
void BM_StartToQuit(benchmark::State& state) { program_run(state, " q", 0); }
BENCHMARK(BM_StartToQuit)->Unit(benchmark::kMillisecond);

// FFT length 16384, MEASURE Freq_rsp on the loop, back to MAIN, Quit.
void BM_FreqRsp16384Run(benchmark::State& state) { program_run(state, " afimf<Esc>q", 0); }
BENCHMARK(BM_FreqRsp16384Run)->Unit(benchmark::kMillisecond);

// The simulated loop without its start-up notice.
class QuietLoop : public AcqBackend {
 public:
  void start(std::int16_t& ierr) override { ierr = 0; }
  void play_record(int navg, int iclk, const std::int16_t* out, float* xa, float* xb, int n,
                   std::int16_t& ierr, int iadflag) override {
    simulated_loop().play_record(navg, iclk, out, xa, xb, n, ierr, iadflag);
  }
};

void BM_FreqRsp16384(benchmark::State& state) {
  ::setenv("ESI", "vga", 1);
  ::unsetenv("ESI_PS");
  pc::pc_start_with(pc::SessionConfig{});
  reset_program_state();
  reset_acquisition();
  QuietLoop quiet;
  set_acq_backend(&quiet);
  std::int16_t ierr = 1;
  GETDAT(1, 25, sigbuf.idac2.data(), sigbuf.xa.data(), sigbuf.xb.data(), 512, ierr, 0);
  INITT(0);
  colors.ncolor = 15;
  rdfdef();
  nsgnl.nfft = 16384;
  tyxdt();
  paxes.flo = nsgnl.df;
  globals.inoise = 1;
  if (!scratch_open(kUnitChirp)) state.SkipWithError("no scratch file");
  make_chirp(nsgnl.nfft, sigbuf.xchirp, nsgnl.cpeak);
  SETCLR(colors.icolmap(17), 0, colors.icolmap(18));
  TYXAX();
  for (auto _ : state) {
    colors.icurve = 1;
    frstim();
    Records r = records_now();
    frpass(sampling_now(), r, true);
    UNWAIT_PLS();
  }
  scratch_close_all();
  set_acq_backend(nullptr);
  FINISH(0, 0);
  pc::pc_finish();
}
BENCHMARK(BM_FreqRsp16384)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
