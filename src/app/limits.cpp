// Limits: frequency range, magnitude range (in dB or volts) and the scaling
// of both axes, then the frame is drawn again for a replot.
#include <cfloat>
#include <cmath>

#include "app/commands.h"
#include "plot/axes.h"
#include "state/state.h"
#include "ui/limcheck.h"
#include "ui/ui.h"

namespace {

float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool yes_no(const Text<1>& a) { return a == "Y" || a == "y" || a == "N" || a == "n"; }
bool yes(const Text<1>& a) { return a == "Y" || a == "y"; }

void ask(const char* prompt, Text<1>& answer) {
  do {
    int iflag = 0;
    NEWST(iflag, prompt, answer);
  } while (!yes_no(answer));
}

// Frequency range. False when an entry was escaped (the rest is skipped).
bool frequencies() {
  float flo0 = paxes.flo, fhi0 = paxes.fhi;
  for (;;) {
    int iflag = 0;
    TYXPROMPT();
    NEWX(iflag, " lowest frequency (Hz) ", paxes.flo);
    if (iflag == 0) {
      paxes.flo = flo0;
      return false;
    }
    paxes.flo = clamp(paxes.flo, nsgnl.df, nsgnl.fmax);
    NEWX(iflag, " highest frequency (Hz) ", paxes.fhi);
    if (iflag == 0) paxes.fhi = fhi0;
    paxes.fhi = clamp(paxes.fhi, nsgnl.df, nsgnl.fmax);
    if (paxes.fhi <= paxes.flo) {
      TYXANYKEY(" Lowest frequency should be less than the highest.");
      paxes.flo = flo0;
      paxes.fhi = fhi0;
      continue;
    }
    if (!limits_apart(paxes.flo, paxes.fhi)) {
      TYXANYKEY(kLimitsTooClose);
      paxes.flo = flo0;
      paxes.fhi = fhi0;
      continue;
    }
    return iflag != 0;
  }
}

// Magnitude range in dB. False when an entry was escaped.
bool decibels() {
  for (;;) {
    float lo = db_of(paxes.yl, paxes.dbref);
    float hi = db_of(paxes.yh, paxes.dbref);
    float hi0 = hi;
    int iflag = 0;
    TYXPROMPT();
    NEWX(iflag, " min dB value ", lo);
    if (iflag == 0) return false;
    NEWX(iflag, " max dB value ", hi);
    if (iflag == 0) hi = hi0;
    if (hi <= lo) {
      TYXANYKEY(" Max value must be greater than min.");
      continue;  // both come back from yl and yh, which are unchanged
    }
    // In double: a large level over a tiny reference must not overflow on
    // the way. Voltages a REAL cannot hold would give an infinite or zero
    // axis end, and a setup file that cannot be read back.
    double yhd = std::pow(10.0, hi / 20.0) * paxes.dbref;
    double yld = std::pow(10.0, lo / 20.0) * paxes.dbref;
    if (!(yhd <= FLT_MAX) || !(yld >= FLT_MIN)) {
      TYXANYKEY(" ERROR: dB value out of range.");
      continue;
    }
    float yh = static_cast<float>(yhd), yl = static_cast<float>(yld);
    // Two levels a REAL (or the setup file) cannot tell apart would give an
    // axis of no height.
    if (!limits_apart(yl, yh) || !limits_apart(db_of(yl, paxes.dbref), db_of(yh, paxes.dbref))) {
      TYXANYKEY(kLimitsTooClose);
      continue;
    }
    paxes.yh = yh;
    paxes.yl = yl;
    return iflag != 0;
  }
}

// Magnitude range in volts. False when an entry was escaped.
bool volts() {
  for (;;) {
    float yh0 = paxes.yh, yl0 = paxes.yl;
    int iflag = 0;
    TYXPROMPT();
    NEWX(iflag, " min scale value ", paxes.yl);
    if (iflag == 0) {
      paxes.yl = yl0;
      return false;
    }
    NEWX(iflag, " max scale value ", paxes.yh);
    if (iflag == 0) paxes.yh = yh0;
    if (paxes.yh <= paxes.yl) {
      TYXANYKEY(" Max value must be greater than min.");
      paxes.yh = yh0;
      paxes.yl = yl0;
      continue;
    }
    if (!limits_apart(paxes.yl, paxes.yh)) {
      TYXANYKEY(kLimitsTooClose);
      paxes.yh = yh0;
      paxes.yl = yl0;
      continue;
    }
    return iflag != 0;
  }
}

}  // namespace

void answers_init() {
  answers.xans = "n";
  answers.yans = "n";
}

Command limits() {
  std::int16_t lgt0 = paxes.lgt;
  if (frequencies()) {
    bool dbmode = paxes.idb > 0;
    bool go = dbmode ? decibels() : volts();
    while (go) {
      paxes.lgt = 3;
      ask(" x-axis linear:  ", answers.xans);
      if (yes(answers.xans)) paxes.lgt = static_cast<std::int16_t>(paxes.lgt - 1);
      if (dbmode) {
        if (lgt0 == 0 || lgt0 == 1) paxes.lgt = static_cast<std::int16_t>(paxes.lgt - 2);
        break;
      }
      ask(" y-axis linear:  ", answers.yans);
      if (yes(answers.yans)) {
        paxes.lgt = static_cast<std::int16_t>(paxes.lgt - 2);
        break;
      }
      if (paxes.yl > 0.0f && paxes.yh > 0.0f) break;
      TYXANYKEY(" Can't plot log y - y limit <= 0.0");
      go = volts();
    }
  }
  pltst.iplot = kPlotFreqRsp;
  TYXAX();
  return Command::replot;
}
