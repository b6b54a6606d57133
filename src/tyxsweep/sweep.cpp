// The sweep, its record and the windows of its harmonics (see sweep.h).
#include "common/number.h"
#include "tyxsweep/sweep.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <utility>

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

namespace {

// The fade at time t, e = f1 L e^((t - P)/L) (the cycles from the sweep's
// notional start, which the phase shares).
double fade_at(const SweepPlan& p, double t, double e) {
  // The fade-in over the lead-in, in time; the fade-out over the last
  // kFadeCycles cycles, f2 L - e of them still to come.
  const double left = p.f2 * p.l - e;
  return half_hann(t / p.lead) * half_hann(left / kFadeCycles);
}

// A fade^k sin(k phi) over the sweep, zeros after it, for k = k0 .. k1, each
// sample's time, exponential and fade computed once for all of them.
std::vector<std::vector<float>> sweeps_of(const SweepPlan& p, int k0, int k1) {
  std::vector<std::vector<float>> x(static_cast<std::size_t>(k1 - k0 + 1),
                                    std::vector<float>(static_cast<std::size_t>(p.nrec), 0.0f));
  // phi/(2 pi) = f1 L e^((t - P)/L) - c, c the whole cycles before the
  // start: the phase stays a small number however many cycles go by.
  const double c = std::floor(p.f1 * p.l * std::exp(-p.lead / p.l));
  for (int j = 0; j < p.nsweep; ++j) {
    const double t = j / p.rate;
    const double e = p.f1 * p.l * std::exp((t - p.lead) / p.l);
    const double fade = fade_at(p, t, e);
    for (int k = k0; k <= k1; ++k) {
      const double cyc = k * (e - c);
      const double ph = 2.0 * std::numbers::pi * (cyc - std::floor(cyc));
      // pow of 1 (the whole sweep but its ends) is 1 exactly
      const double fk = fade == 1.0 ? 1.0 : std::pow(fade, k);
      x[k - k0][j] = static_cast<float>(p.level * fk * std::sin(ph));
    }
  }
  return x;
}

}  // namespace

double sweep_fade(const SweepPlan& p, int j) {
  const double t = j / p.rate;
  return fade_at(p, t, p.f1 * p.l * std::exp((t - p.lead) / p.l));
}

std::vector<float> sweep_signal(const SweepPlan& p) { return std::move(sweeps_of(p, 1, 1)[0]); }

std::vector<float> sweep_harmonic_signal(const SweepPlan& p, int k) { return std::move(sweeps_of(p, k, k)[0]); }

std::vector<std::vector<float>> sweep_harmonic_signals(const SweepPlan& p, int k) { return sweeps_of(p, 1, k); }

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

namespace {

// Frequencies a pass of window_responses takes together: kLanes in each of
// kVecs vectors, so that the recurrences of independent phasors fill the
// pipes rather than wait on one another.
constexpr int kLanes = 8, kVecs = 4, kPass = kLanes * kVecs;
typedef double Lanes __attribute__((vector_size(kLanes * sizeof(double))));

// One pass: the sums of w[i] z_f(i) over the kPass frequencies of om (radians
// a sample), the phasors z_f set afresh every 1024 samples at angle om (lo +
// i - origin) and stepped by (cr, ci) between, as window_response does it.
[[gnu::target_clones("avx512f", "avx2", "default")]] void responses_pass(const double* w, std::size_t n, double lo,
                                                                         double origin, const double* om,
                                                                         const double* cr, const double* ci, double* re,
                                                                         double* im) {
  Lanes sr[kVecs] = {}, si[kVecs] = {}, stepr[kVecs], stepi[kVecs];
  for (int v = 0; v < kVecs; ++v)
    for (int l = 0; l < kLanes; ++l) {
      stepr[v][l] = cr[v * kLanes + l];
      stepi[v][l] = ci[v * kLanes + l];
    }
  for (std::size_t b = 0; b < n; b += 1024) {
    Lanes zr[kVecs], zi[kVecs];
    for (int v = 0; v < kVecs; ++v)
      for (int l = 0; l < kLanes; ++l) {
        const std::complex<double> z = std::polar(1.0, om[v * kLanes + l] * (lo + static_cast<double>(b) - origin));
        zr[v][l] = z.real();
        zi[v][l] = z.imag();
      }
    const std::size_t e = std::min(n, b + 1024);
    for (std::size_t i = b; i < e; ++i) {
      const double x = w[i];
      for (int v = 0; v < kVecs; ++v) {
        sr[v] += x * zr[v];
        si[v] += x * zi[v];
        const Lanes nr = zr[v] * stepr[v] - zi[v] * stepi[v];
        zi[v] = zr[v] * stepi[v] + zi[v] * stepr[v];
        zr[v] = nr;
      }
    }
  }
  for (int v = 0; v < kVecs; ++v)
    for (int l = 0; l < kLanes; ++l) {
      re[v * kLanes + l] = sr[v][l];
      im[v * kLanes + l] = si[v][l];
    }
}

}  // namespace

std::vector<std::complex<double>> window_responses(const std::vector<double>& wr, const SweepWindow& w, double rate,
                                                   const std::vector<double>& fs) {
  std::vector<std::complex<double>> out(fs.size());
  double om[kPass], cr[kPass], ci[kPass], re[kPass], im[kPass];
  for (std::size_t f0 = 0; f0 < fs.size(); f0 += kPass) {
    const std::size_t m = std::min<std::size_t>(kPass, fs.size() - f0);
    for (std::size_t q = 0; q < static_cast<std::size_t>(kPass); ++q) {
      om[q] = q < m ? -2.0 * std::numbers::pi * fs[f0 + q] / rate : 0.0;
      const std::complex<double> step = std::polar(1.0, om[q]);
      cr[q] = step.real();
      ci[q] = step.imag();
    }
    responses_pass(wr.data(), wr.size(), static_cast<double>(w.lo), w.origin, om, cr, ci, re, im);
    for (std::size_t q = 0; q < m; ++q) out[f0 + q] = {re[q], im[q]};
  }
  return out;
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
