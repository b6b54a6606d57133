// The sweep, its record and the windows of its harmonics (see sweep.h).
#include "common/number.h"
#include "tyxsweep/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr int kMaxRecord = 1 << 20;   // the longest record the FFT pair takes
constexpr double kFadeCycles = 3.0;   // cycles of the sweep's fade-out
constexpr int kLeastWindow = 32;      // samples of the narrowest harmonic window
constexpr double kLeastCycles = 0.5;  // f1 L of the shortest sweep
constexpr double kLeadOctaves = 1.0;  // the fade-in below f1, at most
constexpr double kLeadShare = 8.0;    // and at most this share of the band's octaves

std::string num(double v) { return g_text(v); }

// Half a Hann window: 0 at u = 0, 1 at u = 1.
double half_hann(double u) { return u <= 0 ? 0.0 : u >= 1 ? 1.0 : 0.5 - 0.5 * std::cos(std::numbers::pi * u); }

}  // namespace

double SweepPlan::advance(int k) const { return l * std::log(static_cast<double>(k)) * rate; }

bool sweep_plan(double f1, double f2, double seconds, double tail, double rate, double level, int harmonics,
                SweepPlan& plan, std::string& why) {
  SweepPlan p;
  p.f1 = f1;
  p.f2 = f2;
  p.rate = rate;
  p.level = level;
  p.harmonics = harmonics;
  p.l = seconds / std::log(f2 / f1);
  if (!(f1 * p.l >= kLeastCycles)) {
    why = "--seconds: " + num(seconds) + " s is too short a sweep from " + num(f1) + " Hz";
    return false;
  }
  p.t = seconds;
  p.f0 = f1 / std::exp2(std::min(kLeadOctaves, std::log2(f2 / f1) / kLeadShare));
  p.lead = p.l * std::log(f1 / p.f0);
  // In double first: a duration no record holds must not reach an int.
  const double nsweep = std::ceil((p.lead + p.t) * rate), ntail = std::round(tail * rate);
  if (ntail < kLeastWindow) {
    why = "--tail: " + num(tail) + " s is shorter than " + std::to_string(kLeastWindow) + " samples";
    return false;
  }
  if (!(nsweep + ntail <= kMaxRecord)) {
    char need[32];
    std::snprintf(need, sizeof need, "%.10g", nsweep + ntail);
    // The longer of the two is the one to shorten.
    why = std::string(ntail > nsweep ? "--tail" : "--seconds") + ": a sweep of " + num(p.lead + p.t) +
          " s and a tail of " + num(tail) + " s need " + need + " samples, more than " + std::to_string(kMaxRecord);
    return false;
  }
  p.nsweep = static_cast<int>(nsweep);
  p.ntail = static_cast<int>(ntail);
  const int need = p.nsweep + p.ntail;
  p.nrec = 2;
  while (p.nrec < need) p.nrec *= 2;
  if (harmonics >= 2) {
    if (harmonics * f1 >= f2) {
      why = "--harmonics: harmonic " + std::to_string(harmonics) + " of " + num(f1) + " Hz is not below --to (" +
            num(f2) + " Hz)";
      return false;
    }
    // HK's window runs halfway to H(K-1) on one side and to H(K+1) on the other.
    double narrowest = (p.advance(harmonics + 1) - p.advance(harmonics - 1)) / 2;
    if (narrowest < kLeastWindow || p.advance(harmonics + 1) >= p.nsweep) {
      why = "--harmonics: " + std::to_string(harmonics) + " do not fit in a sweep of " + num(p.t) +
            " s (a longer one parts them)";
      return false;
    }
  }
  plan = p;
  return true;
}

int sweep_fit_harmonics(double f1, double f2, double seconds, double tail, double rate, int harmonics) {
  for (int k = harmonics; k >= 2; --k) {
    SweepPlan p;
    std::string why;
    if (sweep_plan(f1, f2, seconds, tail, rate, 1, k, p, why)) return k;
    // Another fault than the harmonics' is the plan's to say.
    if (why.rfind("--harmonics", 0) != 0) return harmonics;
  }
  return 1;
}

double sweep_fade(const SweepPlan& p, int j) {
  // The fade-in over the lead-in, in time; the fade-out over the last
  // kFadeCycles cycles, f2 L - f1 L e^((t - P)/L) of them still to come.
  const double t = j / p.rate;
  const double left = p.f2 * p.l - p.f1 * p.l * std::exp((t - p.lead) / p.l);
  return half_hann(t / p.lead) * half_hann(left / kFadeCycles);
}

namespace {

// A fade^k sin(k phi) over the sweep, zeros after it.
std::vector<float> sweep_of(const SweepPlan& p, int k) {
  std::vector<float> x(static_cast<std::size_t>(p.nrec), 0.0f);
  // phi/(2 pi) = f1 L e^((t - P)/L) - c, c the whole cycles before the
  // start: the phase stays a small number however many cycles go by.
  const double c = std::floor(p.f1 * p.l * std::exp(-p.lead / p.l));
  for (int j = 0; j < p.nsweep; ++j) {
    double t = j / p.rate;
    double cyc = k * (p.f1 * p.l * std::exp((t - p.lead) / p.l) - c);
    double ph = 2.0 * std::numbers::pi * (cyc - std::floor(cyc));
    x[j] = static_cast<float>(p.level * std::pow(sweep_fade(p, j), k) * std::sin(ph));
  }
  return x;
}

}  // namespace

std::vector<float> sweep_signal(const SweepPlan& p) { return sweep_of(p, 1); }

std::vector<float> sweep_harmonic_signal(const SweepPlan& p, int k) { return sweep_of(p, k); }

double SweepWindow::at(int j) const {
  if (j < lo || j > hi) return 0.0;
  if (rise >= 0) {
    if (j < lo + rise) return half_hann((j - lo + 0.5) / rise);
    if (j > hi - fall) return half_hann((hi - j + 0.5) / fall);
    return 1.0;
  }
  // Flat over the inner half of each side, half a Hann over the outer half.
  if (j <= c) {
    double side = c - lo;
    return side <= 0 ? 1.0 : half_hann(2.0 * (j - lo + 0.5) / side);
  }
  double side = hi - c;
  return side <= 0 ? 1.0 : half_hann(2.0 * (hi - j + 0.5) / side);
}

std::vector<SweepWindow> sweep_windows(const SweepPlan& p, int latency, int keep) {
  std::vector<SweepWindow> w;
  const int kk = p.harmonics;
  if (keep <= 0) keep = p.ntail;
  // H1: from halfway to H2's advance to keep samples after the latency.
  SweepWindow h1;
  h1.c = latency;
  h1.origin = 0;
  h1.lo = latency - static_cast<int>(std::floor(p.advance(2) / 2));
  h1.hi = latency + keep - 1;
  w.push_back(h1);
  for (int k = 2; k <= kk; ++k) {
    SweepWindow hk;
    hk.origin = -p.advance(k);
    hk.c = latency + hk.origin;
    // The boundaries halfway between the advances, shared with the neighbours.
    int right = latency - static_cast<int>(std::floor((p.advance(k) + p.advance(k - 1)) / 2));
    int left = latency - static_cast<int>(std::floor((p.advance(k) + p.advance(k + 1)) / 2));
    hk.hi = right - 1;
    hk.lo = left;
    w.push_back(hk);
  }
  return w;
}

std::vector<double> window_samples(const std::vector<float>& r, const SweepWindow& w) {
  const int n = static_cast<int>(r.size());
  std::vector<double> v(static_cast<std::size_t>(w.hi - w.lo + 1));
  for (int j = w.lo; j <= w.hi; ++j) v[j - w.lo] = w.at(j) * r[((j % n) + n) % n];
  return v;
}

std::complex<double> window_response(const std::vector<double>& wr, const SweepWindow& w, double rate, double f) {
  const double om = -2.0 * std::numbers::pi * f / rate;
  const std::complex<double> step = std::polar(1.0, om);
  std::complex<double> sum = 0.0, z;
  // The phasor by steps, set afresh every 1024 samples so that its rounding
  // never grows.
  for (std::size_t i = 0; i < wr.size(); ++i) {
    if (i % 1024 == 0) z = std::polar(1.0, om * (static_cast<double>(w.lo) + static_cast<double>(i) - w.origin));
    sum += wr[i] * z;
    z *= step;
  }
  return sum;
}
