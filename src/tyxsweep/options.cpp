// tyxsweep's command line (see options.h).
#include "common/number.h"
#include "tyxsweep/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The defaults apply only where the option was not given. 48000 stands in when the back end
// reports no rate of its own, and the default top of 20000 Hz is lowered to 0.45 of the rate at
// low rates.
constexpr double kDefaultRate = 48000, kDefaultFrom = 20, kDefaultTo = 20000;
constexpr double kDefaultSeconds = 2, kDefaultLevel = 1, kDefaultTail = 0.5;
constexpr double kDefaultPre = 2;  // ms of the gate's rise before the peak
constexpr double kTopOfRate = 0.45;                 // the sweep's top, at most this share of the rate
// The help table and the refusal messages spell these limits out as text (1000 to 768000, 2 to 9,
// 0.45 of the rate), so a change here needs the same change there.
constexpr double kLeastRate = 1000, kMostRate = 768000;
constexpr int kLeastHarmonics = 2, kMostHarmonics = 9, kDefaultHarmonics = 5;

std::string num(double v) { return g_text(v); }
// A decimal number, [+-]digits[.digits][e[+-]digits] (digits on at least
// one side of the point): what strtod reads beyond that (hexadecimal,
// "inf", "nan") is no number here.
bool number(const std::string& s, double& v) {
  std::size_t i = 0, n = s.size();
  // Moves i past a run of digits and returns how many it passed, so that 0 tells a missing run.
  auto digits = [&] {
    std::size_t a = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    return i - a;
  };
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  // m counts the digits on both sides of the point together: "20" gives 2, ".5" gives 0 + 1, "5."
  // gives 1 + 0, and a lone "." or an empty string gives 0 and is refused.
  std::size_t m = digits();
  if (i < n && s[i] == '.') {
    ++i;
    m += digits();
  }
  if (m == 0) return false;
  // Once an e is read its digits are required: "2e3" goes through, "1e" and "1e+" do not.
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  // Anything left over, as in "20Hz", stops the scan before n and is refused. The conversion runs
  // only on text that has passed the scan.
  return i == n && whole_number(s, v);
}

}  // namespace

// parse_sweep_options hands this table to cli::parse, so it serves the parsing as well as the
// help. An option whose value name is nullptr takes no value. The defaults given here are text:
// the ones in force are the constants above, applied in settle_sweep_options, and the two must
// agree.
const cli::Program kSweepCli{
    "tyxsweep",
    {"[--from HZ] [--to HZ] [--seconds S] [--level VOLTS] [--rate HZ] [--tail S]\n"
     "                [--harmonics K] [--ref b] [--channel a|b] [--gate MS [--pre MS]] OUT",
     "[--plot png|svg|pdf] [--theme light|dark] [--size WxH] [--title TEXT] [--range LO:HI] [--percent] OUT"},
    "Measures with one exponential sine sweep: the frequency response and the harmonic distortion\n"
    "H2 .. HK against frequency, on the back end tyrax would use (no key is asked for). Numbers are\n"
    "decimal (20, .5, 2e3): hexadecimal, inf and nan are refused.",
    "OUT            the name the output files start with: OUT.frd, OUT.csv, OUT.hK.frd, OUT.ir.wav, OUT.png\n"
    "               (OUT.svg or OUT.pdf with --plot)",
    {
        {"--from", "HZ", "20", "the sweep's lowest frequency, in Hz"},
        {"--to", "HZ", "20000, at most 0.45 of the rate", "the sweep's highest frequency, in Hz"},
        {"--seconds", "S", "2", "the sweep's duration from --from to --to, in seconds"},
        {"--level", "VOLTS", "1, or the full scale when less", "the sweep's peak, in volts"},
        {"--rate", "HZ", "the sound server's; 48000 on loop and model", "samples per second, 1000 to 768000"},
        {"--tail", "S", "0.5", "the silence recorded after the sweep, in seconds"},
        {"--harmonics", "K", "5, cut to as many as fit", "H2 .. HK, K from 2 to 9"},
        {"--ref", "b", "the sweep", "divide by channel B as recorded instead of by the sweep"},
        {"--channel", "a|b", "a", "the channel measured"},
        {"--gate", "MS", "", "gate the response from --pre before its peak to MS after it (rising: half a Hann window over the pre's first half; falling: half a Hann window over the gate's last quarter); OUT.frd from 1000/MS Hz up"},
        {"--pre", "MS", "2", "the gate's rise before the peak, in ms (only with --gate)"},
        {"--plot", "png|svg|pdf", "png", "the picture's form: OUT.png, OUT.svg or OUT.pdf"},
        {"--theme", "light|dark", "light", "the picture's colours"},
        {"--size", "WxH", "1200x800", "the picture's size in pixels (PDF: points)"},
        {"--title", "TEXT", "tyxsweep OUT", "the picture's title"},
        {"--range", "LO:HI", "whole tens around H1", "the picture's level axis of H1 in dB"},
        {"--percent", nullptr, "", "the picture's harmonics and THD in percent of H1, not dB relative to it"},
    },
    "TYRAX_ADC            loop (default), model or jack: the back end\n"
    "TYRAX_DUT            the device of TYRAX_ADC=model\n"
    "TYRAX_CAL_A, TYRAX_CAL_B  calibration files of the inputs\n"
    "TYRAX_JACK_NAME, TYRAX_JACK_OUT, TYRAX_JACK_IN_A, TYRAX_JACK_IN_B, TYRAX_VFS  the JACK back end\n"
    "SOURCE_DATE_EPOCH    a fixed clock for the files' dates",
    "0  every file written\n"
    "1  no record from the back end, a channel without a measurement, or a file not written\n"
    "2  a bad option (nothing written)",
    "tyxsweep --from 100 --to 10000 --seconds=1 m   # m.frd, m.csv, m.ir.wav ... measured on the loop",
};

// Checks the form of the arguments only; what depends on the rate or the full scale waits for
// settle_sweep_options. Everything is gathered in o and copied to opt on success, so a refused
// command line leaves opt as it was.
bool parse_sweep_options(int argc, const char* const* argv, SweepOptions& opt, std::string& why) {
  SweepOptions o;
  bool have_out = false;
  struct Num {
    const char* name;
    std::optional<double> SweepOptions::*field;
  };
  // Each numeric option is tied to its field by a pointer to member, so a new one needs a line
  // here and one in kSweepCli, but no branch of its own in the loop.
  static const Num nums[] = {{"--from", &SweepOptions::from},   {"--to", &SweepOptions::to},
                             {"--seconds", &SweepOptions::seconds}, {"--level", &SweepOptions::level},
                             {"--rate", &SweepOptions::rate},   {"--tail", &SweepOptions::tail},
                             {"--gate", &SweepOptions::gate},   {"--pre", &SweepOptions::pre}};
  std::vector<cli::Arg> args;
  // Help and version return at once, before OUT is asked for, so they work without a name.
  switch (cli::parse(kSweepCli, argc, argv, args, why, true)) {
    case cli::Parsed::help: o.help = true; opt = o; return true;
    case cli::Parsed::version: o.version = true; opt = o; return true;
    case cli::Parsed::error: return false;
    case cli::Parsed::run: break;
  }
  for (const cli::Arg& arg : args) {
    std::string a = arg.opt ? arg.name() : arg.value();
    bool is_num = false;
    for (const Num& n : nums)
      if (a == n.name) is_num = true;
    if (arg.opt && arg.opt->value && arg.values.empty()) {
      why = a + ": wants a value";
      return false;
    }
    const std::string v = arg.opt && arg.opt->value ? arg.value() : std::string();
    // The picture's: its form and looks.
    if (int took = arg.opt ? chart::look_value(a, &v, o.look, why, &o.plot) : 0; took != 0) {
      if (took < 0) return false;
      continue;
    }
    if (a == "--percent" && arg.opt) {
      o.percent = true;
      continue;
    }
    if (is_num) {
      double x;
      if (!number(v, x)) {
        why = a + ": not a number: " + v;
        return false;
      }
      for (const Num& n : nums)
        if (a == n.name) o.*n.field = x;
    } else if (a == "--harmonics") {
      double x;
      // number comes first, so x is not read unless it was set. The range is checked before the
      // cast to int below.
      if (!number(v, x) || x != std::floor(x) || x < kLeastHarmonics || x > kMostHarmonics) {
        why = "--harmonics: wants a whole number from 2 to 9, not " + v;
        return false;
      }
      o.harmonics = static_cast<int>(x);
    } else if (a == "--ref") {
      if (v != "b" && v != "B") {
        why = "--ref: wants b (channel B as the reference), not " + v;
        return false;
      }
      o.ref_b = true;
    } else if (a == "--channel") {
      if (v != "a" && v != "b" && v != "A" && v != "B") {
        why = "--channel: wants a or b, not " + v;
        return false;
      }
      // Setting bit 0x20 turns an ASCII capital into its small letter (0x41 to 0x61), so later
      // tests need only compare with 'b'.
      o.channel = static_cast<char>(v[0] | 0x20);
    } else if (!have_out) {
      if (a.empty()) {
        why = "OUT: an empty name";
        return false;
      }
      // The files are OUT.frd and so on: a directory (or a name ending in /)
      // would give hidden files inside it.
      struct stat st;
      // A stat that fails is no fault here, since OUT need not exist yet. back() relies on the
      // empty name having been refused above.
      if (a.back() == '/' || (::stat(a.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
        why = "OUT: " + a + " is a directory (give the name the files start with, as " +
              (a.back() == '/' ? a : a + "/") + "m)";
        return false;
      }
      o.out = a;
      have_out = true;
    } else {
      why = "OUT: one name only, not " + o.out + " and " + a;
      return false;
    }
  }
  if (!o.help && !have_out) {
    why = "OUT: missing (the name the output files start with)";
    return false;
  }
  opt = o;
  return true;
}

// Turns the parsed options into a plan. The rate is settled first because the highest frequency
// depends on it; the gate comes after sweep_plan because its limits are read from the finished
// plan. Use plan only when this returns true, as a gate can still be refused after sweep_plan has
// run.
bool settle_sweep_options(const SweepOptions& o, double native_rate, double full_scale, SweepPlan& plan,
                          std::string& why, bool resamples) {
  double rate = native_rate > 0 ? native_rate : kDefaultRate;
  if (o.rate) {
    if (*o.rate != std::floor(*o.rate) || *o.rate < kLeastRate || *o.rate > kMostRate) {
      why = "--rate: wants a whole number of Hz from 1000 to 768000, not " + num(*o.rate);
      return false;
    }
    // A rate other than the back end's own is accepted only when resamples is set.
    if (native_rate > 0 && !resamples && *o.rate != native_rate) {
      why = "--rate: the back end runs at " + num(native_rate) + " Hz, not " + num(*o.rate);
      return false;
    }
    rate = *o.rate;
  }
  const double top = kTopOfRate * rate;
  double from = o.from.value_or(kDefaultFrom);
  // At 44100 Hz the top is 19845 Hz and becomes the default; at 48000 Hz it is 21600 Hz and the
  // default stays 20000. Only a --to that was given can therefore fail the test against top.
  double to = o.to.value_or(std::min(kDefaultTo, top));
  // Written as a negated comparison, here and below, so that a NaN is refused too.
  if (!(from > 0)) {
    why = "--from: wants a frequency above 0 Hz, not " + num(from);
    return false;
  }
  if (to > top) {
    why = "--to: " + num(to) + " Hz is above 0.45 of the rate (" + num(top) + " Hz)";
    return false;
  }
  // This can also fail without --to: at a rate of 1000 Hz the top is 450 Hz, and --from 500 is
  // refused.
  if (!(from < to)) {
    why = "--from: " + num(from) + " Hz is not below --to (" + num(to) + " Hz)";
    return false;
  }
  double seconds = o.seconds.value_or(kDefaultSeconds);
  if (!(seconds > 0)) {
    why = "--seconds: wants a duration above 0 s, not " + num(seconds);
    return false;
  }
  double tail = o.tail.value_or(kDefaultTail);
  if (!(tail > 0)) {
    why = "--tail: wants a duration above 0 s, not " + num(tail);
    return false;
  }
  // A card whose full scale is below the default plays its full scale.
  double level = o.level.value_or(std::min(kDefaultLevel, full_scale));
  if (!(level > 0)) {
    why = "--level: wants a peak above 0 V, not " + num(level);
    return false;
  }
  if (level > full_scale) {
    why = "--level: " + num(level) + " V is above the back end's full scale (" + num(full_scale) + " V)";
    return false;
  }
  if (o.ref_b && o.channel == 'b') {
    why = "--ref: b would divide channel B by itself (measure --channel a)";
    return false;
  }
  // The default K is cut to what the band and the sweep hold; one asked for
  // is measured or refused.
  int k = o.harmonics.value_or(kDefaultHarmonics);
  // Only the default K may shrink; a K that was given goes to sweep_plan unchanged.
  if (!o.harmonics) k = sweep_fit_harmonics(from, to, seconds, tail, rate, k);
  if (o.pre && !o.gate) {
    why = "--pre: only with --gate";
    return false;
  }
  const double pre = o.pre.value_or(kDefaultPre);
  if (o.gate && !(*o.gate > 0)) {
    why = "--gate: wants a duration above 0 ms, not " + num(*o.gate);
    return false;
  }
  if (o.gate && !(pre >= 0)) {
    why = "--pre: wants a duration of 0 ms or more, not " + num(pre);
    return false;
  }
  if (!sweep_plan(from, to, seconds, tail, rate, level, k, plan, why)) return false;
  if (o.gate) {
    // Both sides are in seconds. With a tail of 24000 samples at 48000 Hz a gate of 500 ms is
    // refused and one of 499 ms passes.
    if (*o.gate / 1000.0 >= plan.ntail / plan.rate) {
      why = "--gate: " + num(*o.gate) + " ms is not shorter than the tail (" + num(1000.0 * plan.ntail / plan.rate) +
            " ms; a longer --tail)";
      return false;
    }
    // Compared in samples: 2 ms at 48000 Hz is 96, which must stay below half of H2's advance.
    // sweep_analyse tests the gate again against the window it really placed, but only after the
    // measurement; this refuses it beforehand.
    if (pre / 1000.0 * plan.rate >= std::floor(plan.advance(2) / 2)) {
      why = "--pre: " + num(pre) + " ms reaches into the second harmonic's response (a longer --seconds leaves more room)";
      return false;
    }
    // The plan holds seconds, the options milliseconds. A gate above 0 is what makes sweep_analyse
    // replace H1's window.
    plan.gate = *o.gate / 1000.0;
    plan.pre = pre / 1000.0;
  }
  // Set only when the default K was cut, never for a K that was given.
  if (!o.harmonics && k != kDefaultHarmonics) plan.harmonics_cut_from = kDefaultHarmonics;
  return true;
}
