// A take of the sweep processed (see analysis.h).
#include "tyxsweep/analysis.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <numbers>

#include "dsp/deconv.h"

namespace {

constexpr double kCutOfBand = 0.381;  // the cut below the band at least this times f1 wide (1e-6 at 2 f1)

// The rounding of a float sample: the least noise a record can have.
constexpr double kFloatRounding = 0x1.0p-24;

// A response's largest sample stands clear of noise at this many times the
// record's RMS (noise alone reaches some 5 over 2^17 samples).
constexpr double kClearPeak = 10;
// A reference below this (the sweep's own harmonic cut away) is not divided by.
constexpr double kLeastReference = 1e-3;
// A neighbour's share of a harmonic's window below this times the
// harmonic's own is left out from there up.
constexpr double kNegligibleShare = 1e-6;

double mean_square(const std::vector<float>& y) {
  double s = 0;
  for (float v : y) s += static_cast<double>(v) * v;
  return y.empty() ? 0.0 : s / static_cast<double>(y.size());
}

// The noise lies in the last half of the silence after the answer to the
// sweep (the answer ends latency samples after the sweep).
int tail_start(const SweepPlan& p, int latency = 0) {
  const int after = p.nsweep + std::max(latency, 0);
  return after + (p.nrec - after) / 2;
}

// The tail's mean and variance.
void tail_stats(const std::vector<float>& y, const SweepPlan& p, double& mean, double& var, int latency = 0) {
  const int a = tail_start(p, latency), n = p.nrec - a;
  double s = 0;
  for (int j = a; j < p.nrec; ++j) s += y[j];
  mean = s / n;
  double q = 0;
  for (int j = a; j < p.nrec; ++j) q += (y[j] - mean) * (y[j] - mean);
  var = q / n;
}

// What in a record is no answer to the sweep: the tail's noise, at least the
// rounding of its samples.
double noise_variance(const std::vector<float>& y, const SweepPlan& p, int latency) {
  double mean, var;
  tail_stats(y, p, mean, var, latency);
  return std::max(var, mean_square(y) * kFloatRounding * kFloatRounding);
}

// The references: refs[j][k] the samples of window k (2..K) on the sweep's
// own j-th harmonic through the analysis, for k = j and its neighbours.
using Refs = std::vector<std::vector<std::vector<double>>>;

// The windows' responses the rows read, computed together: each window's
// samples at all the frequencies asked of it in one window_responses call
// (asked for first, then run), looked up by the samples' vector and the
// frequency. One not asked for is computed on its own.
class Responses {
 public:
  explicit Responses(double rate) : rate_(rate) {}
  void want(const std::vector<double>& v, const SweepWindow& w, double f) {
    Entry& e = at_[&v];
    e.w = &w;
    if (e.index.emplace(f, e.fs.size()).second) e.fs.push_back(f);
  }
  void run() {
    for (auto& [v, e] : at_) e.out = window_responses(*v, *e.w, rate_, e.fs);
  }
  std::complex<double> operator()(const std::vector<double>& v, const SweepWindow& w, double f) const {
    auto e = at_.find(&v);
    if (e != at_.end() && e->second.w == &w) {
      auto i = e->second.index.find(f);
      if (i != e->second.index.end() && i->second < e->second.out.size()) return e->second.out[i->second];
    }
    return window_response(v, w, rate_, f);
  }

 private:
  struct Entry {
    const SweepWindow* w = nullptr;
    std::vector<double> fs;
    std::map<double, std::size_t> index;
    std::vector<std::complex<double>> out;
  };
  double rate_;
  std::map<const std::vector<double>*, Entry> at_;
};

// Solves a x = b in place for n <= 3 unknowns (partial pivoting); false when
// a is singular.
bool solve(std::complex<double> a[3][3], std::complex<double> b[3], int n) {
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::abs(a[r][c]) > std::abs(a[piv][c])) piv = r;
    if (!(std::abs(a[piv][c]) > 0)) return false;
    for (int k = 0; k < n; ++k) std::swap(a[c][k], a[piv][k]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < n; ++r) {
      const std::complex<double> m = a[r][c] / a[c][c];
      for (int k = c; k < n; ++k) a[r][k] -= m * a[c][k];
      b[r] -= m * b[c];
    }
  }
  for (int c = n - 1; c >= 0; --c) {
    for (int k = c + 1; k < n; ++k) b[c] -= a[c][k] * b[k];
    b[c] /= a[c][c];
  }
  return true;
}

// Harmonic k's response at F = k f. Window k holds, at F, each harmonic j's
// response there times what window k reads of the sweep's own j-th
// harmonic: for j = k 1 in mid-band and less at the band's ends; for the
// neighbours nothing in mid-band, but some where the sweep has few cycles
// (its bottom). Harmonics k - 1 .. k + 1 at F are found from their three
// windows together. near: the neighbours are counted (set false once their
// share is negligible, for the rows above).
std::complex<double> harmonic_at(const SweepPlan& p, const std::vector<SweepWindow>& win,
                                 const std::vector<std::vector<double>>& wr, const std::vector<SweepWindow>& rwin,
                                 const Refs& refs, int k, double f, bool& near, const Responses& resp) {
  const double fk = k * f;
  int set[3], n = 0;
  for (int j = k - 1; j <= k + 1; ++j)
    if (j >= 2 && j <= p.harmonics && (j == k || near)) set[n++] = j;
  std::complex<double> a[3][3], b[3];
  int own = 0;
  for (int r = 0; r < n; ++r) {
    if (set[r] == k) own = r;
    b[r] = resp(wr[set[r] - 1], win[set[r] - 1], fk);
    for (int c = 0; c < n; ++c) a[r][c] = resp(refs[set[c]][set[r]], rwin[set[r] - 1], fk);
  }
  if (!(std::abs(a[own][own]) > kLeastReference)) return b[own];
  // A neighbour whose own reference is nothing at F has no harmonic there.
  int keep[3], m = 0, at = 0;
  for (int r = 0; r < n; ++r)
    if (r == own || std::abs(a[r][r]) > kLeastReference) {
      if (r == own) at = m;
      keep[m++] = r;
    }
  std::complex<double> aa[3][3], bb[3];
  bool negligible = true;
  for (int r = 0; r < m; ++r) {
    bb[r] = b[keep[r]];
    for (int c = 0; c < m; ++c) {
      aa[r][c] = a[keep[r]][keep[c]];
      if (r != c && std::abs(aa[r][c]) > kNegligibleShare * std::abs(a[keep[r]][keep[r]])) negligible = false;
    }
  }
  if (negligible && m == n) near = false;
  if (!solve(aa, bb, m)) return b[own] / a[own][own];
  return bb[at];
}

// A row at f; near[k] as harmonic_at keeps it.
SweepRow row_at(const SweepPlan& p, const std::vector<SweepWindow>& win, const std::vector<std::vector<double>>& wr,
                const std::vector<SweepWindow>& rwin, const Refs& refs, double f, std::vector<bool>& near,
                const Responses& resp) {
  SweepRow row;
  row.f = f;
  row.h1 = resp(wr[0], win[0], f);
  for (int k = 2; k <= p.harmonics; ++k) {
    if (k * f <= p.f2 * (1 + 1e-12)) {
      bool n = near[k];
      row.hk.emplace_back(harmonic_at(p, win, wr, rwin, refs, k, f, n, resp));
      near[k] = n;
    } else {
      row.hk.emplace_back(std::nullopt);
    }
  }
  return row;
}

// The deconvolution's band and its cut below the band.
DeconvBand band_of(const SweepPlan& p) {
  // The cut below the band: its kernel (a Gaussian of 1/(2 pi cut) s) within
  // a sixth of the way to H2's window, L ln 2 / 2: cut >= 6/(pi L ln 2).
  return DeconvBand{p.rate, p.f1, p.f2, std::max(kCutOfBand * p.f1, 6.0 / (std::numbers::pi * p.l * std::log(2.0)))};
}

// The latency of a deconvolved record: the sample of its largest |value|, on
// the circle from -(half of H2's advance) on; 0 when it does not stand
// clear of the record's RMS (no response, or noise only).
int find_latency(const SweepPlan& p, const std::vector<float>& r) {
  double most = -1, sum = 0;
  int at = 0;
  for (int j = 0; j < p.nrec; ++j) {
    double v = std::fabs(r[j]);
    sum += v * v;
    if (v > most) {
      most = v;
      at = j;
    }
  }
  const double rms = std::sqrt(sum / p.nrec);
  if (!(most > kClearPeak * rms)) return 0;
  const int before = static_cast<int>(std::floor(p.advance(2) / 2));
  return at >= p.nrec - before ? at - p.nrec : at;
}

// The room after the answer to the sweep for a response of this latency.
int room_after(const SweepPlan& p, int latency) { return p.nrec - p.nsweep - std::max(latency, 0); }
bool holds(const SweepPlan& p, int latency) { return 2 * room_after(p, latency) >= p.ntail; }

// Samples as ms, to a tenth, rounded down or up.
std::string ms(double samples, double rate, bool up) {
  double v = 10000.0 * samples / rate;
  v = (up ? std::ceil(v) : std::floor(v)) / 10;
  char b[32];
  std::snprintf(b, sizeof b, "%.1f ms", v);
  return b;
}

std::string seconds_text(double s) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", s);
  return b;
}

// The fault of a latency the record cannot hold, with the tail that would.
std::string latency_fault(const SweepPlan& p, int latency) {
  const double tail = p.ntail / p.rate;
  std::string s = "the response's latency, " + ms(latency, p.rate, true) + ", is more than the record holds (" +
                  ms(std::max(p.nrec - p.nsweep - (p.ntail + 1) / 2, 0), p.rate, false) + " with --tail " +
                  seconds_text(tail) + ")";
  for (int tenths = static_cast<int>(std::floor(tail * 10)) + 1;; ++tenths) {
    SweepPlan q;
    std::string why;
    if (!sweep_plan(p.f1, p.f2, p.t, tenths / 10.0, p.rate, p.level, p.harmonics, q, why))
      return s + "; no --tail holds it with this sweep (a shorter --seconds leaves more room)";
    if (holds(q, latency)) return s + ": measure with --tail " + seconds_text(tenths / 10.0) + " or more";
  }
}

}  // namespace

std::vector<double> sweep_grid(double f1, double f2) {
  std::vector<double> g;
  for (int i = 0;; ++i) {
    double f = f1 * std::exp2(static_cast<double>(i) / kGridPerOctave);
    if (f > f2 * (1 + 1e-12)) break;
    g.push_back(f);
  }
  return g;
}

double tail_noise(const std::vector<float>& y, const SweepPlan& p) {
  double mean, var;
  tail_stats(y, p, mean, var);
  return std::sqrt(var);
}

std::optional<double> row_thd(const SweepRow& row) {
  double s = 0;
  bool any = false;
  for (const auto& h : row.hk)
    if (h) {
      s += std::norm(*h);
      any = true;
    }
  double a = std::abs(row.h1);
  if (!any || !(a > 0)) return std::nullopt;
  return 100.0 * std::sqrt(s) / a;
}

SweepResult sweep_analyse(const SweepPlan& p, const std::vector<float>& y, const std::vector<float>& ref) {
  SweepResult res;
  for (float v : y) res.peak_v = std::max(res.peak_v, static_cast<double>(std::fabs(v)));
  const DeconvBand band = band_of(p);

  // The first pass finds the latency; the second, with the tail's noise
  // taken after the answer, is the measurement. The divisor's own noise
  // counts too when it is a recorded channel (the stimulus has none).
  double mr, vr;
  tail_stats(ref, p, mr, vr);
  Deconvolved d = deconvolve(y.data(), ref.data(), p.nrec, band, noise_variance(y, p, 0) + vr);
  const int lat = find_latency(p, d.r);
  if (!holds(p, lat)) {
    res.fault = latency_fault(p, lat);
    return res;
  }
  res.latency = lat;
  res.kept = std::min(p.ntail, room_after(p, lat));
  if (lat > 0) {
    tail_stats(ref, p, mr, vr, lat);
    d = deconvolve(y.data(), ref.data(), p.nrec, band, noise_variance(y, p, lat) + vr);
  }

  // The noise of the tail, and the energy of the answer above it: the
  // matched filter's signal-to-noise ratio (README, tyxsweep).
  double mean, var;
  tail_stats(y, p, mean, var, lat);
  res.noise_rms = std::sqrt(var);
  double e = 0;
  const int a = tail_start(p, lat);
  for (int j = 0; j < a; ++j) e += (y[j] - mean) * (y[j] - mean);
  res.signal_energy = e - a * var;
  if (var > 0 && res.signal_energy > 0) res.snr_db = 10.0 * std::log10(res.signal_energy / var);
  res.r = std::move(d.r);

  // H1 from the whole quotient, the harmonics from the record without what
  // lies below the band; the windows around the latency.
  res.win = sweep_windows(p, lat, res.kept);
  if (p.gate > 0) {
    // The gate takes H1's window: from pre before the peak to gate after it,
    // inside the window H1 would have had. It has risen halfway to the peak,
    // so that what comes just before the peak (an onset, the spread of an
    // off-axis response) is kept whole.
    SweepWindow g;
    g.c = lat;
    g.origin = 0;
    const int pre = static_cast<int>(std::lround(p.pre * p.rate));
    g.rise = pre / 2;
    g.lo = lat - pre;
    g.hi = lat + static_cast<int>(std::lround(p.gate * p.rate));
    g.fall = std::max(1, (g.hi - lat) / 4);
    if (g.lo < res.win[0].lo) {
      res.fault = "--pre: " + ms(p.pre * p.rate, p.rate, false) + " reaches into the second harmonic's response (" +
                  ms(lat - res.win[0].lo, p.rate, false) + " at most)";
      return res;
    }
    if (g.hi > res.win[0].hi) {
      res.fault = "--gate: " + ms(p.gate * p.rate, p.rate, false) + " is more than the record keeps after the peak (" +
                  ms(res.win[0].hi - lat, p.rate, false) + "; a longer --tail keeps more)";
      return res;
    }
    res.win[0] = g;
    res.kept = g.hi - lat + 1;
  }
  std::vector<std::vector<double>> wr;
  for (std::size_t k = 0; k < res.win.size(); ++k) wr.push_back(window_samples(k == 0 ? res.r : d.above, res.win[k]));

  // The references: the sweep's own harmonics through the same steps, in
  // windows at their own advances.
  const std::vector<SweepWindow> rwin = sweep_windows(p);
  Refs refs(static_cast<std::size_t>(p.harmonics) + 2, std::vector<std::vector<double>>(p.harmonics + 2));
  if (p.harmonics >= 2) {
    const std::vector<std::vector<float>> xs = sweep_harmonic_signals(p, p.harmonics);
    const std::vector<float>& x = xs[0];
    for (int j = 2; j <= p.harmonics; ++j) {
      const std::vector<float>& sj = xs[j - 1];
      Deconvolved dj = deconvolve(sj.data(), x.data(), p.nrec, band, mean_square(sj) * kFloatRounding * kFloatRounding);
      for (int k = std::max(2, j - 1); k <= std::min(p.harmonics, j + 1); ++k)
        refs[j][k] = window_samples(dj.above, rwin[k - 1]);
    }
  }

  const SweepWindow& w1 = res.win[0];
  double most = -1;
  for (int j = w1.lo; j <= w1.hi; ++j) {
    double v = std::fabs(wr[0][j - w1.lo]);
    if (v > most) {
      most = v;
      res.ir_peak = j;
    }
  }
  // From the window's first sample, or from 0 with zeros up to it.
  const int first = std::min(w1.lo, 0);
  res.ir.assign(static_cast<std::size_t>(w1.lo - first), 0.0f);
  for (double v : wr[0]) res.ir.push_back(static_cast<float>(v));
  res.ir_zero = -first;

  // From the bottom up, the neighbours counted until their share is found
  // negligible.
  // The responses are asked for first: every one a row may read (with all
  // neighbours counted), then computed window by window.
  const std::vector<double> grid = sweep_grid(p.f1, p.f2);
  const bool thd = 1000.0 >= p.f1 && 2000.0 <= p.f2 && p.harmonics >= 2;
  Responses resp(p.rate);
  std::vector<double> fs = grid;
  if (thd) fs.push_back(1000.0);
  for (double f : fs) {
    resp.want(wr[0], res.win[0], f);
    for (int k = 2; k <= p.harmonics && k * f <= p.f2 * (1 + 1e-12); ++k) {
      const double fk = k * f;
      for (int j = std::max(2, k - 1); j <= std::min(p.harmonics, k + 1); ++j) {
        resp.want(wr[j - 1], res.win[j - 1], fk);
        for (int c = std::max(2, k - 1); c <= std::min(p.harmonics, k + 1); ++c)
          resp.want(refs[c][j], rwin[j - 1], fk);
      }
    }
  }
  resp.run();
  std::vector<bool> near(static_cast<std::size_t>(p.harmonics) + 1, true);
  for (double f : grid) res.rows.push_back(row_at(p, res.win, wr, rwin, refs, f, near, resp));
  if (thd) {
    std::vector<bool> all(near.size(), true);
    res.thd_1k = row_thd(row_at(p, res.win, wr, rwin, refs, 1000.0, all, resp));
  }
  return res;
}
