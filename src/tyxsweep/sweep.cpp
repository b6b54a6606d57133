// The sweep, its record and the windows of its harmonics (see sweep.h).
#include "common/number.h"
#include "tyxsweep/sweep.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

constexpr int kMaxRecord = 1 << 20;   // the longest record the FFT pair takes
constexpr double kFadeCycles = 3.0;   // cycles of the sweep's fade in and fade out
constexpr int kLeastWindow = 32;      // samples of the narrowest harmonic window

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
  const double cycles = std::round(f1 * seconds / std::log(f2 / f1));
  if (cycles < 1) {
    why = "--seconds: " + num(seconds) + " s is too short a sweep from " + num(f1) + " Hz";
    return false;
  }
  p.l = cycles / f1;
  p.t = p.l * std::log(f2 / f1);
  // In double first: a duration no record holds must not reach an int.
  const double nsweep = std::ceil(p.t * rate), ntail = std::round(tail * rate);
  if (ntail < kLeastWindow) {
    why = "--tail: " + num(tail) + " s is shorter than " + std::to_string(kLeastWindow) + " samples";
    return false;
  }
  if (!(nsweep + ntail <= kMaxRecord)) {
    char need[32];
    std::snprintf(need, sizeof need, "%.10g", nsweep + ntail);
    why = std::string(ntail > kMaxRecord - kLeastWindow ? "--tail" : "--seconds") + ": a sweep of " + num(p.t) +
          " s and a tail of " + num(tail) + " s need " + need + " samples, more than " + std::to_string(kMaxRecord);
    return false;
  }
  p.nsweep = static_cast<int>(nsweep);
  p.ntail = static_cast<int>(ntail);
  const int need = p.nsweep + p.ntail;
  p.nrec = 2;
  while (p.nrec < need) p.nrec *= 2;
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
  plan = p;
  return true;
}

double sweep_fade(const SweepPlan& p, int j) {
  // The cycles run so far: f1 L (e^(t/L) - 1); the fades span the first and
  // the last kFadeCycles of them.
  const double t = j / p.rate;
  const double done = p.f1 * p.l * std::expm1(t / p.l);
  const double all = p.f1 * p.l * std::expm1(p.t / p.l);
  return half_hann(done / kFadeCycles) * half_hann((all - done) / kFadeCycles);
}

std::vector<float> sweep_signal(const SweepPlan& p) {
  std::vector<float> x(static_cast<std::size_t>(p.nrec), 0.0f);
  for (int j = 0; j < p.nsweep; ++j) {
    double t = j / p.rate;
    // The phase as a whole number of cycles plus the rest, so that it stays
    // exact however many cycles have gone by.
    double cyc = p.f1 * p.l * std::expm1(t / p.l);
    double ph = 2.0 * std::numbers::pi * (cyc - std::floor(cyc));
    x[j] = static_cast<float>(p.level * sweep_fade(p, j) * std::sin(ph));
  }
  return x;
}

double SweepWindow::at(int j) const {
  if (j < lo || j > hi) return 0.0;
  // Flat over the inner half of each side, half a Hann over the outer half.
  if (j <= c) {
    double side = c - lo;
    return side <= 0 ? 1.0 : half_hann(2.0 * (j - lo + 0.5) / side);
  }
  double side = hi - c;
  return side <= 0 ? 1.0 : half_hann(2.0 * (hi - j + 0.5) / side);
}

std::vector<SweepWindow> sweep_windows(const SweepPlan& p) {
  std::vector<SweepWindow> w;
  const int kk = p.harmonics;
  // H1: from halfway to H2's advance to the end of the tail.
  SweepWindow h1;
  h1.c = 0;
  h1.lo = -static_cast<int>(std::floor(p.advance(2) / 2));
  h1.hi = p.ntail - 1;
  w.push_back(h1);
  for (int k = 2; k <= kk; ++k) {
    SweepWindow hk;
    hk.c = -p.advance(k);
    // The boundaries halfway between the advances, shared with the neighbours.
    int right = -static_cast<int>(std::floor((p.advance(k) + p.advance(k - 1)) / 2));
    int left = -static_cast<int>(std::floor((p.advance(k) + p.advance(k + 1)) / 2));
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
    if (i % 1024 == 0) z = std::polar(1.0, om * (static_cast<double>(w.lo) + static_cast<double>(i) - w.c));
    sum += wr[i] * z;
    z *= step;
  }
  return sum;
}
