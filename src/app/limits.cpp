// Limits: frequency range, magnitude range (in dB or volts) and the scaling
// of both axes, then the frame is drawn again for a replot.
#include <cfloat>
#include <cmath>

#include "app/commands.h"
#include "plot/axes.h"
#include "state/state.h"
#include "ui/ask.h"
#include "ui/limcheck.h"
#include "ui/ui.h"

namespace {

bool yes_no(const Text<1>& a) { return a == "Y" || a == "y" || a == "N" || a == "n"; }
bool yes(const Text<1>& a) { return a == "Y" || a == "y"; }

// Asked until the answer is y or n; Escape keeps the answer offered.
void ask(const char* prompt, Text<1>& answer) {
  do answer = ask_text(prompt, answer).value_or(answer);
  while (!yes_no(answer));
}

// Frequency range within df .. fmax. False when an entry was escaped (the
// rest is skipped).
bool frequencies() {
  const LimitQuestion q{.lo_prompt = " lowest frequency (Hz) ",
                        .hi_prompt = " highest frequency (Hz) ",
                        .lo = &paxes.flo,
                        .hi = &paxes.fhi,
                        .least = nsgnl.df,
                        .most = nsgnl.fmax,
                        .order = LimitOrder::ascending,
                        .order_message = " Lowest frequency should be less than the highest.",
                        .saved = true};
  return ask_limit_pair(q) == LimitAnswer::both;
}

// The dB pair (over dbref) as volts, or the refusal: worked out in double, so
// that a large level over a tiny reference does not overflow on the way.
// Voltages a float cannot hold would give an infinite or zero axis end, and
// a setup file that cannot be read back; two levels a float (or the setup
// file) cannot tell apart, an axis of no height.
const char* db_volts(float lo, float hi, float& yl, float& yh) {
  double yhd = std::pow(10.0, hi / 20.0) * paxes.dbref;
  double yld = std::pow(10.0, lo / 20.0) * paxes.dbref;
  if (!(yhd <= FLT_MAX) || !(yld >= FLT_MIN)) return " ERROR: dB value out of range.";
  yh = static_cast<float>(yhd);
  yl = static_cast<float>(yld);
  if (!limits_apart(yl, yh) || !limits_apart(db_of(yl, paxes.dbref), db_of(yh, paxes.dbref))) return kLimitsTooClose;
  return nullptr;
}

const char* db_refusal(float lo, float hi) {
  float yl, yh;
  return db_volts(lo, hi, yl, yh);
}

// Magnitude range in dB. False when an entry was escaped.
bool decibels() {
  float lo = db_of(paxes.yl, paxes.dbref), hi = db_of(paxes.yh, paxes.dbref);
  const LimitQuestion q{.lo_prompt = " min dB value ",
                        .hi_prompt = " max dB value ",
                        .lo = &lo,
                        .hi = &hi,
                        .order = LimitOrder::ascending,
                        .order_message = " Max value must be greater than min.",
                        .refuse = db_refusal};
  LimitAnswer a = ask_limit_pair(q);
  if (a == LimitAnswer::none) return false;
  db_volts(lo, hi, paxes.yl, paxes.yh);
  return a == LimitAnswer::both;
}

// Magnitude range in volts. False when an entry was escaped.
bool volts() {
  const LimitQuestion q{.lo_prompt = " min scale value ",
                        .hi_prompt = " max scale value ",
                        .lo = &paxes.yl,
                        .hi = &paxes.yh,
                        .order = LimitOrder::ascending,
                        .order_message = " Max value must be greater than min.",
                        .saved = true};
  return ask_limit_pair(q) == LimitAnswer::both;
}

}  // namespace

void answers_init() {
  answers.xans = "n";
  answers.yans = "n";
}

Command limits() {
  std::int16_t lgt0 = paxes.lgt;
  if (frequencies()) {
    bool dbmode = in_db(paxes.idb);
    bool go = dbmode ? decibels() : volts();
    while (go) {
      paxes.lgt = kScaleLogXY;
      ask(" x-axis linear:  ", answers.xans);
      if (yes(answers.xans)) paxes.lgt = kScaleLogY;
      if (dbmode) {
        if (lgt0 == kScaleLinear || lgt0 == kScaleLogX) paxes.lgt = static_cast<std::int16_t>(paxes.lgt & ~kScaleLogY);
        break;
      }
      ask(" y-axis linear:  ", answers.yans);
      if (yes(answers.yans)) {
        paxes.lgt = static_cast<std::int16_t>(paxes.lgt & ~kScaleLogY);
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
