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
#include "common/cli.h"
#include "common/program_end.h"
#include "pc/replace_file.h"
#include "pc/session.h"
#include "tyxspin/capture.h"
#include "tyxspin/outputs.h"
#include "tyxspin/spin.h"

// The parser takes its options from this table, but parse() below tells them apart by name. An
// option added here and nowhere else is handed to tyxsweep in a capture and refused without
// --capture.
const cli::Program kSpinCli{
    "tyxspin",
    {"[--from HZ] [--to HZ] [--smooth 1/N] [--plot png|svg|pdf] [--theme light|dark] [--size WxH] [--title TEXT]\n"
     "       [--range LO:HI] DIR [OUT]",
     "--capture [--turn CMD] [--name NAME] [sweep options...] DIR"},
    "A loudspeaker's directivity curves from 70 responses around it: on axis, listening window, early\n"
    "reflections and its five parts, sound power, predicted in-room response and the early-reflections\n"
    "and sound-power directivity indices, spatial averages of pressure squared, the sound power the\n"
    "weighted sum of the standard set of weights. With --capture it measures the set, one gated sweep\n"
    "of tyxsweep per angle; Escape (then Enter) or Ctrl-C stops, the angles measured kept, and a rerun\n"
    "goes on from the first missing.",
    "DIR            a folder of NAME_H<deg>.frd and NAME_V<deg>.frd, deg -170 .. 180 in steps of 10\n"
    "               (negative vertical angles below the axis; 0 and 180 from either orbit)\n"
    "OUT            write OUT.spin.csv, OUT.spin.json and the pictures OUT.spin.png and OUT.polar.png\n"
    "               (or .svg, .pdf; without OUT, the summary alone)",
    {
        {"--from", "HZ", "all", "the lowest frequency kept, in Hz; with --capture the sweep's lowest"},
        {"--to", "HZ", "all", "the highest frequency kept, in Hz; with --capture the sweep's highest"},
        {"--smooth", "1/N", "none", "1/N-octave smoothing of every response before the averages, N 1 .. 96"},
        {"--plot", "png|svg|pdf", "png", "the pictures' form: OUT.spin.png and OUT.polar.png, or .svg, or .pdf"},
        {"--theme", "light|dark", "light", "the pictures' colours"},
        {"--size", "WxH", "1200x800", "the pictures' size in pixels (PDF: points)"},
        {"--title", "TEXT", "tyxspin DIR: ...", "the pictures' title"},
        {"--range", "LO:HI", "50 dB below the top", "the curves' level axis, in dB (the maps' scale is 0 .. -30 dB re on axis)"},
        {"--capture", nullptr, "", "measure the set into DIR (H 0 .. 180, -170 .. -10, then V), one tyxsweep per angle"},
        {"--turn", "CMD", "ask the person; Enter measures",
         "with --capture: run CMD ORBIT DEG (H or V, degrees) to turn the speaker before each sweep"},
        {"--name", "NAME", "speaker", "with --capture: the files' NAME, without / or _"},
        {"--seconds", "S", "tyxsweep's", "with --capture: the sweep's duration, in seconds"},
        {"--level", "VOLTS", "tyxsweep's", "with --capture: the sweep's peak, in volts"},
        {"--rate", "HZ", "tyxsweep's", "with --capture: samples per second"},
        {"--tail", "S", "tyxsweep's", "with --capture: the silence recorded after the sweep, in seconds"},
        {"--harmonics", "K", "tyxsweep's", "with --capture: H2 .. HK of the sweep"},
        {"--ref", "b", "the sweep", "with --capture: divide by channel B as recorded"},
        {"--channel", "a|b", "a", "with --capture: the channel measured"},
        {"--gate", "MS", "5", "with --capture: the gate after each response's peak, in ms"},
        {"--pre", "MS", "2", "with --capture: the gate's rise before the peak, in ms"},
    },
    "TYRAX_ADC            with --capture: the back end of tyxsweep (loop, model or jack)\n"
    "TYRAX_DUT            with --capture on the model: its device, the piston's angle added per angle\n"
    "                     (tyxsweep's other variables pass on to it; see tyxsweep --help)",
    "0    done (a capture: every angle measured)\n"
    "1    a file not written (a capture: a sweep or a turn failed)\n"
    "2    a bad option or input (nothing written)\n"
    "130  a capture stopped (the angles measured kept)",
    "tyxspin --from 100 --to 20000 spk spk   # spk.spin.csv, .json, .png and spk.polar.png from the folder spk",
};

namespace {

// Returns the exit status as well as printing, so a caller can end with return refuse(why).
int refuse(const std::string& why) {
  std::fprintf(stderr, "tyxspin: %s\n", why.c_str());
  return 2;
}

struct Options {
  SpinOptions spin;
  std::string dir, out;
  bool capture = false;
  CaptureOptions cap;
  chart::Look look;
  chart::Form form = chart::Form::png;
  // Kept only so that the refusal of picture options without OUT can name the one the person
  // typed.
  std::string first_look;  // the first picture option given
};

bool number(const std::string& opt, const char* text, double& v, std::string& why) {
  char* e = nullptr;
  v = std::strtod(text, &e);
  // The whole text has to be one finite number: 1e3 passes, while 100Hz, an empty value, inf and
  // nan are refused.
  if (e == text || *e != '\0' || !std::isfinite(v)) {
    why = opt + ": " + text + " is not a number";
    return false;
  }
  return true;
}

// The options that only a capture takes: the turn, the name and tyxsweep's.
bool capture_only(const std::string& a) { return a != "--from" && a != "--to" && a != "--smooth" && a != "--capture"; }
// The options of the pictures, which a capture does not make.
bool picture_option(const std::string& a) {
  return a == "--plot" || a == "--theme" || a == "--size" || a == "--title" || a == "--range";
}

// The command line by the table into o; false with why for a usage error
// (how then error), true for a run, --help or --version (how says which).
bool parse(int argc, const char* const* argv, Options& o, std::string& why, cli::Parsed& how) {
  std::vector<cli::Arg> args;
  // This checks the line against the table; the loops below check what depends on the mode and on
  // the values.
  how = cli::parse(kSpinCli, argc, argv, args, why);
  if (how != cli::Parsed::run) return how != cli::Parsed::error;
  // Set to error in advance, so that each return false below already carries the right state. Only
  // the two successful ends change it to run.
  how = cli::Parsed::error;
  std::vector<std::string> plain;
  // A pass of its own, because --capture changes what the other options mean. Its place on the
  // line then does not matter: --gate 5 --capture DIR reads the same as --capture --gate 5 DIR.
  for (const cli::Arg& arg : args)
    if (arg.name() == "--capture") o.capture = true;
  for (const cli::Arg& arg : args) {
    if (!arg.opt) {
      plain.push_back(arg.value());
      continue;
    }
    const std::string a = arg.name();
    if (a == "--capture") continue;
    const std::string v = arg.value();
    if (o.capture) {
      // Refused by name here, since otherwise the last branch would pass them on to tyxsweep.
      if (a == "--smooth" || picture_option(a)) {
        why = a + ": not with --capture (give it to the run that makes the curves)";
        return false;
      }
      // An empty --turn must not get through, because an empty command means that the person is
      // asked.
      if (a == "--turn" || a == "--name") {
        if (v.empty()) {
          why = a + ": empty";
          return false;
        }
        // The name becomes the front part of NAME_H30.frd inside DIR, where a / would point into
        // another folder.
        if (a == "--name" && (v.find('/') != std::string::npos || v.find('_') != std::string::npos)) {
          why = "--name: a name without / or _, not " + v;
          return false;
        }
        (a == "--turn" ? o.cap.turn : o.cap.name) = v;
      } else {
        // Name and value go in as two neighbouring entries, in the order given. --from and --to
        // come this way too, so in a capture they reach the sweep as text and leave o.spin
        // untouched.
        o.cap.sweep.push_back(a);  // tyxsweep checks the value
        o.cap.sweep.push_back(v);
      }
      continue;
    }
    if (int took = picture_option(a) ? chart::look_value(a, &v, o.look, why, &o.form) : 0; took != 0) {
      // Zero means that the option is not one of the pictures' and the checks below go on with it,
      // a negative result is a bad value with why already set, and a positive one is an option
      // taken.
      if (took < 0) return false;
      if (o.first_look.empty()) o.first_look = a;
      continue;
    }
    // Reached only without --capture and after the picture options have been taken, so what
    // remains besides --from, --to and --smooth belongs to a capture.
    if (capture_only(a)) {
      why = a + ": only with --capture";
      return false;
    }
    double x = 0;
    if (a == "--from" || a == "--to") {
      if (!number(a, v.c_str(), x, why)) return false;
      // Zero is refused because a bound of 0 stands for no bound in read_spin_set, which would
      // silently ignore it.
      if (x <= 0) {
        why = a + ": the frequency must be above 0 Hz";
        return false;
      }
      (a == "--from" ? o.spin.from : o.spin.to) = x;
    } else if (a == "--smooth") {
      // Searching backwards from position 0 tests for the prefix alone. 1/12 gives 12, while 12,
      // 1/0, 1/2.5 and 1/97 are refused. The message set by number() is replaced by the fuller
      // one.
      if (v.rfind("1/", 0) != 0 || !number(a, v.c_str() + 2, x, why) || x < 1 || x > 96 || x != std::floor(x)) {
        why = "--smooth: wants 1/N, N a whole number from 1 to 96, not " + v;
        return false;
      }
      o.spin.smooth = static_cast<int>(x);
    }
  }
  if (o.capture) {
    // A capture makes no curves, so a second plain argument cannot be an OUT and is refused.
    if (plain.size() != 1) {
      why = plain.empty() ? "--capture: no folder named" : "--capture: one folder only, not " + plain[0] + " and " + plain[1];
      return false;
    }
    o.cap.dir = plain[0];
    how = cli::Parsed::run;
    return true;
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
  // Without OUT no picture is made, so a picture option would have no effect; it is refused
  // instead of being dropped in silence.
  if (o.out.empty() && !o.first_look.empty()) {
    why = o.first_look + ": goes with OUT (the pictures are OUT.spin.png and OUT.polar.png)";
    return false;
  }
  // Compared only when both were given, since a bound left out is not above 0. Equal bounds pass
  // and keep a single frequency if the files have it.
  if (o.spin.from > 0 && o.spin.to > 0 && o.spin.from > o.spin.to) {
    why = "--from: above --to";
    return false;
  }
  how = cli::Parsed::run;
  return true;
}

// Everything is computed and rendered in memory before the first file is touched, so a bad set or
// a failed picture leaves the earlier outputs as they were.
int run(int argc, const char* const* argv) {
  Options o;
  std::string why;
  cli::Parsed how = cli::Parsed::run;
  // The result is not needed here, because how carries it: cli::finish turns an error, --help or
  // --version into an exit status and gives a negative number when the run is to go on.
  parse(argc, argv, o, why, how);
  if (int st = cli::finish(kSpinCli, how, why); st >= 0) return st;
  if (o.capture) return run_capture(o.cap);
  SpinSet set;
  if (!read_spin_set(o.dir, o.spin, set, why)) return refuse(why);
  SpinCurves c = spin_curves(set);
  SpinFigures g = spin_figures(set, c);
  if (!o.out.empty()) {
    // Pairs of file name and contents, collected first so that the tables and the pictures are
    // saved as one set.
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back(o.out + ".spin.csv", spin_csv(c));
    files.emplace_back(o.out + ".spin.json", spin_json(set, c, g, o.dir));
    // --range is the curves' level axis; the maps' scale is the level re on
    // axis, 0 to -30 dB.
    chart::Look map_look = o.look;
    // A copy of the look without the range, so that --range 40:90, meant for levels of the curves,
    // does not reach the maps.
    map_look.has_range = false;
    const std::pair<std::string, chart::Chart> pictures[] = {
        {".spin", spin_chart(c, "tyxspin " + o.dir + ": the curves")},
        {".polar", polar_chart(set, "tyxspin " + o.dir + ": level re on axis")}};
    for (const auto& [ending, picture] : pictures) {
      std::string bytes, err;
      // The ending decides the look: the curves keep --range, the maps take the copy without it.
      if (!chart::render(picture, ending == ".spin" ? o.look : map_look, o.form, bytes, err)) {
        std::fprintf(stderr, "tyxspin: %s%s%s: not written (%s)\n", o.out.c_str(), ending.c_str(), chart::extension(o.form),
                     err.c_str());
        // Nothing has been staged yet at this point, so the CSV and JSON are not written either.
        return 1;
      }
      files.emplace_back(o.out + ending + chart::extension(o.form), std::move(bytes));
    }
    // Declared before the file set, so it is destroyed after it and is still in force while the
    // set cleans up.
    pc::HoldBreak hold;
    pc::FileSet fs;
    pc::Saved st = pc::Saved::done;
    // Staging stops at the first failure, and the commit runs only when each file was staged.
    // Committing inside the loop could leave new tables beside old pictures.
    for (const auto& [name, data] : files)
      if ((st = fs.stage(name, data)) != pc::Saved::done) break;
    if (st == pc::Saved::done) st = fs.commit();
    if (st != pc::Saved::done) {
      std::fprintf(stderr, "tyxspin: %s\n", pc::save_message(fs.failed_name(), st).c_str());
      return 1;
    }
  }
  // Printed last, so a run whose files could not be saved shows no summary. Without OUT this is
  // the only result.
  std::fputs(spin_summary(set, g, o.dir).c_str(), stdout);
  return 0;
}

}  // namespace

// Turns the two exceptions that can end a run early into exit statuses, so that pc_finish below is
// reached after them just as after a normal return.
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
  // Stays outside the try block and ahead of the return, so it runs once whichever way the status
  // was set.
  pc::pc_finish();
  return status;
}
