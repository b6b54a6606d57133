// A take of the sweep processed (see analysis.h).
#include "tyxsweep/analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/deconv.h"

namespace {

constexpr double kCutOfBand = 0.381;  // the cut below the band at least this times f1 wide (1e-6 at 2 f1)

// The rounding of a float sample: the least noise a record can have.
constexpr double kFloatRounding = 0x1.0p-24;

double mean_square(const std::vector<float>& y) {
  double s = 0;
  for (float v : y) s += static_cast<double>(v) * v;
  return y.empty() ? 0.0 : s / static_cast<double>(y.size());
}

int tail_start(const SweepPlan& p) { return p.nsweep + (p.nrec - p.nsweep) / 2; }

// The tail's mean and variance.
void tail_stats(const std::vector<float>& y, const SweepPlan& p, double& mean, double& var) {
  const int a = tail_start(p), n = p.nrec - a;
  double s = 0;
  for (int j = a; j < p.nrec; ++j) s += y[j];
  mean = s / n;
  double q = 0;
  for (int j = a; j < p.nrec; ++j) q += (y[j] - mean) * (y[j] - mean);
  var = q / n;
}

// What in a record is no answer to the sweep: the tail's noise, at least the
// rounding of its samples.
double noise_variance(const std::vector<float>& y, const SweepPlan& p) {
  double mean, var;
  tail_stats(y, p, mean, var);
  return std::max(var, mean_square(y) * kFloatRounding * kFloatRounding);
}

SweepRow row_at(const SweepPlan& p, const std::vector<SweepWindow>& win, const std::vector<std::vector<double>>& wr,
                double f) {
  SweepRow row;
  row.f = f;
  row.h1 = window_response(wr[0], win[0], p.rate, f);
  for (int k = 2; k <= p.harmonics; ++k) {
    if (k * f <= p.f2 * (1 + 1e-12)) row.hk.emplace_back(window_response(wr[k - 1], win[k - 1], p.rate, k * f));
    else row.hk.emplace_back(std::nullopt);
  }
  return row;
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

  // The noise of the tail, and the energy of the answer above it: the
  // matched filter's signal-to-noise ratio (README, tyxsweep).
  double mean, var;
  tail_stats(y, p, mean, var);
  res.noise_rms = std::sqrt(var);
  double e = 0;
  const int a = tail_start(p);
  for (int j = 0; j < a; ++j) e += (y[j] - mean) * (y[j] - mean);
  res.signal_energy = e - a * var;
  if (var > 0 && res.signal_energy > 0) res.snr_db = 10.0 * std::log10(res.signal_energy / var);

  // The divisor's own noise counts too when it is a recorded channel (the
  // stimulus has none).
  double mr, vr;
  tail_stats(ref, p, mr, vr);
  double nv = noise_variance(y, p) + vr;
  // The cut below the band: its kernel (a Gaussian of 1/(2 pi cut) s) within
  // a sixth of the way to H2's window, L ln 2 / 2: cut >= 6/(pi L ln 2).
  DeconvBand band{p.rate, p.f1, p.f2, std::max(kCutOfBand * p.f1, 6.0 / (std::numbers::pi * p.l * std::log(2.0)))};
  Deconvolved d = deconvolve(y.data(), ref.data(), p.nrec, band, nv);
  res.r = std::move(d.r);

  // H1 from the whole quotient, the harmonics from the record without what
  // lies below the band.
  res.win = sweep_windows(p);
  std::vector<std::vector<double>> wr;
  for (std::size_t k = 0; k < res.win.size(); ++k) wr.push_back(window_samples(k == 0 ? res.r : d.above, res.win[k]));

  const SweepWindow& w1 = res.win[0];
  double most = -1;
  for (int j = w1.lo; j <= w1.hi; ++j) {
    double v = std::fabs(wr[0][j - w1.lo]);
    if (v > most) {
      most = v;
      res.ir_peak = j;
    }
  }
  res.ir.assign(wr[0].begin() + (0 - w1.lo), wr[0].end());

  for (double f : sweep_grid(p.f1, p.f2)) res.rows.push_back(row_at(p, res.win, wr, f));
  if (1000.0 >= p.f1 && 2000.0 <= p.f2) res.thd_1k = row_thd(row_at(p, res.win, wr, 1000.0));
  return res;
}
