// The run of tyxsweep (see run.h): options, the take, the processing, the
// files, the summary; a break or a failure leaves no file behind.
#include "tyxsweep/run.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/program_end.h"
#include "daq/backend.h"
#include "daq/calibrated.h"
#include "pc/keyboard.h"
#include "pc/replace_file.h"
#include "pc/session.h"
#include "pc/system.h"
#include "pc/video.h"
#include "tyxsweep/analysis.h"
#include "tyxsweep/options.h"
#include "tyxsweep/outputs.h"
#include "tyxsweep/picture.h"
#ifdef TYRAX_HAVE_JACK
#include "daq/jack.h"
#endif

namespace {

constexpr int kStatusBreak = 130;  // as a shell shows a run ended by Ctrl-C

int refuse(const std::string& why) {
  std::fprintf(stderr, "tyxsweep: %s\n", why.c_str());
  return 2;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "tyxsweep: %s\n", why.c_str());
  return 1;
}

// The progress line, for sweeps long enough to wait for; open until its end.
struct Progress {
  bool on = false, open = false;
  void step(const char* what) {
    if (!on) return;
    std::fputs(what, stderr);
    std::fflush(stderr);
    open = what[0] != '\n' && what[std::char_traits<char>::length(what) - 1] != '\n';
  }
  void end() {
    if (open) step("\n");
  }
};
Progress progress;

// A break is seen where the PC layer looks for one; the test seam
// TYXSWEEP_TEST_BREAK=take|analysis makes one come right there.
void break_point(const char* where) {
  if (pc::env("TYXSWEEP_TEST_BREAK").value_or("") == where) std::raise(SIGINT);
  pc::pump_events();
}

// Ctrl-C is held back while the files are written, so that the set is never
// part old, part new.
struct HoldBreak {
  sigset_t old;
  HoldBreak() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigprocmask(SIG_BLOCK, &s, &old);
  }
  ~HoldBreak() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// On JACK, how long the take held the server: its frames from the take's
// first cycle to its last (the lead of silence and the round trip
// included), beside the sweep and tail it played. Empty on the other back
// ends, whose takes are computed.
std::string take_line(AcqBackend& be, const SweepPlan& plan) {
#ifdef TYRAX_HAVE_JACK
  auto* cal = dynamic_cast<CalibratedBackend*>(&be);
  const long frames = once_take_frames(cal ? cal->inner() : be);
  if (frames < 0) return {};
  const double fs = be.native_rate();
  char line[160];
  std::snprintf(line, sizeof line, "take: %ld frames of the server at %g Hz (%.3f s for %.3f s of sweep and tail)\n",
                frames, fs, frames / fs, plan.nrec / plan.rate);
  return line;
#else
  (void)be;
  (void)plan;
  return {};
#endif
}

// The calibration files the back end divides by, a line each.
std::string calibration_lines(AcqBackend& be) {
  std::string text;
  if (auto* cal = dynamic_cast<CalibratedBackend*>(&be))
    for (const std::string& l : cal->notice_lines()) text += "calibration: " + l + "\n";
  return text;
}

std::string save_error(const std::string& name, pc::Saved st) {
  std::string reason = pc::save_reason(pc::last_save_error());
  return name + ": not written (" +
         (st == pc::Saved::refused ? std::string("write-protected") : reason.empty() ? "not a file" : reason) + ")";
}

int run(int argc, const char* const* argv, AcqBackend* backend) {
  SweepOptions opt;
  std::string why;
  if (!parse_sweep_options(argc, argv, opt, why)) return refuse(why);
  if (opt.help) {
    std::fputs(kSweepUsage, stdout);
    return 0;
  }

  // The PC layer headless, with no keys: its SIGINT handler makes Ctrl-C a
  // break that any wait of a back end sees.
  pc::pc_start_with(pc::SessionConfig{});
  if (!backend) {
    choose_acq_backend();
    backend = &acq_backend();
  }
  AcqBackend& be = *backend;
  SweepPlan plan;
  // Every back end's single take plays any rate from 1000 to 768000 Hz: the
  // loop and the model on the take's own grid, JACK through its resampler.
  if (!settle_sweep_options(opt, be.native_rate(), be.full_scale(), plan, why, true)) return refuse(why);

  progress.on = plan.t > 1.0;
  char head[96];
  std::snprintf(head, sizeof head, "tyxsweep: %.2f s sweep, %.2f s tail: measuring...", plan.t,
                (plan.nrec - plan.nsweep) / plan.rate);
  progress.step(head);

  std::vector<float> x = sweep_signal(plan);
  std::vector<float> xa(x.size()), xb(x.size());
  std::int16_t ierr = 1;
  be.play_record_once(x.data(), plan.nrec, plan.rate, xa.data(), xb.data(), ierr);
  if (ierr != kAcqOk) {
    progress.end();
    return fail("the back end took no record: " + be.once_error());
  }
  break_point("take");

  progress.step(" processing...");
  const std::vector<float>& y = opt.channel == 'a' ? xa : xb;
  SweepResult res = sweep_analyse(plan, y, opt.ref_b ? xb : x);
  if (!res.fault.empty()) {
    progress.end();
    return fail(res.fault);
  }
  break_point("analysis");

  SweepInfo info;
  info.out = opt.out;
  info.backend = pc::env("TYRAX_ADC").value_or("");
  if (info.backend.empty()) info.backend = "loop";
  info.channel = static_cast<char>(opt.channel - 'a' + 'A');
  info.ref_b = opt.ref_b;

  std::vector<std::pair<std::string, std::string>> files;
  files.emplace_back(opt.out + ".ir.wav", sweep_wav(plan, res));
  files.emplace_back(opt.out + ".frd", sweep_frd(plan, res, info));
  for (int k = 2; k <= plan.harmonics; ++k)
    files.emplace_back(opt.out + ".h" + std::to_string(k) + ".frd", sweep_harmonic_frd(plan, res, info, k));
  files.emplace_back(opt.out + ".csv", sweep_csv(plan, res));
  pc::Image img = sweep_png(plan, res, "tyxsweep " + opt.out);
  std::string png, err;
  if (!pc::png_bytes(img, png, &err)) {
    progress.end();
    return fail(opt.out + ".png: not written (" + err + ")");
  }
  files.emplace_back(opt.out + ".png", std::move(png));
  break_point("analysis");

  // Every file to its temporary first, and all put in place only when all
  // are written: a failure leaves the earlier set whole.
  progress.step(" writing...");
  {
    HoldBreak hold;
    pc::FileSet set;
    pc::Saved st = pc::Saved::done;
    for (const auto& [name, bytes] : files)
      if ((st = set.stage(name, bytes)) != pc::Saved::done) break;
    if (st == pc::Saved::done) st = set.commit();
    if (st != pc::Saved::done) {
      progress.end();
      return fail(save_error(set.failed_name(), st));
    }
  }
  progress.step(" done\n");
  std::fputs((sweep_summary(plan, res, info) + calibration_lines(be) + take_line(be, plan)).c_str(), stdout);
  return 0;
}

}  // namespace

int tyxsweep_main(int argc, const char* const* argv, AcqBackend* backend) {
  int status;
  progress = Progress{};
  try {
    status = run(argc, argv, backend);
  } catch (const ProgramEnd& e) {
    progress.end();
    status = e.status;
    std::fprintf(stderr, "tyxsweep: %s\n", e.message.empty() ? "ended" : e.message.c_str());
  } catch (const BreakRestart&) {
    progress.end();
    std::fputs("tyxsweep: interrupted; nothing written\n", stderr);
    status = kStatusBreak;
  }
  pc::pc_finish();
  return status;
}
