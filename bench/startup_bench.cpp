// Start-up to the first frame (the real program, headless), and one Freq_rsp
// at nfft = 16384 from the command to the plotted curve (in process, on the
// vga display).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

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
  make_chirp();
  SETCLR(colors.icolmap(17), 0, colors.icolmap(18));
  TYXAX();
  for (auto _ : state) {
    colors.icurve = 1;
    frstim();
    frpass(true);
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
