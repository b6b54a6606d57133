// The picture of a sweep's measurement (see picture.h). The harmonics are
// drawn as the files give them, relative to the fundamental at the same
// excitation frequency; a level far under the window is cut at the frame.
#include "tyxsweep/picture.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

double db(double v) { return 20.0 * std::log10(v); }

}  // namespace

chart::Chart sweep_chart(const SweepPlan& p, const SweepResult& r, const std::string& title, bool percent) {
  chart::Chart c;
  c.title = title;
  chart::Box fund, harm, ph;
  for (chart::Box* b : {&fund, &harm, &ph}) b->xlo = p.f1, b->xhi = p.f2;
  fund.level = true;
  fund.ytitle = "fundamental H1 (dB)";
  fund.share = 1.1;
  harm.level = !percent;
  harm.ytitle = percent ? "harmonics and THD (% of H1)" : "harmonics and THD (dB re H1)";
  harm.share = 1.3;
  ph.ytitle = "phase of H1 (degrees)";
  ph.ylo = -180, ph.yhi = 180, ph.ystep = 90;
  ph.share = 0.6;

  chart::Curve h1, phase, thd;
  h1.label = "H1";
  phase.wraps = true;
  thd.label = "THD";
  thd.colour = p.harmonics;
  thd.width = 2.2;
  thd.dashed = true;  // H2 often lies under it
  std::vector<chart::Curve> hk(std::max(0, p.harmonics - 1));
  for (int k = 2; k <= p.harmonics; ++k) hk[k - 2].label = "H" + std::to_string(k), hk[k - 2].colour = k - 1;
  double fmax = -1e300, fmin = 1e300, rmax = -1e300, pmax = 0;
  auto rel = [&](double ratio) { return percent ? 100 * ratio : db(ratio); };
  for (const SweepRow& row : r.rows) {
    const double a1 = std::abs(row.h1);
    const bool ok = a1 > 0;
    h1.x.push_back(row.f);
    h1.y.push_back(ok ? db(a1) : std::nan(""));
    phase.x.push_back(row.f);
    phase.y.push_back(ok ? std::arg(row.h1) * 180.0 / std::numbers::pi : std::nan(""));
    if (ok) fmax = std::max(fmax, db(a1)), fmin = std::min(fmin, db(a1));
    // THD only where every harmonic lies within the sweep.
    double sum = 0;
    bool all = ok;
    for (int k = 2; k <= p.harmonics; ++k) {
      const auto& h = row.hk[k - 2];
      double v = std::nan("");
      if (h && ok && std::abs(*h) > 0) {
        v = rel(std::abs(*h) / a1);
        rmax = std::max(rmax, v);
        pmax = std::max(pmax, 100 * std::abs(*h) / a1);
      }
      if (h) sum += std::norm(*h);
      else all = false;
      hk[k - 2].x.push_back(row.f);
      hk[k - 2].y.push_back(v);
    }
    thd.x.push_back(row.f);
    thd.y.push_back(all && sum > 0 ? rel(std::sqrt(sum) / a1) : std::nan(""));
    if (all && sum > 0) rmax = std::max(rmax, rel(std::sqrt(sum) / a1)), pmax = std::max(pmax, 100 * std::sqrt(sum) / a1);
  }
  if (fmax < fmin) fmax = fmin = 0;
  fund.yhi = std::ceil((fmax + 1) / 10) * 10;
  fund.ylo = std::min(std::floor((fmin - 1) / 10) * 10, fund.yhi - 30);
  fund.ylo = std::max(fund.ylo, fund.yhi - 100);
  if (percent) {
    harm.ylo = 0;
    harm.yhi = pmax > 0 ? pmax * 1.15 : 1;
  } else {
    // Whole tens above the largest, 100 dB down: a harmonic under that is cut.
    harm.yhi = rmax > -1e299 ? std::max(-40.0, std::ceil((rmax + 1) / 10) * 10) : 0;
    harm.ylo = harm.yhi - 100;
  }
  fund.curves = {h1};
  for (chart::Curve& k : hk) harm.curves.push_back(std::move(k));
  if (p.harmonics >= 2) harm.curves.push_back(thd);
  ph.curves = {phase};
  c.boxes = {fund};
  if (p.harmonics >= 2) c.boxes.push_back(harm);
  c.boxes.push_back(ph);
  return c;
}
