// tyxsweep's command line (see options.h).
#include "common/number.h"
#include "tyxsweep/options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kDefaultRate = 48000, kDefaultFrom = 20, kDefaultTo = 20000;
constexpr double kDefaultSeconds = 2, kDefaultLevel = 1, kDefaultTail = 0.5;
constexpr double kTopOfRate = 0.45;                 // the sweep's top, at most this share of the rate
constexpr double kLeastRate = 1000, kMostRate = 768000;
constexpr int kLeastHarmonics = 2, kMostHarmonics = 9, kDefaultHarmonics = 5;

std::string num(double v) { return g_text(v); }
// A decimal number, [+-]digits[.digits][e[+-]digits] (digits on at least
// one side of the point): what strtod reads beyond that (hexadecimal,
// "inf", "nan") is no number here.
bool number(const std::string& s, double& v) {
  std::size_t i = 0, n = s.size();
  auto digits = [&] {
    std::size_t a = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    return i - a;
  };
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t m = digits();
  if (i < n && s[i] == '.') {
    ++i;
    m += digits();
  }
  if (m == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == n && whole_number(s, v);
}

}  // namespace

bool parse_sweep_options(int argc, const char* const* argv, SweepOptions& opt, std::string& why) {
  SweepOptions o;
  bool have_out = false;
  struct Num {
    const char* name;
    std::optional<double> SweepOptions::*field;
  };
  static const Num nums[] = {{"--from", &SweepOptions::from},   {"--to", &SweepOptions::to},
                             {"--seconds", &SweepOptions::seconds}, {"--level", &SweepOptions::level},
                             {"--rate", &SweepOptions::rate},   {"--tail", &SweepOptions::tail}};
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    bool is_num = false;
    for (const Num& n : nums)
      if (a == n.name) is_num = true;
    bool takes = is_num || a == "--harmonics" || a == "--ref" || a == "--channel";
    if (takes && i + 1 >= argc) {
      why = a + ": wants a value";
      return false;
    }
    if (is_num) {
      std::string v = argv[++i];
      double x;
      if (!number(v, x)) {
        why = a + ": not a number: " + v;
        return false;
      }
      for (const Num& n : nums)
        if (a == n.name) o.*n.field = x;
    } else if (a == "--harmonics") {
      std::string v = argv[++i];
      double x;
      if (!number(v, x) || x != std::floor(x) || x < kLeastHarmonics || x > kMostHarmonics) {
        why = "--harmonics: wants a whole number from 2 to 9, not " + v;
        return false;
      }
      o.harmonics = static_cast<int>(x);
    } else if (a == "--ref") {
      std::string v = argv[++i];
      if (v != "b" && v != "B") {
        why = "--ref: wants b (channel B as the reference), not " + v;
        return false;
      }
      o.ref_b = true;
    } else if (a == "--channel") {
      std::string v = argv[++i];
      if (v != "a" && v != "b" && v != "A" && v != "B") {
        why = "--channel: wants a or b, not " + v;
        return false;
      }
      o.channel = static_cast<char>(v[0] | 0x20);
    } else if (a.size() > 1 && a[0] == '-') {
      why = "unknown option " + a;
      return false;
    } else if (!have_out) {
      if (a.empty()) {
        why = "OUT: an empty name";
        return false;
      }
      // The files are OUT.frd and so on: a directory (or a name ending in /)
      // would give hidden files inside it.
      struct stat st;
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

bool settle_sweep_options(const SweepOptions& o, double native_rate, double full_scale, SweepPlan& plan,
                          std::string& why, bool resamples) {
  double rate = native_rate > 0 ? native_rate : kDefaultRate;
  if (o.rate) {
    if (*o.rate != std::floor(*o.rate) || *o.rate < kLeastRate || *o.rate > kMostRate) {
      why = "--rate: wants a whole number of Hz from 1000 to 768000, not " + num(*o.rate);
      return false;
    }
    if (native_rate > 0 && !resamples && *o.rate != native_rate) {
      why = "--rate: the back end runs at " + num(native_rate) + " Hz, not " + num(*o.rate);
      return false;
    }
    rate = *o.rate;
  }
  const double top = kTopOfRate * rate;
  double from = o.from.value_or(kDefaultFrom);
  double to = o.to.value_or(std::min(kDefaultTo, top));
  if (!(from > 0)) {
    why = "--from: wants a frequency above 0 Hz, not " + num(from);
    return false;
  }
  if (to > top) {
    why = "--to: " + num(to) + " Hz is above 0.45 of the rate (" + num(top) + " Hz)";
    return false;
  }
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
  if (!o.harmonics) k = sweep_fit_harmonics(from, to, seconds, tail, rate, k);
  if (!sweep_plan(from, to, seconds, tail, rate, level, k, plan, why)) return false;
  if (!o.harmonics && k != kDefaultHarmonics) plan.harmonics_cut_from = kDefaultHarmonics;
  return true;
}
