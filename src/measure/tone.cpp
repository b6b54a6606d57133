// Tone and I_modulation: one or two cosines on exact FFT bins, so that each
// tone and each of its products stays in a single bin of the spectrum.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "common/fmt.h"
#include "measure/stimulus.h"
#include "measure/tones.h"
#include "state/state.h"
#include "ui/ui.h"

std::string tonechk(float f, float df, float fmax) {
  if (f < df) return " ERROR: Tone frequency must be greater than " + fmt_G(df, 9, 3) + " Hz.";
  if (f > fmax - df) return " ERROR: Tone frequency must be less than " + fmt_G(fmax - df, 9, 3) + " Hz.";
  return "";
}

int tonebin(float f, int nh, float fmax) {
  return static_cast<int>(std::round(f * static_cast<float>(nh - 1) / fmax + 1.0f));
}

std::string ampchk(float a, float amax) {
  if (a < 0.0f) return " ERROR: amplitude must be at least " + fmt_G(0.0, 9, 3) + " volts.";
  if (a > amax) return " ERROR: amplitude must be less than " + fmt_G(amax, 9, 3) + " volts.";
  return "";
}

namespace {

// A value asked until check accepts it; false when the entry is cancelled.
template <class Check>
bool ask(std::string_view prompt, float& v, Check check) {
  for (;;) {
    int iflag = 0;
    TYXPROMPT();
    NEWX(iflag, prompt, v);
    if (iflag == 0) return false;
    std::string err = check(v);
    if (err.empty()) return true;
    TYXANYKEY(err);
  }
}

bool askfreq(std::string_view prompt, float& f, const Grid& g) {
  if (!ask(prompt, f, [&](float v) { return tonechk(v, g.df, g.fmax); })) return false;
  f = std::clamp(f, g.df, g.fmax - g.df);
  return true;
}

// f moved onto its bin of s's grid; the 1-based bin returned.
int snap(float& f, const Sampling& s) {
  int kb = tonebin(f, s.nfft / 2 + 1, s.grid.fmax);
  f = static_cast<float>(kb - 1) * s.grid.df;
  return kb;
}

}  // namespace

bool tone() {
  tyxdt();  // the sampling values both commands start from
  const Sampling s = sampling_now();
  Records r = records_now();
  if (!askfreq(" Enter tone frequency in Hz ", paxes.ftone, s.grid)) return false;
  WAIT_PLS();
  int kb = snap(paxes.ftone, s);
  DFSINE(r.idac.data(), s.nfft, kb, counts_of(s.volt));
  // The scale of the tone spectra is set only once a tone is played: a
  // cancelled entry leaves the data on hand valid with their own scale.
  r.fscal = 2.0f / static_cast<float>(s.nfft);
  return true;
}

bool imodul() {
  tyxdt();  // the sampling values both commands start from
  const Sampling s = sampling_now();
  Records r = records_now();
  const Grid& g = s.grid;
  Answers& t = answers;
  if (t.a1 == 0.0f) t.a1 = s.volt;
  if (t.a2 == 0.0f) t.a2 = s.volt;
  if (t.f1 == 0.0f) t.f1 = paxes.ftone;
  if (t.f2 == 0.0f) t.f2 = t.f1 + g.df;

  if (!askfreq(" Enter frequency for first tone ", t.f1, g)) return false;
  if (!ask(" Enter amplitude for first tone (< 10.0) ", t.a1, [](float v) { return ampchk(v, 10.0f); }))
    return false;
  t.a1 = std::min(std::fabs(t.a1), 10.0f);
  if (!askfreq(" Enter frequency for second tone ", t.f2, g)) return false;
  // Both tones together stay within the 10 V of the output.
  float l2 = std::fabs(t.a1 - 10.0f);
  t.a2 = l2;
  if (!ask(" Enter amplitude for second tone < ", t.a2, [&](float v) { return ampchk(v, l2); })) return false;

  WAIT_PLS();
  t.a2 = std::min(t.a2, std::fabs(t.a1 - 10.0f));
  int kb1 = snap(t.f1, s), kb2 = snap(t.f2, s);
  TYXHEAD();

  int n = s.nfft;
  Vec<std::int16_t> idac = r.idac;
  Vec<float> xs = r.xs;
  DFSINE(idac.data(), n, kb1, counts_of(t.a1));
  for (int i = 1; i <= n; ++i) xs(i) = static_cast<float>(idac(i));
  DFSINE(idac.data(), n, kb2, counts_of(t.a2));
  // Each record is truncated toward zero, so with a1 + a2 <= 10 V the sum
  // stays within the output word; the clamp only keeps rounding from wrapping.
  for (int i = 1; i <= n; ++i)
    idac(i) = static_cast<std::int16_t>(std::clamp(std::trunc(static_cast<float>(idac(i)) + xs(i)), -kFullCounts, kFullCounts));
  r.fscal = 2.0f / static_cast<float>(n);
  return true;
}
