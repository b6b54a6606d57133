// The loudspeaker parameters from an impedance curve: a start read off the
// curve, then Levenberg-Marquardt on the complex model for each form of the
// voice coil, the form chosen by its residual; the mechanical parameters
// from a second measurement.
//
// The weight of a bin. The file holds, per bin, the spectra A (generator)
// and B (across the load) of records whose noise is white and alike on both
// inputs, over a stimulus of flat spectrum: the noise of each stored bin has
// one variance s^2 on both channels. Z = R B/(A - B) then carries
//   var Z = R^2 (|A|^2 + |B|^2) s^2 / |A - B|^4
//         = |R + Z|^2 (|R + Z|^2 + |Z|^2) s^2 / (|A| R)^2,
// and least squares weighted by its inverse is the maximum-likelihood fit.
// Behind a large resistor the weight is nearly flat: the noise of Z is one
// size in every bin, so a weight of 1/|Z| (an error relative to |Z|) favours
// the bins where the noise made |Z| small and pulls Re down. The weight is
// taken from the model's Z, not the measured one, so it carries no noise of
// its own: a first pass weighted by the measured curve (whose noise reaches
// the weight only through |A - B|, a fraction |Z|/|R + Z| of Z's), then the
// fit again with the weight of the first pass's model. No weight per octave:
// the many bins at the top count as many measurements; the band of the fit
// (--band) is the user's choice of where the model must hold.
//
// The choice of the coil's form: each form's weighted residual C against its
// number p of free parameters, on the scale s^2 = C/(N - p) of the form
// that fits best (N the real and imaginary parts of the bins): the form of
// least C/s^2 + p ln N is taken (the Bayesian information criterion), so a
// form with more parameters wins only where the curve holds what they
// describe, and a lossless coil stays a plain Le.
#include "tyxconv/tsfit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace {

using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
// Parameters: 0 Re, 1 ln fs, 2 ln Qms, 3 ln Res, then the coil's:
// le: 4 Le; semi: 4 ln K, 5 n; l2r2: 4 Le, 5 ln L2, 6 ln R2. The ones
// fitted as logarithms stay positive, and a step of them is relative.
constexpr int kMaxNp = 7;
using Vec = std::array<double, kMaxNp>;
using Mat = std::array<Vec, kMaxNp>;
using Grad = std::array<cd, kMaxNp>;
constexpr double kNeMin = 0.05;  // the lossy coil's exponent stays within [kNeMin, 1]

int np_of(TsCoil coil) { return coil == TsCoil::le ? 5 : coil == TsCoil::semi ? 6 : 7; }

// The model and its derivatives by the parameters at f (by the logarithm
// for those fitted as logarithms).
cd ts_model(TsCoil coil, const Vec& p, double f, Grad* d) {
  const double re = p[0], fs = std::exp(p[1]), q = std::exp(p[2]), res = std::exp(p[3]);
  const double w = 2 * kPi * f, x = f / fs - fs / f;
  const cd j(0, 1);
  const cd den = 1.0 + j * q * x;
  const cd mot = res / den;
  if (d) {
    (*d)[0] = 1.0;
    (*d)[1] = mot * j * q * (f / fs + fs / f) / den;
    (*d)[2] = -mot * j * q * x / den;
    (*d)[3] = mot;
  }
  cd zc;
  switch (coil) {
    case TsCoil::le:
      zc = j * w * p[4];
      if (d) (*d)[4] = j * w;
      break;
    case TsCoil::semi: {
      const double n = p[5];
      zc = std::exp(p[4]) * std::pow(w, n) * std::polar(1.0, n * kPi / 2);
      if (d) {
        (*d)[4] = zc;
        (*d)[5] = zc * cd(std::log(w), kPi / 2);
      }
      break;
    }
    case TsCoil::l2r2: {
      const cd jl = j * w * std::exp(p[5]);
      const double r2 = std::exp(p[6]);
      const cd par = jl * r2 / (r2 + jl);
      zc = j * w * p[4] + par;
      if (d) {
        (*d)[4] = j * w;
        (*d)[5] = par * r2 / (r2 + jl);
        (*d)[6] = par * jl / (r2 + jl);
      }
      break;
    }
  }
  return re + zc + mot;
}

struct ts_point {
  double f;
  cd z;
  double ha;  // |A|: the generator's share of the bin's noise scale
  double wt;  // the inverse of the noise of the bin's Z (scale free)
};

// The weights of the bins with zhat(f) as the load's impedance (see the top).
template <class Zhat>
void ts_weigh(std::vector<ts_point>& pts, double r, Zhat zhat) {
  double sum = 0;
  for (ts_point& t : pts) {
    cd z = zhat(t);
    double a = std::abs(r + z), b = std::abs(z);
    t.wt = t.ha * r / (a * std::sqrt(a * a + b * b));
    if (!std::isfinite(t.wt) || !(t.wt > 0)) t.wt = 0;
    sum += t.wt * t.wt;
  }
  // Scaled to a mean square of 1, so a residual reads in ohms squared.
  double k = sum > 0 ? std::sqrt(static_cast<double>(pts.size()) / sum) : 1;
  for (ts_point& t : pts) t.wt *= k;
}

bool ts_finite(TsCoil coil, const Vec& p) {
  const int np = np_of(coil);
  for (int i = 0; i < np; ++i)
    if (!std::isfinite(p[i])) return false;
  if (p[1] > 700 || p[2] > 700 || p[3] > 700) return false;
  if (coil == TsCoil::semi && p[4] > 700) return false;
  if (coil == TsCoil::l2r2 && (std::fabs(p[5]) > 700 || std::fabs(p[6]) > 700)) return false;
  return true;
}

double ts_cost(TsCoil coil, const Vec& p, const std::vector<ts_point>& pts) {
  double s = 0;
  for (const ts_point& t : pts) s += std::norm((ts_model(coil, p, t.f, nullptr) - t.z) * t.wt);
  return s;
}

// Holds the parameters to where the coil's form means a coil: n within
// [kNeMin, 1] (beyond 1 its resistance would be negative), Le of the
// two-element form not below 0.
void ts_bound(TsCoil coil, Vec& p) {
  if (coil == TsCoil::semi) p[5] = std::clamp(p[5], kNeMin, 1.0);
  if (coil == TsCoil::l2r2) p[4] = std::max(p[4], 0.0);
}

// Solves a x = b (n unknowns) by elimination with partial pivoting; false when singular.
bool ts_solve(Mat a, Vec b, Vec& x, int n) {
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    if (!(std::fabs(a[piv][c]) > 0)) return false;
    std::swap(a[c], a[piv]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < n; ++r) {
      double m = a[r][c] / a[c][c];
      for (int k = c; k < n; ++k) a[r][k] -= m * a[c][k];
      b[r] -= m * b[c];
    }
  }
  for (int c = n - 1; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < n; ++k) s -= a[c][k] * x[k];
    x[c] = s / a[c][c];
  }
  return true;
}

struct ts_run {
  Vec p{};
  double cost = INFINITY;
  int it = 0;
};

// Levenberg-Marquardt from p for at most max_it steps; Re held when not re_free.
ts_run ts_lm(TsCoil coil, Vec p, const std::vector<ts_point>& pts, bool re_free, int max_it) {
  const int np = np_of(coil);
  ts_bound(coil, p);
  ts_run out;
  if (!ts_finite(coil, p)) return out;
  double cost = ts_cost(coil, p, pts);
  double lambda = 1e-3;
  int it = 0;
  for (; it < max_it && cost > 0 && std::isfinite(cost); ++it) {
    Mat a{};
    Vec g{};
    Grad d;
    for (const ts_point& t : pts) {
      cd e = (ts_model(coil, p, t.f, &d) - t.z) * t.wt;
      for (int i = 0; i < np; ++i) {
        cd di = std::conj(d[i] * t.wt);
        g[i] += (di * e).real();
        for (int k = i; k < np; ++k) a[i][k] += (di * d[k] * t.wt).real();
      }
    }
    for (int i = 0; i < np; ++i)
      for (int k = 0; k < i; ++k) a[i][k] = a[k][i];
    if (!re_free) {
      for (int k = 0; k < np; ++k) a[0][k] = a[k][0] = 0;
      a[0][0] = 1;
      g[0] = 0;
    }
    bool better = false;
    while (lambda < 1e12) {
      Mat b = a;
      for (int i = 0; i < np; ++i) b[i][i] += lambda * (a[i][i] > 0 ? a[i][i] : 1e-30);
      Vec step{}, minus_g{};
      for (int i = 0; i < np; ++i) minus_g[i] = -g[i];
      Vec q = p;
      if (ts_solve(b, minus_g, step, np)) {
        for (int i = 0; i < np; ++i) q[i] += step[i];
        ts_bound(coil, q);
        double cq = ts_finite(coil, q) ? ts_cost(coil, q, pts) : INFINITY;
        if (cq < cost) {
          double gain = cost - cq;
          p = q;
          better = gain > 1e-13 * cost;
          cost = cq;
          lambda = std::max(lambda / 10, 1e-12);
          break;
        }
      }
      lambda *= 10;
    }
    if (!better) break;
  }
  out.p = p;
  out.cost = cost;
  out.it = it;
  return out;
}

// The best of several starts: each a short run, the best one carried on.
ts_run ts_best(TsCoil coil, const std::vector<Vec>& starts, const std::vector<ts_point>& pts, bool re_free) {
  ts_run best;
  for (const Vec& s : starts) {
    ts_run r = ts_lm(coil, s, pts, re_free, starts.size() > 1 ? 60 : 500);
    if (r.cost < best.cost) best = r;
  }
  if (starts.size() > 1 && std::isfinite(best.cost)) {
    ts_run r = ts_lm(coil, best.p, pts, re_free, 500);
    r.it += best.it;
    if (r.cost <= best.cost) best = r;
  }
  return best;
}

// Linear interpolation of the frequency where v crosses level between two bins.
double ts_cross(double f0, double v0, double f1, double v1, double level) {
  return v0 == v1 ? f0 : f0 + (level - v0) / (v1 - v0) * (f1 - f0);
}

double ts_rms(TsCoil coil, const Vec& p, const std::vector<ts_point>& pts) {
  double e2 = 0;
  for (const ts_point& x : pts) e2 += std::norm(ts_model(coil, p, x.f, nullptr) - x.z) / std::norm(x.z);
  return std::sqrt(e2 / static_cast<double>(pts.size()));
}

// The form the residuals choose (see the top); the simplest of equals.
int ts_choose(const std::array<ts_run, kTsCoils>& runs, std::size_t bins, bool re_free) {
  const double n = 2.0 * static_cast<double>(bins);
  int best = 0;
  for (int c = 1; c < kTsCoils; ++c)
    if (runs[c].cost < runs[best].cost) best = c;
  const int free0 = re_free ? 0 : 1;
  const double s2 = runs[best].cost / (n - (np_of(static_cast<TsCoil>(best)) - free0));
  if (!(s2 > 0) || !std::isfinite(s2)) return 0;
  int pick = 0;
  double score = INFINITY;
  for (int c = 0; c < kTsCoils; ++c) {
    double v = runs[c].cost / s2 + (np_of(static_cast<TsCoil>(c)) - free0) * std::log(n);
    if (v < score) score = v, pick = c;
  }
  return pick;
}

}  // namespace

std::optional<TsFit> conv_ts(const Conversion& c, double r, std::string& why, const TsOptions& o) {
  std::vector<ConvZ> all = conv_impedance(c, r);
  std::vector<ConvZ> zs;
  for (const ConvZ& z : all)
    if (z.f >= o.f_lo && (o.f_hi <= 0 || z.f <= o.f_hi)) zs.push_back(z);
  if (zs.size() < 8) {
    why = "too few bins with a value to fit (" + std::to_string(zs.size()) + ")";
    if (all.size() >= 8) why += " in the band of --band";
    return std::nullopt;
  }
  const bool re_free = !(o.re > 0);
  const std::size_t m = zs.size();
  std::vector<ts_point> pts;
  for (const ConvZ& z : zs) {
    const float* a = &c.ch[0].h[2 * static_cast<std::size_t>(z.k)];
    pts.push_back({z.f, z.z, std::hypot(static_cast<double>(a[0]), static_cast<double>(a[1])), 1.0});
  }

  // Re: the floor of the real part (the motional part adds nothing real far
  // from fs, a lossless inductance nothing real anywhere), or as measured.
  double re0 = 1e300;
  for (const ConvZ& z : zs) re0 = std::min(re0, z.z.real());
  if (!(re0 > 0))
    for (const ConvZ& z : zs) re0 = std::min(re0 > 0 ? re0 : 1e300, std::abs(z.z));
  if (!re_free) re0 = o.re;

  // fs: where the reactance turns from positive to negative; of several such
  // turns (noise at the low end), the one with the largest real part.
  std::size_t at = 0;
  double fs0 = 0, zpk = -1e300;
  for (std::size_t i = 1; i < m; ++i) {
    double x0 = zs[i - 1].z.imag(), x1 = zs[i].z.imag();
    if (!(x0 > 0 && x1 <= 0)) continue;
    double f = ts_cross(zs[i - 1].f, x0, zs[i].f, x1, 0.0);
    double pk = ts_cross(zs[i - 1].z.real(), x0, zs[i].z.real(), x1, 0.0);
    if (pk > zpk) zpk = pk, fs0 = f, at = i;
  }
  const double res0 = zpk - re0;
  if (at == 0 || !(res0 > 0) || !std::isfinite(res0)) {
    why = "no resonance in the impedance (no peak of its real part where the reactance turns negative)";
    if (zs.size() < all.size()) why += " within the band of --band";
    return std::nullopt;
  }

  // Qms: the bandwidth between the -3 dB points of the motional part Z - Re.
  const double half = res0 / std::sqrt(2.0);
  auto mot = [&](std::size_t i) { return std::abs(zs[i].z - re0); };
  double f1 = 0, f2 = 0;
  for (std::size_t i = at - 1; i > 0; --i)
    if (mot(i - 1) < half && mot(i) >= half) {
      f1 = ts_cross(zs[i - 1].f, mot(i - 1), zs[i].f, mot(i), half);
      break;
    }
  for (std::size_t i = at; i + 1 < m; ++i)
    if (mot(i) >= half && mot(i + 1) < half) {
      f2 = ts_cross(zs[i].f, mot(i), zs[i + 1].f, mot(i + 1), half);
      break;
    }
  double bw = f1 > 0 && f2 > 0 ? f2 - f1 : f2 > 0 ? 2 * (f2 - fs0) : f1 > 0 ? 2 * (fs0 - f1) : fs0;
  double q0 = std::clamp(bw > 0 ? fs0 / bw : 1.0, 0.1, 100.0);

  // Le: the reactance at the top bin less the motional part's there.
  const ConvZ& top = zs.back();
  const double wt = 2 * kPi * top.f;
  double xt = q0 * (top.f / fs0 - fs0 / top.f);
  double xcoil = top.z.imag() + res0 * q0 * xt / (1 + q0 * q0 * xt * xt);
  double le0 = std::max(0.0, xcoil / wt);

  // Pass one weighted by the measured curve, pass two by the model of pass one.
  ts_weigh(pts, r, [](const ts_point& t) { return t.z; });
  std::array<ts_run, kTsCoils> runs;
  runs[0] = ts_best(TsCoil::le, {{re0, std::log(fs0), std::log(q0), std::log(res0), le0}}, pts, re_free);
  {
    // The lossy coil from the plain one's resonance, its K matching the
    // coil's reactance at the top bin for a few n (n = 1: the plain fit).
    const Vec& pl = runs[0].p;
    const double lt = std::max(pl[4], le0 > 0 ? le0 : 1e-6);
    std::vector<Vec> semi, l2r2;
    for (double n : {0.5, 0.7, 0.9}) {
      double k = std::max(xcoil, wt * 1e-7) / (std::pow(wt, n) * std::sin(n * kPi / 2));
      semi.push_back({re0, pl[1], pl[2], pl[3], std::log(k), n});
    }
    semi.push_back({pl[0], pl[1], pl[2], pl[3], std::log(std::max(pl[4], 1e-9)), 1.0});
    // Le + L2 || R2: the plain fit's inductance shared out, R2 a few sizes
    // about Re; and nearly the plain fit (a small L2).
    for (double k2 : {0.5, 2.0, 8.0})
      l2r2.push_back({re0, pl[1], pl[2], pl[3], 0.3 * lt, std::log(0.7 * lt), std::log(k2 * re0)});
    l2r2.push_back({pl[0], pl[1], pl[2], pl[3], std::max(pl[4], 0.0), std::log(0.01 * lt), std::log(re0)});
    runs[1] = ts_best(TsCoil::semi, semi, pts, re_free);
    runs[2] = ts_best(TsCoil::l2r2, l2r2, pts, re_free);
  }
  int pick = ts_choose(runs, m, re_free);
  if (std::isfinite(runs[pick].cost)) {
    const TsCoil pc = static_cast<TsCoil>(pick);
    const Vec pp = runs[pick].p;
    ts_weigh(pts, r, [&](const ts_point& t) { return ts_model(pc, pp, t.f, nullptr); });
    for (int k = 0; k < kTsCoils; ++k)
      if (std::isfinite(runs[k].cost)) {
        int it = runs[k].it;
        runs[k] = ts_lm(static_cast<TsCoil>(k), runs[k].p, pts, re_free, 500);
        runs[k].it += it;
      }
    pick = ts_choose(runs, m, re_free);
  }

  const Vec& p = runs[pick].p;
  TsFit t;
  t.coil = static_cast<TsCoil>(pick);
  t.re = p[0];
  t.re_given = !re_free;
  t.fs = std::exp(p[1]);
  t.qms = std::exp(p[2]);
  t.res = std::exp(p[3]);
  switch (t.coil) {
    case TsCoil::le: t.le = p[4]; break;
    case TsCoil::semi: t.ke = std::exp(p[4]), t.ne = p[5]; break;
    case TsCoil::l2r2: t.le = p[4], t.l2 = std::exp(p[5]), t.r2 = std::exp(p[6]); break;
  }
  t.qes = t.qms * t.re / t.res;
  t.qts = t.qms * t.qes / (t.qms + t.qes);
  t.bins = static_cast<int>(m);
  t.f_lo = zs.front().f;
  t.f_hi = zs.back().f;
  t.iterations = runs[pick].it;
  for (int k = 0; k < kTsCoils; ++k)
    t.rms_of[k] = std::isfinite(runs[k].cost) ? ts_rms(static_cast<TsCoil>(k), runs[k].p, pts) : INFINITY;
  t.rms_err = t.rms_of[pick];
  if (!std::isfinite(runs[pick].cost) || !ts_finite(t.coil, p) || !(t.re > 0) || !(t.fs > t.f_lo && t.fs < t.f_hi) ||
      !std::isfinite(t.rms_err) || !std::isfinite(t.qts) || !std::isfinite(t.ke) || !std::isfinite(t.l2) ||
      !std::isfinite(t.r2)) {
    why = "the fit found no resonance within the measured band";
    return std::nullopt;
  }
  return t;
}

bool conv_ts_mech(const TsFit& free, TsMech& m, std::string& why) {
  const TsFit& s = m.second;
  auto num = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f", v);
    return std::string(b);
  };
  const double w = 2 * kPi * free.fs, rc2 = kTsRho * kTsC * kTsC;
  if (m.method == TsSecond::added_mass) {
    // fs'^2 = fs^2 Mms/(Mms + M): the mass lowers the resonance.
    const double ratio = free.fs / s.fs;
    if (!(ratio * ratio - 1 > 1e-6)) {
      why = "the added mass did not lower the resonance (fs " + num(free.fs) + " Hz, with the mass " + num(s.fs) +
            " Hz)";
      return false;
    }
    m.mms = m.amount * 1e-3 / (ratio * ratio - 1);
    m.cms = 1 / (w * w * m.mms);
    m.vas = rc2 * m.sd * m.sd * m.cms;
  } else {
    // In the box the air's stiffness adds to the suspension's: fc = fs sqrt(1 + Vas/Vb),
    // Qec = Qes sqrt(1 + Vas/Vb).
    const double a = (s.fs * s.qes) / (free.fs * free.qes) - 1;
    if (!(s.fs > free.fs) || !(a > 1e-6)) {
      why = "the box did not raise the resonance (fs " + num(free.fs) + " Hz, in the box " + num(s.fs) +
            " Hz, fc Qec/(fs Qes) " + num(a + 1) + ")";
      return false;
    }
    m.vas = m.amount * 1e-3 * a;
    m.cms = m.vas / (rc2 * m.sd * m.sd);
    m.mms = 1 / (w * w * m.cms);
  }
  m.bl = std::sqrt(w * m.mms * free.re / free.qes);
  m.rms = w * m.mms / free.qms;
  if (!std::isfinite(m.mms) || !std::isfinite(m.cms) || !std::isfinite(m.vas) || !std::isfinite(m.bl) ||
      !std::isfinite(m.rms) || !(m.mms > 0) || !(m.bl > 0)) {
    why = "the mechanical parameters are beyond what a number holds";
    return false;
  }
  return true;
}

namespace {

std::string ts_fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// A JSON string of any bytes: the escapes JSON wants, each byte that is not
// part of well-formed UTF-8 as U+FFFD.
std::string ts_json_string(const std::string& s) {
  std::string o = "\"";
  for (std::size_t i = 0; i < s.size();) {
    unsigned char ch = static_cast<unsigned char>(s[i]);
    if (ch == '"' || ch == '\\') {
      o += '\\';
      o += static_cast<char>(ch);
      ++i;
    } else if (ch < 0x20 || ch == 0x7f) {
      o += ts_fmt("\\u%04x", ch);
      ++i;
    } else if (ch < 0x80) {
      o += static_cast<char>(ch);
      ++i;
    } else {
      int len = ch >= 0xc2 && ch <= 0xdf ? 2 : ch >= 0xe0 && ch <= 0xef ? 3 : ch >= 0xf0 && ch <= 0xf4 ? 4 : 0;
      bool ok = len > 0 && i + len <= s.size();
      for (int k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xc0) == 0x80;
      if (ok && len >= 3) {
        unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
        // No overlong forms, no surrogates, nothing above U+10FFFF.
        ok = !(ch == 0xe0 && c1 < 0xa0) && !(ch == 0xed && c1 >= 0xa0) && !(ch == 0xf0 && c1 < 0x90) &&
             !(ch == 0xf4 && c1 >= 0x90);
      }
      if (ok) {
        o.append(s, i, static_cast<std::size_t>(len));
        i += static_cast<std::size_t>(len);
      } else {
        o += "\xef\xbf\xbd";
        ++i;
      }
    }
  }
  return o + "\"";
}



const char* ts_coil_key(TsCoil c) { return c == TsCoil::le ? "le" : c == TsCoil::semi ? "semi" : "l2r2"; }

// A form whose fit failed (no finite residual) has no error to show.
std::string ts_pct(double v) { return std::isfinite(v) ? ts_fmt("%.2g", 100 * v) + " %" : std::string("none"); }

std::string ts_line(const char* name, const char* f, double v, const char* unit) {
  std::string s = name;
  s.resize(4, ' ');
  return s + ts_fmt(f, v) + (unit[0] ? " " : "") + unit + "\n";
}

}  // namespace

std::string conv_ts_text(const Conversion& c, double r, const TsFit& t, const TsMech* m) {
  std::string s = "loudspeaker parameters of " + c.source + " (series resistor " + ts_fmt("%g", r) + " ohms)\n";
  s += ts_line("Re", "%12.4f", t.re, t.re_given ? "ohms (given, held)" : "ohms");
  if (t.coil == TsCoil::semi) {
    s += ts_line("K", "%12.6g", t.ke, "ohms s^n");
    s += ts_line("n", "%12.4f", t.ne, "");
  } else {
    s += ts_line("Le", "%12.4f", t.le * 1e3, "mH");
    if (t.coil == TsCoil::l2r2) {
      s += ts_line("L2", "%12.4f", t.l2 * 1e3, "mH");
      s += ts_line("R2", "%12.4f", t.r2, "ohms");
    }
  }
  s += ts_line("fs", "%12.4f", t.fs, "Hz");
  s += ts_line("Qms", "%12.4f", t.qms, "");
  s += ts_line("Qes", "%12.4f", t.qes, "");
  s += ts_line("Qts", "%12.4f", t.qts, "");
  s += ts_line("Res", "%12.4f", t.res, "ohms");
  if (m) {
    const bool mass = m->method == TsSecond::added_mass;
    s += ts_line(mass ? "fs'" : "fc", "%12.4f", m->second.fs, "Hz");
    s += ts_line(mass ? "Qes'" : "Qec", "%12.4f", m->second.qes, "");
    s += ts_line("Mms", "%12.4f", m->mms * 1e3, "g");
    s += ts_line("Cms", "%12.4f", m->cms * 1e3, "mm/N");
    s += ts_line("Rms", "%12.4f", m->rms, "kg/s");
    s += ts_line("Bl", "%12.4f", m->bl, "T m");
    s += ts_line("Vas", "%12.4f", m->vas * 1e3, "litres");
    s += ts_line("Sd", "%12.4f", m->sd * 1e4, "cm2");
  }
  s += "fitted to " + std::to_string(t.bins) + " bins from " + ts_fmt("%.1f", t.f_lo) + " to " +
       ts_fmt("%.1f", t.f_hi) + " Hz; rms error " + ts_fmt("%.2g", 100 * t.rms_err) + " % of |Z|\n";
  static const char* const kForm[kTsCoils] = {"a plain inductance Le", "a lossy inductance K (jw)^n",
                                              "Le and L2 parallel R2"};
  s += std::string("voice coil: ") + kForm[static_cast<int>(t.coil)] + " (rms error with Le " + ts_pct(t.rms_of[0]) +
       ", K (jw)^n " + ts_pct(t.rms_of[1]) + ", Le + L2||R2 " + ts_pct(t.rms_of[2]) + ")\n";
  if (m) {
    const TsFit& q = m->second;
    s += (m->method == TsSecond::added_mass ? "with " + ts_fmt("%g", m->amount) + " g added: "
                                            : "in a closed box of " + ts_fmt("%g", m->amount) + " litres: ") +
         "fitted to " + std::to_string(q.bins) + " bins; rms error " + ts_fmt("%.2g", 100 * q.rms_err) +
         " % of |Z|\n";
  }
  return s;
}

std::string conv_ts_json(const Conversion& c, double r, const TsFit& t, const TsMech* m) {
  auto num = [](double v) { return std::isfinite(v) ? ts_fmt("%.9g", v) : std::string("null"); };
  auto opt = [&](bool has, double v) { return has ? num(v) : std::string("null"); };
  const bool semi = t.coil == TsCoil::semi, l2r2 = t.coil == TsCoil::l2r2;
  std::string s = "{\"file\": " + ts_json_string(c.source);
  s += ", \"series_resistor_ohm\": " + num(r);
  s += ", \"re_ohm\": " + num(t.re);
  s += ", \"le_mh\": " + opt(!semi, t.le * 1e3);
  s += ", \"fs_hz\": " + num(t.fs);
  s += ", \"qms\": " + num(t.qms);
  s += ", \"qes\": " + num(t.qes);
  s += ", \"qts\": " + num(t.qts);
  s += ", \"res_ohm\": " + num(t.res);
  s += ", \"bins\": " + std::to_string(t.bins);
  s += ", \"f_lo_hz\": " + num(t.f_lo);
  s += ", \"f_hi_hz\": " + num(t.f_hi);
  s += ", \"rms_error\": " + num(t.rms_err);
  s += ", \"re_given\": " + std::string(t.re_given ? "true" : "false");
  s += std::string(", \"coil\": \"") + ts_coil_key(t.coil) + "\"";
  s += ", \"k_ohm_sn\": " + opt(semi, t.ke);
  s += ", \"n\": " + opt(semi, t.ne);
  s += ", \"l2_mh\": " + opt(l2r2, t.l2 * 1e3);
  s += ", \"r2_ohm\": " + opt(l2r2, t.r2);
  s += ", \"rms_error_le\": " + num(t.rms_of[0]);
  s += ", \"rms_error_semi\": " + num(t.rms_of[1]);
  s += ", \"rms_error_l2r2\": " + num(t.rms_of[2]);
  const bool mass = m && m->method == TsSecond::added_mass, box = m && m->method == TsSecond::box;
  s += ", \"method\": " + std::string(mass ? "\"added_mass\"" : box ? "\"box\"" : "null");
  s += ", \"added_mass_g\": " + opt(mass, m ? m->amount : 0);
  s += ", \"box_litres\": " + opt(box, m ? m->amount : 0);
  s += ", \"fs2_hz\": " + opt(m, m ? m->second.fs : 0);
  s += ", \"qes2\": " + opt(m, m ? m->second.qes : 0);
  s += ", \"rms_error2\": " + opt(m, m ? m->second.rms_err : 0);
  s += ", \"sd_cm2\": " + opt(m, m ? m->sd * 1e4 : 0);
  s += ", \"mms_g\": " + opt(m, m ? m->mms * 1e3 : 0);
  s += ", \"cms_mm_per_n\": " + opt(m, m ? m->cms * 1e3 : 0);
  s += ", \"rms_kg_per_s\": " + opt(m, m ? m->rms : 0);
  s += ", \"bl_tm\": " + opt(m, m ? m->bl : 0);
  s += ", \"vas_litres\": " + opt(m, m ? m->vas * 1e3 : 0);
  return s + "}\n";
}

std::string conv_ts_warnings(const TsFit& t, const TsMech* m) {
  std::string s;
  auto warn = [&](const TsFit& f, const std::string& which) {
    if (f.rms_err > kTsWarnRms)
      s += "warning: the fit" + which + " is off the curve by " + ts_fmt("%.2g", 100 * f.rms_err) +
           " % rms of |Z|, above " + ts_fmt("%g", 100 * kTsWarnRms) +
           " %: its parameters are doubtful (noise, or a part of the band the model does not describe: see --band)\n";
  };
  warn(t, "");
  if (m) warn(m->second, m->method == TsSecond::added_mass ? " with the added mass" : " in the box");
  return s;
}
