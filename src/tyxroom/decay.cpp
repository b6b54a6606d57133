// The decay analysis (see decay.h).
//
// Lundeby, Vigran, Bietz and Vorländer's procedure: the squared response
// averaged over 10 ms, a first noise from its last half (see first_noise), a first line from the
// peak to 10 dB above the noise and where it meets the noise; then, with
// intervals of a fifth of the time the decay takes to fall 10 dB, the noise
// over a tenth of the response from 10 dB of decay beyond that point, the late
// decay fitted from 25 to 5 dB above the noise (the noise taken out), a new
// meeting point, until it moves by less than an interval. The backward
// integral runs from there, less the noise under it, plus the energy the
// fitted decay would still hold beyond it.
#include "tyxroom/decay.h"

#include <algorithm>
#include <cmath>

namespace {

struct Line {
  double a = 0, b = 0, r = 0;
  bool ok = false;
};

Line fit(const std::vector<double>& t, const std::vector<double>& y) {
  Line l;
  const std::size_t n = t.size();
  if (n < 2) return l;
  double mt = 0, my = 0;
  for (std::size_t i = 0; i < n; ++i) mt += t[i], my += y[i];
  mt /= static_cast<double>(n);
  my /= static_cast<double>(n);
  double stt = 0, sty = 0, syy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double dt = t[i] - mt, dy = y[i] - my;
    stt += dt * dt, sty += dt * dy, syy += dy * dy;
  }
  if (!(stt > 0)) return l;
  l.b = sty / stt;
  l.a = my - l.b * mt;
  l.r = syy > 0 ? sty / std::sqrt(stt * syy) : -1.0;
  l.ok = true;
  return l;
}

double db(double p) { return 10.0 * std::log10(p); }

// Means of e over intervals of w samples less the noise: the centres' times
// and levels, intervals at or below the noise left out.
void levels(const std::vector<double>& e, double fs, std::size_t w, double noise, std::vector<double>& t,
            std::vector<double>& l) {
  t.clear();
  l.clear();
  for (std::size_t s = 0; s + w <= e.size(); s += w) {
    double m = 0;
    for (std::size_t i = s; i < s + w; ++i) m += e[i];
    m = m / static_cast<double>(w) - noise;
    if (m <= 0) continue;
    t.push_back((static_cast<double>(s) + 0.5 * static_cast<double>(w)) / fs);
    l.push_back(db(m));
  }
}

double mean_over(const std::vector<double>& e, std::size_t from, std::size_t count) {
  from = std::min(from, e.size() - 1);
  const std::size_t to = std::min(e.size(), from + std::max<std::size_t>(count, 1));
  double m = 0;
  for (std::size_t i = from; i < to; ++i) m += e[i];
  return m / static_cast<double>(to - from);
}

// The first guess of the noise: the loudest 50 ms of the last half. A
// measured response often fades out at its very end (a window's taper),
// where the mean of the last tenth would lie far below the noise; the
// loudest stretch of a flat noise lies only a fraction of a decibel above it.
double first_noise(const std::vector<double>& e, double fs) {
  const std::size_t n = e.size();
  const std::size_t w = std::clamp<std::size_t>(static_cast<std::size_t>(0.05 * fs), 1, std::max<std::size_t>(1, n / 20));
  double most = 0;
  for (std::size_t s = n / 2; s + w <= n; s += w) most = std::max(most, mean_over(e, s, w));
  return most;
}

}  // namespace

namespace {

// Where the decay meets the noise, by the iteration above.
struct Late {
  bool found = false;
  Line line;
  double noise = 0, cross = 0;
  int iterations = 0;
};

Late late_decay(const std::vector<double>& e, double fs) {
  Late late;
  const std::size_t n = e.size();
  const double end_s = static_cast<double>(n) / fs;
  const double floor = *std::max_element(e.begin(), e.end()) * 1e-30;
  const std::size_t tenth = std::max<std::size_t>(1, n / 10);

  // The first line: 10 ms means, from the peak to 10 dB above the noise.
  double noise = std::max(first_noise(e, fs), floor);
  std::size_t w = std::max<std::size_t>(1, static_cast<std::size_t>(std::lround(0.01 * fs)));
  w = std::min(w, std::max<std::size_t>(1, n / 20));
  std::vector<double> t, l;
  levels(e, fs, w, 0.0, t, l);
  if (l.size() < 2) return late;
  std::size_t top = static_cast<std::size_t>(std::max_element(l.begin(), l.end()) - l.begin());
  std::vector<double> ft, fl;
  for (std::size_t i = top; i < l.size(); ++i) {
    if (l[i] < db(noise) + 10.0) break;
    ft.push_back(t[i]);
    fl.push_back(l[i]);
  }
  Line line = fit(ft, fl);
  if (!line.ok || !(line.b < 0)) return late;
  double cross = std::clamp((db(noise) - line.a) / line.b, 0.0, end_s);

  for (int it = 1; it <= 10; ++it) {
    late.iterations = it;
    const double ten_db_s = 10.0 / -line.b;
    w = static_cast<std::size_t>(std::lround(ten_db_s / 5.0 * fs));
    w = std::clamp<std::size_t>(w, 1, std::max<std::size_t>(1, n / 20));
    // The noise from 10 dB of decay past the meeting point, over a tenth of
    // the response (or the last tenth, where that runs past the end).
    std::size_t from = std::min(static_cast<std::size_t>((cross + ten_db_s) * fs), n - tenth);
    noise = std::max(mean_over(e, from, tenth), floor);
    levels(e, fs, w, noise, t, l);
    const double hi_s = std::max((db(noise) + 25.0 - line.a) / line.b, 0.0);
    const double lo_s = (db(noise) + 5.0 - line.a) / line.b;
    ft.clear();
    fl.clear();
    for (std::size_t i = 0; i < t.size(); ++i)
      if (t[i] >= hi_s && t[i] <= lo_s) ft.push_back(t[i]), fl.push_back(l[i]);
    Line next = fit(ft, fl);
    if (!next.ok || !(next.b < 0)) break;
    line = next;
    double c = std::clamp((db(noise) - line.a) / line.b, 0.0, end_s);
    const bool settled = std::fabs(c - cross) < static_cast<double>(w) / fs;
    cross = c;
    if (settled) break;
  }
  late.found = true;
  late.line = line;
  late.noise = noise;
  late.cross = cross;
  return late;
}

// The backward integral: the noise taken out up to the meeting point, the
// fitted decay's energy beyond it, the fitted decay itself after it; and
// the centre time with the same tail.
void backward_integral(const std::vector<double>& e, Decay& d) {
  const std::size_t n = e.size();
  const double fs = d.fs;
  const std::size_t ic = std::min(n - 1, static_cast<std::size_t>(d.cross_s * fs));
  const double k = -d.line_b * std::log(10.0) / 10.0;  // power decay rate, 1/s
  const double q = std::exp(-k / fs);
  const double pc = std::pow(10.0, (d.line_a + d.line_b * static_cast<double>(ic) / fs) / 10.0);
  const double tail = pc * q / (1.0 - q);
  const double tc = static_cast<double>(ic) / fs;
  const double tail_t = pc * (tc * q / (1.0 - q) + q / ((1.0 - q) * (1.0 - q)) / fs);
  d.edc.assign(n, 0.0);
  double acc = tail, acc_t = tail_t;
  for (std::size_t i = n; i-- > 0;) {
    if (i > ic) {
      d.edc[i] = tail * std::pow(q, static_cast<double>(i - ic - 1));  // the fitted decay
      continue;
    }
    acc += e[i] - d.noise;
    acc_t += (e[i] - d.noise) * static_cast<double>(i) / fs;
    d.edc[i] = acc;
  }
  // Held falling and above 0: where the noise taken out leaves the integral
  // short of the next sample's.
  for (std::size_t i = ic + 1; i-- > 0;)
    if (i + 1 < n) d.edc[i] = std::max(d.edc[i], d.edc[i + 1]);
  d.ts_s = d.edc[0] > 0 ? acc_t / d.edc[0] : 0.0;
}

}  // namespace

Decay analyse_decay(const std::vector<double>& e, double fs) {
  Decay d;
  d.fs = fs;
  if (e.size() < 16 || !(*std::max_element(e.begin(), e.end()) > 0)) return d;
  Late late = late_decay(e, fs);
  if (!late.found) return d;
  d.noise = late.noise;
  d.cross_s = late.cross;
  d.line_a = late.line.a;
  d.line_b = late.line.b;
  d.range_db = late.line.a - db(late.noise);
  d.iterations = late.iterations;
  backward_integral(e, d);
  d.found = d.edc[0] > 0;
  return d;
}

double decay_level_db(const Decay& d, std::size_t i) {
  double v = d.edc[i] / d.edc[0];
  return v > 0 ? db(v) : -400.0;
}

DecayFit fit_decay(const Decay& d, double hi_db, double lo_db) {
  DecayFit f;
  if (!d.found) return f;
  const std::size_t n = d.edc.size();
  std::size_t i = 0;
  while (i < n && decay_level_db(d, i) > hi_db) ++i;
  std::size_t j = i;
  while (j < n && decay_level_db(d, j) > lo_db) ++j;
  if (j >= n || j <= i) return f;
  double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
  const double m = static_cast<double>(j - i + 1);
  for (std::size_t s = i; s <= j; ++s) {
    double x = static_cast<double>(s) / d.fs, y = decay_level_db(d, s);
    sx += x, sy += y;
  }
  const double mx = sx / m, my = sy / m;
  for (std::size_t s = i; s <= j; ++s) {
    double x = static_cast<double>(s) / d.fs - mx, y = decay_level_db(d, s) - my;
    sxx += x * x, sxy += x * y, syy += y * y;
  }
  if (!(sxx > 0) || !(sxy < 0)) return f;
  f.found = true;
  f.b = sxy / sxx;
  f.a = my - f.b * mx;
  f.t60 = -60.0 / f.b;
  f.r = syy > 0 ? sxy / std::sqrt(sxx * syy) : -1.0;
  f.t_hi = static_cast<double>(i) / d.fs;
  f.t_lo = static_cast<double>(j) / d.fs;
  return f;
}

namespace {
double energy_after(const Decay& d, double t) {
  std::size_t i = static_cast<std::size_t>(std::lround(t * d.fs));
  if (i < d.edc.size()) return d.edc[i];
  // Beyond the response: the fitted decay's energy from there on.
  const double k = -d.line_b * std::log(10.0) / 10.0;
  const double last = d.edc.back();
  return last * std::exp(-k * (t - static_cast<double>(d.edc.size() - 1) / d.fs));
}
}  // namespace

double decay_clarity_db(const Decay& d, double t) {
  double late = energy_after(d, t);
  return 10.0 * std::log10((d.edc[0] - late) / late);
}

double decay_definition(const Decay& d, double t) { return (d.edc[0] - energy_after(d, t)) / d.edc[0]; }
