// The loudspeaker parameters from an impedance curve: a start read off the
// curve, then Levenberg-Marquardt on the complex model.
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
constexpr int kNp = 5;  // Re, Le, ln fs, ln Qms, ln Res
using Vec = std::array<double, kNp>;
using Mat = std::array<Vec, kNp>;

// The model and its derivatives by the five parameters at f. fs, Qms and Res
// are fitted as logarithms: they stay positive, and a step is relative.
cd ts_model(const Vec& p, double f, std::array<cd, kNp>* d) {
  const double re = p[0], le = p[1], fs = std::exp(p[2]), q = std::exp(p[3]), res = std::exp(p[4]);
  const double w = 2 * kPi * f, x = f / fs - fs / f;
  const cd j(0, 1);
  const cd den = 1.0 + j * q * x;
  const cd mot = res / den;
  if (d) {
    (*d)[0] = 1.0;
    (*d)[1] = j * w;
    (*d)[2] = mot * j * q * (f / fs + fs / f) / den;  // fs dZ/dfs
    (*d)[3] = -mot * j * q * x / den;                 // Qms dZ/dQms
    (*d)[4] = mot;                                    // Res dZ/dRes
  }
  return re + j * w * le + mot;
}

struct ts_point {
  double f;
  cd z;
  double wt;  // weight of the bin's error: each octave alike, relative to |Z|
};

double ts_cost(const Vec& p, const std::vector<ts_point>& pts) {
  double s = 0;
  for (const ts_point& t : pts) s += std::norm((ts_model(p, t.f, nullptr) - t.z) * t.wt);
  return s;
}

// Solves a x = b by elimination with partial pivoting; false when singular.
bool ts_solve(Mat a, Vec b, Vec& x) {
  for (int c = 0; c < kNp; ++c) {
    int piv = c;
    for (int r = c + 1; r < kNp; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    if (!(std::fabs(a[piv][c]) > 0)) return false;
    std::swap(a[c], a[piv]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < kNp; ++r) {
      double m = a[r][c] / a[c][c];
      for (int k = c; k < kNp; ++k) a[r][k] -= m * a[c][k];
      b[r] -= m * b[c];
    }
  }
  for (int c = kNp - 1; c >= 0; --c) {
    double s = b[c];
    for (int k = c + 1; k < kNp; ++k) s -= a[c][k] * x[k];
    x[c] = s / a[c][c];
  }
  return true;
}

// Linear interpolation of the frequency where v crosses level between two bins.
double ts_cross(double f0, double v0, double f1, double v1, double level) {
  return v0 == v1 ? f0 : f0 + (level - v0) / (v1 - v0) * (f1 - f0);
}

bool ts_finite(const Vec& p) {
  return std::all_of(p.begin(), p.end(), [](double v) { return std::isfinite(v); }) && p[2] < 700 && p[3] < 700 &&
         p[4] < 700;
}

}  // namespace

std::optional<TsFit> conv_ts(const Conversion& c, double r, std::string& why) {
  std::vector<ConvZ> zs = conv_impedance(c, r);
  if (zs.size() < 8) {
    why = "too few bins with a value to fit (" + std::to_string(zs.size()) + ")";
    return std::nullopt;
  }
  const std::size_t m = zs.size();
  std::vector<ts_point> pts;
  for (const ConvZ& z : zs) pts.push_back({z.f, z.z, 1.0 / (std::abs(z.z) * std::sqrt(z.f))});

  // Re: the floor of the real part (the motional part adds nothing real far
  // from fs, the inductance nothing real anywhere).
  double re0 = 1e300;
  for (const ConvZ& z : zs) re0 = std::min(re0, z.z.real());
  if (!(re0 > 0))
    for (const ConvZ& z : zs) re0 = std::min(re0 > 0 ? re0 : 1e300, std::abs(z.z));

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
  double xt = q0 * (top.f / fs0 - fs0 / top.f);
  double le0 = std::max(0.0, (top.z.imag() + res0 * q0 * xt / (1 + q0 * q0 * xt * xt)) / (2 * kPi * top.f));

  Vec p = {re0, le0, std::log(fs0), std::log(q0), std::log(res0)};
  double cost = ts_cost(p, pts);
  double lambda = 1e-3;
  int it = 0;
  for (; it < 500 && cost > 0; ++it) {
    Mat a{};
    Vec g{};
    std::array<cd, kNp> d;
    for (const ts_point& t : pts) {
      cd e = (ts_model(p, t.f, &d) - t.z) * t.wt;
      for (int i = 0; i < kNp; ++i) {
        cd di = std::conj(d[i] * t.wt);
        g[i] += (di * e).real();
        for (int k = 0; k < kNp; ++k) a[i][k] += (di * d[k] * t.wt).real();
      }
    }
    bool better = false;
    while (lambda < 1e12) {
      Mat b = a;
      for (int i = 0; i < kNp; ++i) b[i][i] += lambda * (a[i][i] > 0 ? a[i][i] : 1e-30);
      Vec step{}, minus_g;
      for (int i = 0; i < kNp; ++i) minus_g[i] = -g[i];
      Vec q = p;
      if (ts_solve(b, minus_g, step)) {
        for (int i = 0; i < kNp; ++i) q[i] += step[i];
        double cq = ts_finite(q) ? ts_cost(q, pts) : INFINITY;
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

  TsFit t;
  t.re = p[0];
  t.le = p[1];
  t.fs = std::exp(p[2]);
  t.qms = std::exp(p[3]);
  t.res = std::exp(p[4]);
  t.qes = t.qms * t.re / t.res;
  t.qts = t.qms * t.qes / (t.qms + t.qes);
  t.bins = static_cast<int>(m);
  t.f_lo = zs.front().f;
  t.f_hi = zs.back().f;
  t.iterations = it;
  double e2 = 0;
  for (const ts_point& x : pts) e2 += std::norm(ts_model(p, x.f, nullptr) - x.z) / std::norm(x.z);
  t.rms_err = std::sqrt(e2 / static_cast<double>(m));
  if (!ts_finite(p) || !(t.re > 0) || !(t.fs > t.f_lo && t.fs < t.f_hi) || !std::isfinite(t.rms_err) ||
      !std::isfinite(t.qts)) {
    why = "the fit found no resonance within the measured band";
    return std::nullopt;
  }
  return t;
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

}  // namespace

std::string conv_ts_text(const Conversion& c, double r, const TsFit& t) {
  std::string s = "loudspeaker parameters of " + c.source + " (series resistor " + ts_fmt("%g", r) + " ohms)\n";
  s += "Re  " + ts_fmt("%12.4f", t.re) + " ohms\n";
  s += "Le  " + ts_fmt("%12.4f", t.le * 1e3) + " mH\n";
  s += "fs  " + ts_fmt("%12.4f", t.fs) + " Hz\n";
  s += "Qms " + ts_fmt("%12.4f", t.qms) + "\n";
  s += "Qes " + ts_fmt("%12.4f", t.qes) + "\n";
  s += "Qts " + ts_fmt("%12.4f", t.qts) + "\n";
  s += "Res " + ts_fmt("%12.4f", t.res) + " ohms\n";
  s += "fitted to " + std::to_string(t.bins) + " bins from " + ts_fmt("%.1f", t.f_lo) + " to " +
       ts_fmt("%.1f", t.f_hi) + " Hz; rms error " + ts_fmt("%.2g", 100 * t.rms_err) + " % of |Z|\n";
  return s;
}

std::string conv_ts_json(const Conversion& c, double r, const TsFit& t) {
  auto num = [](double v) { return ts_fmt("%.9g", v); };
  std::string s = "{\"file\": " + ts_json_string(c.source);
  s += ", \"series_resistor_ohm\": " + num(r);
  s += ", \"re_ohm\": " + num(t.re);
  s += ", \"le_mh\": " + num(t.le * 1e3);
  s += ", \"fs_hz\": " + num(t.fs);
  s += ", \"qms\": " + num(t.qms);
  s += ", \"qes\": " + num(t.qes);
  s += ", \"qts\": " + num(t.qts);
  s += ", \"res_ohm\": " + num(t.res);
  s += ", \"bins\": " + std::to_string(t.bins);
  s += ", \"f_lo_hz\": " + num(t.f_lo);
  s += ", \"f_hi_hz\": " + num(t.f_hi);
  s += ", \"rms_error\": " + num(t.rms_err);
  return s + "}\n";
}
