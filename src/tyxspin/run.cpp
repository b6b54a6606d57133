// tyxspin's command line (see run.h).
#include "tyxspin/run.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart.h"
#include "common/program_end.h"
#include "pc/replace_file.h"
#include "pc/session.h"
#include "tyxspin/capture.h"
#include "tyxspin/outputs.h"
#include "tyxspin/spin.h"

const char* const kSpinUsage =
    "usage: tyxspin [--from HZ] [--to HZ] [--smooth 1/N] DIR [OUT]\n"
    "       tyxspin --capture [--turn CMD] [--name NAME] [sweep options...] DIR\n"
    "\n"
    "A loudspeaker's directivity curves from 70 responses around it: on axis, listening window, early\n"
    "reflections and its five parts, sound power, predicted in-room response and the early-reflections\n"
    "and sound-power directivity indices, spatial averages of pressure squared, the sound power the\n"
    "weighted sum of the standard set of weights.\n"
    "\n"
    "  DIR             a folder of NAME_H<deg>.frd and NAME_V<deg>.frd, deg -170 .. 180 in steps of 10\n"
    "                  (negative vertical angles below the axis; 0 and 180 from either orbit)\n"
    "  OUT             write OUT.spin.csv, OUT.spin.json, OUT.spin.png and OUT.polar.png (without it,\n"
    "                  the summary alone)\n"
    "  --from HZ       the lowest frequency kept (default all)\n"
    "  --to HZ         the highest frequency kept (default all)\n"
    "  --smooth 1/N    1/N-octave smoothing of every response before the averages (N 1 .. 96)\n"
    "  --help          this text\n"
    "\n"
    "  --capture       measure the set into DIR as NAME_H<deg>.frd and NAME_V<deg>.frd, one gated sweep\n"
    "                  of tyxsweep per angle (its options passed on; --gate 5 unless given), the\n"
    "                  horizontal orbit 0 .. 180, -170 .. -10, then the vertical; on the device model\n"
    "                  (TYRAX_ADC=model) each angle goes to the piston of TYRAX_DUT\n"
    "  --turn CMD      run CMD ORBIT DEG (H or V, degrees) to turn the speaker before each sweep;\n"
    "                  without it the person is asked and Enter measures\n"
    "  --name NAME     the files' NAME (default speaker)\n"
    "  Escape (then Enter) or Ctrl-C stops, the angles measured kept; a rerun goes on from the first missing.\n"
    "\n"
    "Exit status 0 done, 1 a file not written (a capture: a sweep or a turn failed), 2 a bad option or\n"
    "input (nothing written), 130 a capture stopped.\n";

namespace {

int refuse(const std::string& why) {
  std::fprintf(stderr, "tyxspin: %s\n", why.c_str());
  return 2;
}

struct Options {
  SpinOptions spin;
  std::string dir, out;
  bool help = false;
  chart::Look look;
  chart::Form form = chart::Form::png;
};

bool number(const std::string& opt, const char* text, double& v, std::string& why) {
  char* e = nullptr;
  v = std::strtod(text, &e);
  if (e == text || *e != '\0' || !std::isfinite(v)) {
    why = opt + ": " + text + " is not a number";
    return false;
  }
  return true;
}

bool parse(int argc, const char* const* argv, Options& o, std::string& why) {
  std::vector<std::string> plain;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      return true;
    }
    auto value = [&](const char*& v) {
      if (i + 1 >= argc) {
        why = a + ": a value is missing";
        return false;
      }
      v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    double x = 0;
    if (a == "--from" || a == "--to") {
      if (!value(v) || !number(a, v, x, why)) return false;
      if (x <= 0) {
        why = a + ": the frequency must be above 0 Hz";
        return false;
      }
      (a == "--from" ? o.spin.from : o.spin.to) = x;
    } else if (a == "--smooth") {
      if (!value(v)) return false;
      std::string t = v;
      if (t.rfind("1/", 0) != 0 || !number(a, t.c_str() + 2, x, why) || x < 1 || x > 96 || x != std::floor(x)) {
        why = "--smooth: wants 1/N, N a whole number from 1 to 96, not " + t;
        return false;
      }
      o.spin.smooth = static_cast<int>(x);
    } else if (a.size() > 1 && a[0] == '-') {
      why = a + ": unknown option (see tyxspin --help)";
      return false;
    } else {
      plain.push_back(a);
    }
  }
  if (plain.empty()) {
    why = "no folder named (see tyxspin --help)";
    return false;
  }
  if (plain.size() > 2) {
    why = plain[2] + ": one DIR and one OUT at most";
    return false;
  }
  o.dir = plain[0];
  if (plain.size() == 2) o.out = plain[1];
  if (o.spin.from > 0 && o.spin.to > 0 && o.spin.from > o.spin.to) {
    why = "--from: above --to";
    return false;
  }
  return true;
}

std::string save_error(const std::string& name, pc::Saved st) {
  std::string reason = pc::save_reason(pc::last_save_error());
  return name + ": not written (" +
         (st == pc::Saved::refused ? std::string("write-protected") : reason.empty() ? "not a file" : reason) + ")";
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

int run(int argc, const char* const* argv) {
  Options o;
  std::string why;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--capture") {
      CaptureOptions c;
      std::vector<const char*> rest{argv[0]};
      for (int j = 1; j < argc; ++j)
        if (j != i) rest.push_back(argv[j]);
      for (const char* a : rest)
        if (std::string(a) == "--help" || std::string(a) == "-h") {
          std::fputs(kSpinUsage, stdout);
          return 0;
        }
      if (!parse_capture(static_cast<int>(rest.size()), rest.data(), 1, c, why)) return refuse(why);
      return run_capture(c);
    }
  if (!parse(argc, argv, o, why)) return refuse(why);
  if (o.help) {
    std::fputs(kSpinUsage, stdout);
    return 0;
  }
  SpinSet set;
  if (!read_spin_set(o.dir, o.spin, set, why)) return refuse(why);
  SpinCurves c = spin_curves(set);
  SpinFigures g = spin_figures(set, c);
  if (!o.out.empty()) {
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back(o.out + ".spin.csv", spin_csv(c));
    files.emplace_back(o.out + ".spin.json", spin_json(set, c, g, o.dir));
    // --range is the curves' level axis and the maps' scale of level re on axis.
    chart::Look map_look = o.look;
    map_look.has_range = false;
    const std::pair<std::string, chart::Chart> pictures[] = {
        {".spin", spin_chart(c, "tyxspin " + o.dir + ": the curves")},
        {".polar", o.look.has_range ? polar_chart(set, "tyxspin " + o.dir + ": level re on axis", o.look.range_lo, o.look.range_hi)
                                    : polar_chart(set, "tyxspin " + o.dir + ": level re on axis")}};
    for (const auto& [ending, picture] : pictures) {
      std::string bytes, err;
      if (!chart::render(picture, ending == ".spin" ? o.look : map_look, o.form, bytes, err)) {
        std::fprintf(stderr, "tyxspin: %s%s%s: not written (%s)\n", o.out.c_str(), ending.c_str(), chart::extension(o.form),
                     err.c_str());
        return 1;
      }
      files.emplace_back(o.out + ending + chart::extension(o.form), std::move(bytes));
    }
    HoldBreak hold;
    pc::FileSet fs;
    pc::Saved st = pc::Saved::done;
    for (const auto& [name, data] : files)
      if ((st = fs.stage(name, data)) != pc::Saved::done) break;
    if (st == pc::Saved::done) st = fs.commit();
    if (st != pc::Saved::done) {
      std::fprintf(stderr, "tyxspin: %s\n", save_error(fs.failed_name(), st).c_str());
      return 1;
    }
  }
  std::fputs(spin_summary(set, g, o.dir).c_str(), stdout);
  return 0;
}

}  // namespace

int tyxspin_main(int argc, const char* const* argv) {
  int status;
  try {
    status = run(argc, argv);
  } catch (const ProgramEnd& e) {
    status = e.status;
    std::fprintf(stderr, "tyxspin: %s\n", e.message.empty() ? "ended" : e.message.c_str());
  } catch (const BreakRestart&) {
    std::fputs("tyxspin: interrupted; nothing written\n", stderr);
    status = 130;
  }
  pc::pc_finish();
  return status;
}
