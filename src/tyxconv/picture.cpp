// The pictures of a conversion (see convert.h): the magnitude above the
// phase on a logarithmic frequency axis, laid out as a chart.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "tyxconv/convert.h"
#include "tyxconv/tsfit.h"

namespace {

constexpr double kDeg = 180.0 / std::numbers::pi;

// One curve's points: Hz, the magnitude (dB, or ohms on an impedance in
// ohms), degrees or NaN where there is none; NaN magnitude breaks the line.
struct Trace {
  std::vector<double> f, mag, deg;
  double flo, fhi;
  bool zma = false;
};

// A data file's channel: bins 1 ... nfft/2 - 1, the empty ones breaking the line.
Trace trace_of(const Conversion& c, const ConvChannel& ch) {
  Trace t{{}, {}, {}, c.fbin, c.fbin * (c.df.h.nfft / 2)};
  const int n = c.df.h.nfft;
  for (int k = 1; k < n / 2; ++k) {
    double re = ch.h[2 * k], im = ch.h[2 * k + 1];
    t.f.push_back(k * c.fbin);
    if (conv_bin_empty(re, im)) {
      t.mag.push_back(std::nan(""));
      t.deg.push_back(std::nan(""));
    } else {
      t.mag.push_back(conv_db(re, im));
      t.deg.push_back(std::atan2(im, re) * kDeg);
    }
  }
  return t;
}

// A text response: its own points, a ZMA in ohms (or as dB re 1 ohm beside
// a response in dB); the phase wrapped into -180 ... 180 degrees. A single
// point gets a third of an octave on either side.
Trace trace_of(const ConvText& x, bool zma_in_ohms) {
  Trace t{{}, {}, {}, x.f.front(), x.f.back(), x.zma};
  if (!(t.fhi > t.flo)) t.flo /= 1.26, t.fhi *= 1.26;
  for (std::size_t i = 0; i < x.f.size(); ++i) {
    t.f.push_back(x.f[i]);
    t.mag.push_back(x.zma && zma_in_ohms ? x.mag[i] : x.db(i));
    t.deg.push_back(x.phase ? std::remainder(x.deg[i], 360.0) : std::nan(""));
  }
  return t;
}

// The level window of whole tens around the curves, at most 100 dB, at
// least 20; a curve at a ten (0 dB, -40 dB) is kept off the frame.
void db_window(const std::vector<Trace>& ts, double& bot, double& top) {
  double dmax = -1e300, dmin = 1e300;
  for (const Trace& t : ts)
    for (double v : t.mag)
      if (std::isfinite(v)) dmax = std::max(dmax, v), dmin = std::min(dmin, v);
  if (dmax < dmin) dmax = dmin = 0;
  top = std::ceil((dmax + 1) / 10) * 10;
  bot = std::floor((dmin - 1) / 10) * 10;
  bot = std::min(std::max(bot, top - 100), top - 20);
}

// An impedance's window in ohms: from 0 to a little above its peak.
void ohm_window(const std::vector<Trace>& ts, double& bot, double& top) {
  double most = 0;
  for (const Trace& t : ts)
    for (double v : t.mag)
      if (std::isfinite(v)) most = std::max(most, v);
  bot = 0;
  top = most > 0 ? most * 1.1 : 1;
}

// The two boxes of the traces, curve i in colour i.
chart::Chart chart_of(const std::string& title, const std::vector<Trace>& ts, const std::vector<std::string>& labels,
                      bool ohms) {
  chart::Chart c;
  c.title = title;
  chart::Box mag, ph;
  double flo = 1e300, fhi = -1e300;
  std::size_t z = 0;
  for (const Trace& t : ts) {
    flo = std::min(flo, t.flo);
    fhi = std::max(fhi, t.fhi);
    z += t.zma;
  }
  mag.xlo = ph.xlo = flo;
  mag.xhi = ph.xhi = fhi;
  if (ohms) {
    ohm_window(ts, mag.ylo, mag.yhi);
    mag.ytitle = "impedance (ohms)";
  } else {
    db_window(ts, mag.ylo, mag.yhi);
    mag.level = true;
    mag.ytitle = z == 0 ? "magnitude (dB)" : z == ts.size() ? "impedance (dB re 1 ohm)" : "magnitude (dB; impedance: dB re 1 ohm)";
  }
  mag.share = 1.6;
  ph.ylo = -180;
  ph.yhi = 180;
  ph.ystep = 90;
  ph.ytitle = "phase (degrees)";
  for (std::size_t i = 0; i < ts.size(); ++i) {
    chart::Curve m;
    m.label = i < labels.size() ? labels[i] : "";
    m.x = ts[i].f;
    m.y = ts[i].mag;
    m.colour = static_cast<int>(i);
    chart::Curve p;
    p.x = ts[i].f;
    p.y = ts[i].deg;
    p.colour = static_cast<int>(i);
    p.wraps = true;
    mag.curves.push_back(std::move(m));
    ph.curves.push_back(std::move(p));
  }
  c.boxes = {mag, ph};
  return c;
}

std::string title_of(const Conversion& c) {
  std::string title = conv_label(c.df.title);
  return title.empty() ? c.source : title;
}

std::complex<double> ts_z(const TsFit& t, double f) {
  const std::complex<double> jw(0, 2 * std::numbers::pi * f);
  std::complex<double> coil;
  if (t.coil == TsCoil::le) coil = jw * t.le;
  else if (t.coil == TsCoil::semi) coil = t.ke * std::pow(jw, t.ne);
  else coil = jw * t.le + (jw * t.l2 * t.r2) / (jw * t.l2 + t.r2);
  return t.re + coil + t.res / std::complex<double>(1, t.qms * (f / t.fs - t.fs / f));
}

}  // namespace

chart::Chart conv_chart(const Conversion& c, const std::vector<const ConvChannel*>& chans) {
  std::vector<Trace> ts;
  std::vector<std::string> labels;
  for (const ConvChannel* ch : chans) {
    ts.push_back(trace_of(c, *ch));
    labels.push_back(std::string("CH ") + ch->name);
  }
  return chart_of(title_of(c), ts, labels, false);
}

chart::Chart conv_chart_overlay(const std::vector<ConvCurve>& cs) {
  bool ohms = true;
  for (const ConvCurve& x : cs) ohms = ohms && x.t && x.t->zma;
  std::vector<Trace> ts;
  std::vector<std::string> labels;
  for (const ConvCurve& x : cs) {
    ts.push_back(x.t ? trace_of(*x.t, ohms) : trace_of(*x.c, *x.ch));
    labels.push_back(x.label);
  }
  return chart_of(std::to_string(cs.size()) + " measurements", ts, labels, ohms);
}

chart::Chart conv_chart_text(const ConvText& t) {
  return chart_of(conv_label(t.source), {trace_of(t, true)}, {}, t.zma);
}

chart::Chart conv_chart_ts(const Conversion& c, double r, const TsFit& fit) {
  Trace meas{{}, {}, {}, c.fbin, c.fbin * (c.df.h.nfft / 2), true};
  for (const ConvZ& z : conv_impedance(c, r)) {
    meas.f.push_back(z.f);
    meas.mag.push_back(std::abs(z.z));
    meas.deg.push_back(std::arg(z.z) * kDeg);
  }
  Trace model{{}, {}, {}, meas.flo, meas.fhi, true};
  // The model on a log grid over the measured span, 200 points a decade.
  const double lo = std::max(meas.flo, 1.0), hi = meas.fhi;
  const int n = std::max(2, static_cast<int>(std::log10(hi / lo) * 200));
  for (int i = 0; i <= n; ++i) {
    double f = lo * std::pow(hi / lo, static_cast<double>(i) / n);
    std::complex<double> z = ts_z(fit, f);
    model.f.push_back(f);
    model.mag.push_back(std::abs(z));
    model.deg.push_back(std::arg(z) * kDeg);
  }
  chart::Chart ch = chart_of(title_of(c), {meas, model}, {"measured", "fit"}, true);
  for (chart::Box& b : ch.boxes) {
    b.curves[1].dashed = true;
    b.curves[1].width = 1.6;
  }
  return ch;
}
