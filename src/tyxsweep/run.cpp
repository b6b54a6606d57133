// The run of tyxsweep (see run.h): options, the take, the processing, the
// files, the summary; a break or a failure leaves no file behind.
#include "tyxsweep/run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <ctime>
#include <random>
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
#else
namespace {
double once_played_peak(AcqBackend&) { return -1; }
bool input_unconnected(AcqBackend&, char) { return false; }
}  // namespace
#endif

namespace {

constexpr int kStatusBreak = 130;  // as a shell shows a run ended by Ctrl-C
constexpr int kMostHarmonics = 9;  // the largest K, whose files a rerun with fewer removes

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
  bool begun = false;  // the line had its head: a step after a warning starts a line of its own
  void step(const char* what) {
    if (!on) return;
    if (begun && !open && what[0] == ' ') std::fputs("tyxsweep:", stderr);
    begun = true;
    std::fputs(what, stderr);
    std::fflush(stderr);
    open = what[0] != '\n' && what[std::char_traits<char>::length(what) - 1] != '\n';
  }
  void end() {
    if (open) step("\n");
  }
};
Progress progress;

// A warning on standard error, on a line of its own beside the progress line.
void warn(const std::string& line) {
  progress.end();
  std::fprintf(stderr, "tyxsweep: WARNING: %s\n", line.c_str());
}

// A break is seen where the PC layer looks for one; the test seam
// TYXSWEEP_TEST_BREAK=take|analysis makes one come right there.
void break_point(const char* where) {
  if (pc::env("TYXSWEEP_TEST_BREAK").value_or("") == where) std::raise(SIGINT);
  pc::pump_events();
}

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

// Why a file of the set was not written: the system's reason ("Read-only
// file system", "Permission denied" for the permission bits, "No space left
// on device"), or what the name is when the system gave none.
// The run's id, carried by every file of the set: the time (UTC) to the
// second, the process (seven digits, the most a pid has, so that every id
// is as long and a set's sizes do not hang on it) and six random letters,
// so that no two runs share one.
std::string run_id() {
  char t[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (gmtime_r(&now, &tm)) std::strftime(t, sizeof t, "%Y%m%dT%H%M%SZ", &tm);
  std::random_device rd;
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  char pid[16];
  std::snprintf(pid, sizeof pid, "%07ld", static_cast<long>(::getpid()));
  std::string id = std::string(t) + "-" + pid + "-";
  for (int i = 0; i < 6; ++i) id += kChars[rd() % (sizeof kChars - 1)];
  return id;
}

// Whether name is a file of an earlier set of OUT: its comment lines name
// tyxsweep and OUT, as sweep_frd writes them. Anything else is never removed.
bool of_the_set(const std::string& name, const std::string& out) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) return false;
  char buf[4096];
  const std::size_t n = std::fread(buf, 1, sizeof buf, f);
  std::fclose(f);
  const std::string head(buf, n), want = "* tyxsweep: " + out + "\n";
  return head.rfind(want, 0) == 0 || head.find("\n" + want) != std::string::npos;
}

// What a channel recorded that no measurement can be made of: a sample that
// is not a finite number, one beyond any reading (the analysis would
// overflow), or silence throughout (an input fed from nothing). Empty when
// the record is a measurement's.
constexpr double kMostReading = 1e12;  // volts or pascals
std::string unusable(const std::vector<float>& x, char ch) {
  const std::string name = std::string("channel ") + static_cast<char>(ch - 'a' + 'A');
  double most = 0;
  for (std::size_t j = 0; j < x.size(); ++j) {
    const double v = x[j];
    char msg[160];
    if (!std::isfinite(v)) {
      std::snprintf(msg, sizeof msg, "%s recorded a sample that is not a finite number (sample %zu: %s); nothing written",
                    name.c_str(), j, std::isnan(v) ? "NaN" : v > 0 ? "+inf" : "-inf");
      return msg;
    }
    if (std::fabs(v) > kMostReading) {
      std::snprintf(msg, sizeof msg, "%s recorded %g at sample %zu, beyond any reading (%g); nothing written",
                    name.c_str(), v, j, kMostReading);
      return msg;
    }
    most = std::max(most, std::fabs(v));
  }
  if (most == 0) return name + " read silence (every sample 0): nothing measured, nothing written";
  return {};
}

// Whether the analysis gave finite numbers throughout.
bool finite_result(const SweepResult& r) {
  for (float v : r.ir)
    if (!std::isfinite(v)) return false;
  for (const SweepRow& row : r.rows) {
    if (!std::isfinite(row.h1.real()) || !std::isfinite(row.h1.imag())) return false;
    for (const auto& h : row.hk)
      if (h && (!std::isfinite(h->real()) || !std::isfinite(h->imag()))) return false;
  }
  return true;
}

// The largest |sample|, and the dB it lies above (or below) the full scale.
double largest(const std::vector<float>& x) {
  double m = 0;
  for (float v : x) m = std::max(m, static_cast<double>(std::fabs(v)));
  return m;
}
std::string over_full_scale(double peak, double full_scale) {
  char s[96];
  std::snprintf(s, sizeof s, "%.4g V (%+.2f dBFS), at or over the full scale of %g V", peak,
                20.0 * std::log10(peak / full_scale), full_scale);
  return s;
}

int run(int argc, const char* const* argv, AcqBackend* backend) {
  SweepOptions opt;
  std::string why;
  if (!parse_sweep_options(argc, argv, opt, why)) return refuse(why);
  if (opt.help) return cli::finish(kSweepCli, cli::Parsed::help, why);
  if (opt.version) return cli::finish(kSweepCli, cli::Parsed::version, why);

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

  // The warnings tyrax's start notice gives for the same set-up. The JACK
  // back end's own figures are asked of it behind any calibration.
  auto* calibrated = dynamic_cast<CalibratedBackend*>(&be);
  AcqBackend& bare = calibrated ? calibrated->inner() : be;
  std::vector<char> analysed{opt.channel};
  if (opt.ref_b) analysed.push_back('b');
  for (char ch : analysed)
    if (input_unconnected(bare, ch))
      warn(std::string("channel ") + static_cast<char>(ch - 'a' + 'A') +
           " is connected to nothing and will read 0 V (TYRAX_JACK_IN_" + static_cast<char>(ch - 'a' + 'A') + ").");
  if (const double fs = be.native_rate(); fs > 0 && plan.f2 > 0.5 * fs) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "the sound card stops at %.1f kHz (its server runs at %g Hz): the sweep above it is lost.",
                  0.5 * fs / 1000.0, fs);
    warn(msg);
  }

  progress.on = plan.t > 1.0;
  char head[96];
  std::snprintf(head, sizeof head, "tyxsweep: %.2f s sweep, %.2f s tail: measuring...", plan.t,
                (plan.nrec - plan.nsweep) / plan.rate);
  progress.step(head);

  std::vector<float> x = sweep_signal(plan);
  std::vector<float> xa(x.size()), xb(x.size());
  std::int16_t ierr = 1;
  // A take spoiled again and again (xruns) is retaken for as long as it
  // takes: the person is told why it lasts, and that Ctrl-C gives up.
  be.notices.busy = [](const std::string& why) {
    progress.end();
    std::fprintf(stderr, "tyxsweep: %s; Ctrl-C stops\n", why.substr(0, why.find(';')).c_str());
  };
  be.play_record_once(x.data(), plan.nrec, plan.rate, xa.data(), xb.data(), ierr);
  be.notices = AcqNotices{};
  if (ierr != kAcqOk) {
    progress.end();
    return fail("the back end took no record: " + be.once_error());
  }
  break_point("take");
  for (char ch : analysed)
    if (std::string why = unusable(ch == 'a' ? xa : xb, ch); !why.empty()) {
      progress.end();
      return fail(why);
    }

  // Clipping: what the card was given (on JACK after the resampler, which
  // may overshoot the sweep's own peak) and what the inputs recorded, before
  // any calibration, at or over the full scale.
  const double fs_v = be.full_scale();
  const double played = once_played_peak(bare) >= 0 ? once_played_peak(bare) : largest(x);
  if (played >= fs_v) warn("the output peaks at " + over_full_scale(played, fs_v) + ".");
  for (char ch : analysed) {
    const double raw = calibrated ? calibrated->raw_peak(ch) : largest(ch == 'a' ? xa : xb);
    if (raw >= fs_v)
      warn(std::string("channel ") + static_cast<char>(ch - 'a' + 'A') + " peaks at " + over_full_scale(raw, fs_v) +
           ".");
  }

  progress.step(" processing...");
  const std::vector<float>& y = opt.channel == 'a' ? xa : xb;
  SweepResult res = sweep_analyse(plan, y, opt.ref_b ? xb : x);
  if (!res.fault.empty()) {
    progress.end();
    return fail(res.fault);
  }
  break_point("analysis");
  if (!finite_result(res)) {
    progress.end();
    return fail("the analysis gave numbers that are not finite (a record beyond what it can hold); nothing written");
  }

  SweepInfo info;
  info.out = opt.out;
  info.backend = pc::env("TYRAX_ADC").value_or("");
  if (info.backend.empty()) info.backend = "loop";
  info.channel = static_cast<char>(opt.channel - 'a' + 'A');
  info.ref_b = opt.ref_b;
  info.full_scale = fs_v;
  info.raw_peak = calibrated ? calibrated->raw_peak(opt.channel) : largest(y);
  info.pascals = calibrated && calibrated->reads_pascals(opt.channel);

  std::vector<std::pair<std::string, std::string>> files;
  files.emplace_back(opt.out + ".ir.wav", sweep_wav(plan, res));
  files.emplace_back(opt.out + ".frd", sweep_frd(plan, res, info));
  for (int k = 2; k <= plan.harmonics; ++k)
    files.emplace_back(opt.out + ".h" + std::to_string(k) + ".frd", sweep_harmonic_frd(plan, res, info, k));
  files.emplace_back(opt.out + ".csv", sweep_csv(plan, res));
  std::string pic, err;
  const std::string pic_name = opt.out + chart::extension(opt.plot);
  if (!chart::render(sweep_chart(plan, res, "tyxsweep " + opt.out, opt.percent), opt.look, opt.plot, pic, err)) {
    progress.end();
    return fail(pic_name + ": not written (" + err + ")");
  }
  files.emplace_back(pic_name, std::move(pic));
  break_point("analysis");

  // Every file to its temporary first, and all put in place only when all
  // are written: a failure leaves the earlier set whole.
  progress.step(" writing...");
  {
    pc::HoldBreak hold;
    pc::FileSet set;
    pc::Saved st = pc::Saved::done;
    const std::string run = run_id();
    std::vector<std::string> removing;
    for (const auto& [name, bytes] : files)
      if ((st = set.stage(name, sweep_mark_run(name, bytes, run))) != pc::Saved::done) break;
    // The harmonics an earlier set of OUT had beyond this one's K go with it.
    for (int k = plan.harmonics + 1; k <= kMostHarmonics && st == pc::Saved::done; ++k) {
      const std::string old = opt.out + ".h" + std::to_string(k) + ".frd";
      if (of_the_set(old, opt.out)) {
        removing.push_back(old);
        st = set.remove(old);
      }
    }
    if (st == pc::Saved::done) st = set.commit();
    if (st != pc::Saved::done) {
      progress.end();
      const std::string& name = set.failed_name();
      std::string why = pc::save_message(name, st);
      if (std::find(removing.begin(), removing.end(), name) != removing.end())
        why.replace(name.size(), std::string(": not written").size(), ": not removed");
      return fail(why);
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
    for (const std::string& l : e.earlier) std::fprintf(stderr, "tyxsweep: %s\n", l.c_str());
    std::fprintf(stderr, "tyxsweep: %s\n", e.message.empty() ? "ended" : e.message.c_str());
  } catch (const BreakRestart&) {
    progress.end();
    std::fputs("tyxsweep: interrupted; nothing written\n", stderr);
    status = kStatusBreak;
  }
  pc::pc_finish();
  return status;
}
