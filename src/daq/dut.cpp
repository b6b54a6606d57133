// The device description of TYRAX_DUT and the device's response on paper.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <set>

#include "common/number.h"
#include "daq/model.h"

namespace {

using cplx = std::complex<double>;

std::string trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// 1 - x^2 + i x/q: the denominator of the second-order sections.
cplx second_order(double x, double q) { return {1.0 - x * x, x / q}; }

struct Form {
  const char* name;
  const char* args;  // shown when the count is wrong
  int count;
};

const Form kForms[] = {
    {"gain", "g", 1},       {"delay", "ms", 1},       {"lp", "f0,Q", 2},
    {"hp", "f0,Q", 2},      {"peak", "f0,Q,dB", 3},   {"poly", "a2,a3", 2},
    {"noise", "v", 1},      {"seed", "n", 1},         {"zload", "Re,Le,fs,Qms,Qes", 5},
    {"rseries", "R", 1},    {"zlossy", "K,n", 2},     {"zl2r2", "L2,R2", 2},
    {"room", "T[,seed] or T125,T250,T500,T1k,T2k,T4k[,seed]", 0},
    {"echo", "ms,g", 2},    {"piston", "RADIUS_MM", 1}, {"angle", "hDEGREES or vDEGREES", 1},
    {"noiseab", "va,vb", 2},
};

// The speed of sound of the piston's wavenumber, m/s.
constexpr double kSoundSpeed = 343.0;
// The piston's level behind its baffle, re on axis: -100 dB.
constexpr double kBehindBaffle = 1.0e-5;
// The largest radius a piston may have, mm: ka stays within the range the
// Bessel function is worked in up to the highest trial frequency.
constexpr double kPistonMostMm = 10000.0;

// The largest |H| of a second-order low or high pass: 1 up to Q = 1/sqrt 2,
// the resonance's Q/sqrt(1 - 1/(4 Q^2)) above.
double second_order_peak(double q) { return q * q <= 0.5 ? 1.0 : q / std::sqrt(1.0 - 0.25 / (q * q)); }

// The largest |H| of a linear stage at any frequency.
double stage_peak(const Dut::Stage& s) {
  switch (s.kind) {
    case Dut::kGain: return std::fabs(s.p1);
    case Dut::kDelay: return 1.0;
    case Dut::kLowpass:
    case Dut::kHighpass: return second_order_peak(s.p2);
    case Dut::kPeak: return std::max(1.0, std::pow(10.0, s.p3 / 20.0));  // A^2 at f0 for a lift
    case Dut::kEcho: return 1.0 + std::fabs(s.p2);
  }
  return 1.0;
}

// The inputs reach 10 V; a sample is a float. The largest output leaves
// room for a record's transform (a sum of up to 2^24 samples) in a float;
// a nonzero output under the smallest normal float would be lost.
constexpr double kInputVolts = 10.0;
constexpr double kSampleMost = 1.0e30;
constexpr double kSampleLeast = std::numeric_limits<float>::min();
// A peak's A = 10^(dB/40), 1/A and A^2 stay normal doubles within this.
constexpr double kPeakMostDb = 6000.0;
// Box and Muller's deviates from 53-bit uniforms (u^2 + v^2 at least 2^-104)
// stay within 13 standard deviations.
constexpr double kNoisePeak = 13.0;

// The frequencies the response is tried at before a description is taken:
// DC, 1 mHz to 1 MHz at 40 a decade (past the highest rate's Nyquist
// frequency), and each item's own f0 and fs.
std::vector<double> trial_frequencies(const Dut& d) {
  std::vector<double> f{0.0};
  for (int k = -120; k <= 240; ++k) f.push_back(std::pow(10.0, k / 40.0));
  for (const Dut::Stage& s : d.linear)
    if (s.kind == Dut::kLowpass || s.kind == Dut::kHighpass || s.kind == Dut::kPeak) f.push_back(s.p1);
  if (d.load) f.push_back(d.fs);
  return f;
}

// The names of the items behind a Dut, for the checks' messages.
struct DutItems {
  std::vector<std::string> stages;  // one per linear stage
  std::string poly, noise, zload, rseries, room, piston;
};

// A description parse_dut has read, taken only when its samples are finite
// and held by a float: the largest sample bounded item by item in the order
// they act on a 10 V input (the first item that takes it over the bound
// named, or the one that takes a nonzero output under the least a sample
// holds), then the response, load and divider tried on a grid of
// frequencies (the first item that gives a number that is not finite named).
bool dut_holds(const Dut& d, const DutItems& items, std::string& err) {
  auto fail = [&](const std::string& item, const std::string& why) {
    err = "TYRAX_DUT: " + item + ": " + why;
    return false;
  };
  const std::string over = "the output for 10 V in goes beyond 1e30 V (a record's transform would overflow)";
  double most = kInputVolts + std::fabs(d.a2) * kInputVolts * kInputVolts +
                std::fabs(d.a3) * kInputVolts * kInputVolts * kInputVolts;
  if (!(most <= kSampleMost)) return fail(items.poly, over);
  std::string under;  // the item that took the bound under the least sample
  for (std::size_t i = 0; i < d.linear.size(); ++i) {
    const double before = most;
    most *= stage_peak(d.linear[i]);
    if (!(most <= kSampleMost)) return fail(items.stages[i], over);
    if (most < kSampleLeast && before >= kSampleLeast) under = items.stages[i];
    if (most >= kSampleLeast) under.clear();
  }
  // A room of unit energy over at most 2^20 samples gains at most 2^10.
  if (!d.room.empty()) {
    most *= 1024.0;
    if (!(most <= kSampleMost)) return fail(items.room, over);
  }
  // A load takes no more than the generator's voltage: Z's real part is never
  // negative, so |R + Z| >= |Z|.
  if (most > 0.0 && most < kSampleLeast && d.noise == 0.0 && d.noise_a == 0.0 && d.noise_b == 0.0)
    return fail(under, "the output for 10 V in is under 1.2e-38 V, the least a sample holds: the device would give 0");
  most += kNoisePeak * (d.noise + std::max(d.noise_a, d.noise_b));
  if (!(most <= kSampleMost)) return fail(items.noise, over);

  // The response of the first i + 1 stages, so that the first item whose
  // response is not finite is the one named.
  std::vector<Dut> upto(d.linear.size());
  for (std::size_t i = 0; i < d.linear.size(); ++i)
    upto[i].linear.assign(d.linear.begin(), d.linear.begin() + static_cast<std::ptrdiff_t>(i) + 1);
  for (double f : trial_frequencies(d)) {
    for (std::size_t i = 0; i < d.linear.size(); ++i) {
      cplx v = upto[i].h(f);
      if (!std::isfinite(v.real()) || !std::isfinite(v.imag()))
        return fail(items.stages[i], "the response is not a finite number at " + g_text(f) + " Hz");
    }
    if (d.piston_mm > 0.0 && !std::isfinite(d.piston(f)))
      return fail(items.piston, "the response is not a finite number at " + g_text(f) + " Hz");
    if (!d.load) continue;
    cplx z = d.z(f), b = d.divider(f);
    if (!std::isfinite(z.real()) || !std::isfinite(z.imag()))
      return fail(items.zload, "the load is not a finite number at " + g_text(f) + " Hz");
    if (!std::isfinite(b.real()) || !std::isfinite(b.imag()))
      return fail(items.rseries.empty() ? items.zload : items.rseries,
                  "the load's share is not a finite number at " + g_text(f) + " Hz");
  }
  return true;
}

}  // namespace

cplx Dut::h(double f) const {
  cplx v = 1.0;
  for (const Stage& s : linear) {
    switch (s.kind) {
      case kGain: v *= s.p1; break;
      case kDelay: v *= std::polar(1.0, -2.0 * std::numbers::pi * f * s.p1 / 1000.0); break;
      case kLowpass: v /= second_order(f / s.p1, s.p2); break;
      case kHighpass: {
        double x = f / s.p1;
        v *= -x * x / second_order(x, s.p2);
        break;
      }
      case kPeak: {
        double x = f / s.p1, a = std::pow(10.0, s.p3 / 40.0);
        v *= cplx(1.0 - x * x, x * a / s.p2) / cplx(1.0 - x * x, x / (a * s.p2));
        break;
      }
      case kEcho: v *= 1.0 + s.p2 * std::polar(1.0, -2.0 * std::numbers::pi * f * s.p1 / 1000.0); break;
    }
  }
  return v * piston(f);
}

// The far field of a rigid circular piston in an infinite baffle, re on axis:
// 2 J1(x)/x with x = k a sin(theta); the pattern is the same on every orbit
// through the axis, so the angle's orbit does not change it.
double Dut::piston(double f) const {
  if (piston_mm <= 0.0) return 1.0;
  const double theta = std::fabs(angle_deg);
  if (theta > 90.0) return kBehindBaffle;
  const double x = 2.0 * std::numbers::pi * f / kSoundSpeed * piston_mm / 1000.0 *
                   std::sin(theta * std::numbers::pi / 180.0);
  if (x < 1e-6) return 1.0 - x * x / 8.0;
  return 2.0 * std::cyl_bessel_j(1.0, x) / x;
}

cplx Dut::z(double f) const {
  if (f == 0.0) return re;
  double res = re * qms / qes;
  const double w = 2.0 * std::numbers::pi * f;
  cplx v = cplx(re, w * le / 1000.0) + res / cplx(1.0, qms * (f / fs - fs / f));
  if (zk > 0.0) v += zk * std::pow(w, zn) * std::polar(1.0, zn * std::numbers::pi / 2.0);
  if (l2 > 0.0) {
    const cplx jwl(0.0, w * l2 / 1000.0);
    v += jwl * r2 / (r2 + jwl);
  }
  return v;
}

cplx Dut::divider(double f) const {
  cplx zl = z(f);
  return zl / (rseries + zl);
}

bool Dut::flat() const {
  for (const Stage& s : linear)
    if (s.kind != kGain) return false;
  return !load && room.empty() && piston_mm <= 0.0;
}

bool parse_dut(const std::string& text, Dut& dut, std::string& err) {
  Dut d;
  d.text = text;
  std::set<std::string> seen;
  bool rseries_given = false;
  std::string rseries_item, poly_item, noise_item, zload_item, room_item, coil_item, piston_item, angle_item;
  std::vector<std::string> stage_items;  // the item of each linear stage
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    std::string item = trim(text.substr(at, end - at));
    at = end + 1;
    if (item.empty()) continue;  // ";;" and a closing ';'
    auto fail = [&](const std::string& why) {
      err = "TYRAX_DUT: " + item + ": " + why;
      return false;
    };

    std::size_t eq = item.find('=');
    std::string name = trim(item.substr(0, eq));
    const Form* form = nullptr;
    for (const Form& f : kForms)
      if (name == f.name) form = &f;
    if (!form)
      return fail("unknown item (gain, delay, lp, hp, peak, poly, noise, seed, zload, rseries, room, zlossy, zl2r2, echo, piston, angle, noiseab)");
    std::string usage = std::string("wants ") + form->name + "=" + form->args;
    if (eq == std::string::npos) return fail(usage);

    std::string rest = item.substr(eq + 1);
    if (name == "angle") {
      // The orbit's letter, then the degrees as any other number.
      std::string a = trim(rest);
      if (a.empty() || (a[0] != 'h' && a[0] != 'v')) return fail(usage);
      if (!seen.insert(name).second) return fail("given twice");
      d.orbit = a[0];
      rest = a.substr(1);
    }

    std::vector<double> v;
    for (std::size_t p = 0; p <= rest.size();) {
      std::size_t q = rest.find(',', p);
      if (q == std::string::npos) q = rest.size();
      std::string num = trim(rest.substr(p, q - p));
      p = q + 1;
      if (num.empty()) return fail(usage);
      char* e = nullptr;
      errno = 0;
      double x = std::strtod(num.c_str(), &e);
      if (*e != '\0' || !std::isfinite(x) || (errno == ERANGE && std::fabs(x) > 1.0))
        return fail(num + " is not a number");
      // Under the doubles' range strtod says ERANGE: a subnormal value is
      // taken (the checks below say what it does); one lost to 0 is refused.
      if (errno == ERANGE && x == 0.0) return fail(num + " is too small a number (write 0 for none)");
      v.push_back(x);
    }
    // room= takes one T or one per octave, each with or without a seed.
    const bool room_count = v.size() == 1 || v.size() == 2 || v.size() == 6 || v.size() == 7;
    if (form->count == 0 ? !room_count : static_cast<int>(v.size()) != form->count) return fail(usage);

    bool linear = name == "gain" || name == "delay" || name == "lp" || name == "hp" || name == "peak" || name == "echo";
    if (!linear && name != "angle" && !seen.insert(name).second) return fail("given twice");
    if (name == "lp" || name == "hp" || name == "peak") {
      if (v[0] <= 0) return fail("f0 must be greater than 0");
      if (v[1] <= 0) return fail("Q must be greater than 0");
    }
    if (name == "peak" && std::fabs(v[2]) > kPeakMostDb) return fail("the level must lie within +-6000 dB");

    if (linear) stage_items.push_back(item);
    if (name == "gain") d.linear.push_back({Dut::kGain, v[0]});
    else if (name == "delay") d.linear.push_back({Dut::kDelay, v[0]});
    else if (name == "lp") d.linear.push_back({Dut::kLowpass, v[0], v[1]});
    else if (name == "hp") d.linear.push_back({Dut::kHighpass, v[0], v[1]});
    else if (name == "peak") d.linear.push_back({Dut::kPeak, v[0], v[1], v[2]});
    else if (name == "echo") {
      if (v[0] < 0) return fail("the delay must be 0 or more ms");
      d.linear.push_back({Dut::kEcho, v[0], v[1]});
    }
    else if (name == "poly") d.a2 = v[0], d.a3 = v[1], poly_item = item;
    else if (name == "noise") {
      if (v[0] < 0) return fail("the noise must be 0 or more volts");
      d.noise = v[0];
      noise_item = item;  // named before a noiseab: it is the larger part of most sums
    } else if (name == "noiseab") {
      if (v[0] < 0 || v[1] < 0) return fail("the noise must be 0 or more volts");
      d.noise_a = v[0], d.noise_b = v[1];
      if (noise_item.empty()) noise_item = item;
    } else if (name == "seed") {
      if (v[0] < 0 || v[0] != std::floor(v[0]) || v[0] > 9.0e15) return fail("the seed must be a whole number >= 0");
      d.seed = static_cast<std::uint64_t>(v[0]);
    } else if (name == "zload") {
      if (v[0] <= 0) return fail("Re must be greater than 0");
      if (v[1] < 0) return fail("Le must be 0 or more");
      if (v[2] <= 0) return fail("fs must be greater than 0");
      if (v[3] <= 0) return fail("Qms must be greater than 0");
      if (v[4] <= 0) return fail("Qes must be greater than 0");
      d.load = true;
      zload_item = item;
      d.re = v[0], d.le = v[1], d.fs = v[2], d.qms = v[3], d.qes = v[4];
    } else if (name == "room") {
      if (v.size() == 2 || v.size() == 7) {
        double sd = v.back();
        if (sd < 0 || sd != std::floor(sd) || sd > 9.0e15) return fail("the seed must be a whole number >= 0");
        d.room_seed = static_cast<std::uint64_t>(sd);
        v.pop_back();
      }
      for (double t : v)
        if (!(t > 0) || t > 100) return fail("a decay time must be above 0 and at most 100 s");
      d.room = v;
      room_item = item;
    } else if (name == "zlossy") {
      // n above 1 would give the coil a negative resistance.
      if (v[0] <= 0) return fail("K must be greater than 0");
      if (v[1] <= 0 || v[1] > 1) return fail("n must be above 0 and at most 1");
      d.zk = v[0], d.zn = v[1];
      coil_item = item;
    } else if (name == "zl2r2") {
      if (v[0] <= 0) return fail("L2 must be greater than 0");
      if (v[1] <= 0) return fail("R2 must be greater than 0");
      d.l2 = v[0], d.r2 = v[1];
      coil_item = item;
    } else if (name == "piston") {
      if (!(v[0] > 0) || v[0] > kPistonMostMm) return fail("the radius must be above 0 and at most 10000 mm");
      d.piston_mm = v[0];
      piston_item = item;
    } else if (name == "angle") {
      if (v[0] < -180 || v[0] > 180) return fail("the angle must lie within -180 .. 180 degrees");
      d.angle_deg = v[0];
      angle_item = item;
    } else if (name == "rseries") {
      if (v[0] <= 0) return fail("R must be greater than 0");
      d.rseries = v[0];
      rseries_given = true;
      rseries_item = item;
    }
  }
  if (rseries_given && !d.load) {
    err = "TYRAX_DUT: " + rseries_item + ": a series resistor needs a load (zload)";
    return false;
  }
  if (!coil_item.empty() && !d.load) {
    err = "TYRAX_DUT: " + coil_item + ": a voice-coil loss needs a load (zload)";
    return false;
  }
  if (!angle_item.empty() && d.piston_mm <= 0.0) {
    err = "TYRAX_DUT: " + angle_item + ": an angle needs a piston (piston)";
    return false;
  }
  DutItems items{stage_items, poly_item, noise_item, zload_item, rseries_item, room_item, piston_item};
  if (!dut_holds(d, items, err)) return false;
  dut = d;
  return true;
}
