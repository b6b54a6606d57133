// Impedance: a device in series with a known resistor R, channel A across
// both, channel B across the device: the current is (A - B)/R and the
// impedance B over it, bin by bin. Z goes into the work buffer xchirp in the
// packed layout, so the curve routines draw it like any spectrum.
#include <algorithm>
#include <cmath>
#include <complex>

#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ask.h"
#include "ui/ui.h"
#include "views/panels.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

void ezbins(const float* a, const float* b, float r, int n, float* z, float& zmin, float& zmax) {
  zmin = 1.0e38f;
  zmax = 0.0f;
  for (int k = 1; k <= n / 2; ++k) {
    std::complex<float> ca(a[2 * k], a[2 * k + 1]), cb(b[2 * k], b[2 * k + 1]);
    std::complex<float> den = ca - cb + 1.0e-30f;
    // The quotient in double: |den|^2 of the 1e-30 guard alone is below the
    // smallest float, and R·B/1e-30 must come out large, not infinite.
    std::complex<double> q = std::complex<double>(r * cb) / std::complex<double>(den);
    float zr = static_cast<float>(q.real()), zi = static_cast<float>(q.imag());
    z[2 * k] = zr;
    z[2 * k + 1] = zi;
    float m = std::hypot(zr, zi);
    zmin = std::min(zmin, m);
    zmax = std::max(zmax, m);
  }
  z[0] = z[2];
  z[1] = 0.0f;
  z[n + 1] = 0.0f;
}

void ezwindow(float zmin, float zmax, float& zlo, float& zhi) {
  for (int e = 0; e >= -9; --e) {
    float c = std::pow(10.0f, static_cast<float>(e));
    if (c < zmin) {
      zlo = c;
      break;
    }
  }
  for (int e = 1; e <= 10; ++e) {
    float c = std::pow(10.0f, static_cast<float>(e));
    if (c > zmax) {
      zhi = c;
      break;
    }
  }
}

int ez_phase_steps(float feemin, float feemax) {
  // One step per unit of pi; a span wider than any frame can show as separate
  // lines (or than an int holds) gets the axis's own tick spacing instead.
  constexpr float kMaxSteps = 100.0f;
  float span = std::floor(feemax - feemin);
  return span >= 0.0f && span <= kMaxSteps ? static_cast<int>(span) : -1;
}

int eznx(float flo, float fhi) {
  int nx = static_cast<int>(std::floor((fhi - flo) / 100.0f));
  if (nx > 50) nx /= 10;
  return nx;
}

namespace {

// The page: Z's phase below, its magnitude (zlo .. zhi ohms) above, both
// described on the right, nx grid lines across a linear frequency axis
// (linx) or decades across a log one.
PanelPage ez_page(float zlo, float zhi, int nx, bool linx) {
  PanelPage page;
  page.head = "impedance";
  page.fore_after_head = true;
  page.home_last = true;
  const Panel phase{.row = 2,
                    .ylo = paxes.feemin,
                    .yhi = paxes.feemax,
                    .key = linx ? 0 : 1,
                    .yright = true,
                    .nx = nx,
                    .ny = ez_phase_steps(paxes.feemin, paxes.feemax),
                    .ytitle = "Z phase/pi",
                    .curve = PLTPAST};
  const Panel mag{.row = 1,
                  .ylo = zlo,
                  .yhi = zhi,
                  .key = linx ? 2 : 3,
                  .yright = true,
                  .nx = nx,
                  .ny = 10,
                  .ytitle = "mag Z \xEA",
                  .curve = PLTFAST};
  // The magnitude is drawn last: the cursor readout reads ohms from its window.
  page.panels = {phase, mag};
  return page;
}

void ez_draw(const Sampling& s, float zlo, float zhi, int nx, bool linx) {
  draw_panels(ez_page(zlo, zhi, nx, linx), sigbuf.xchirp.data(), s);
}

}  // namespace

Command TYXEZ() {
  if (nsgnl.admode() != AdMode::Stereo) {
    TYXANYKEY(" Illegal AD mode for electrical impedance.");
    cmdst.imenu = kProcess;
    return Command::none;
  }
  // The resistor is asked for every time: a value left from another set-up
  // would give a wrong impedance without a sign of it.
  float r = 1000.0f;
  int iflag = 0;
  TYXPROMPT();
  NEWX(iflag, " Ref. series resistor value: ", r);
  if (iflag == 0) {
    cmdst.imenu = kProcess;
    return Command::none;
  }
  nsgnl.dt = grid_from_clock(nsgnl.iclk, nsgnl.nfft).dt;
  const Sampling smp = sampling_now();
  const Records rec = records_now();
  pltst.iplot = kPlotImpedance;

  float zmin, zmax;
  ezbins(rec.xa.data(), rec.xb.data(), r, smp.nfft, sigbuf.xchirp.data(), zmin, zmax);
  float zlo = paxes.yl, zhi = paxes.yh;
  ezwindow(zmin, zmax, zlo, zhi);
  // A bound that kept the frequency plot's limit may meet the other: a
  // window of no height cannot be drawn.
  if (zlo == zhi) zhi = 10.0f * zlo;
  int nx = 10;
  NEWPAG();
  LOGTRN(1);
  ez_draw(smp, zlo, zhi, nx, false);

  // eXit leads back to the frequency axes. The menu has no Escape of its own:
  // Escape takes the bar to MAIN, and a command chosen from there ends the
  // view and follows it.
  Command next = Command::clear;
  run_submenu(kImpedance, [&](Command cmd) {
    if (cmd == Command::plot_limits) {
      // The phase pair follows a magnitude pair answered in full; both are
      // checked after the four questions. Escape at the first magnitude
      // leaves the picture as it is.
      LimitQuestion phase = panel_limits(" min. phase", " max. phase", paxes.feemin, paxes.feemax, true);
      phase.on_escape = LimitEscape::check;
      LimitQuestion mag = panel_limits(" min. mag", " max. mag", zlo, zhi, false);
      mag.then = &phase;
      if (ask_limit_pair(mag) == LimitAnswer::none) return true;
      NEWPAG();
      ez_draw(smp, zlo, zhi, nx, false);
    } else if (cmd == Command::linear_axis) {
      nx = eznx(paxes.flo, paxes.fhi);
      NEWPAG();
      ez_draw(smp, zlo, zhi, nx, true);
    } else {
      next = cmd;
      return false;
    }
    pltst.iplot = kPlotImpedance;
    return true;
  });
  return next;
}
