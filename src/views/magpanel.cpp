// What the phase and group-delay views share: the channel question, the
// limit pair of the lower panel, the magnitude panel above it.
#include <string>

#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ask.h"
#include "ui/ui.h"
#include "views/views.h"

int askchan(std::string_view prompt) {
  if (nsgnl.admode() == AdMode::ChannelA || nsgnl.admode() == AdMode::ChannelB) return nsgnl.iadflag;
  if (nsgnl.admode() != AdMode::Stereo) return 1;  // the ratio modes keep the ratio in A
  return *ask_channel(prompt, 'A', ChannelEscape::take_offer);  // never given up
}

LimitQuestion panel_limits(std::string_view plo, std::string_view phi, float& lo, float& hi, bool saved) {
  return {.lo_prompt = plo,
          .hi_prompt = phi,
          .lo = &lo,
          .hi = &hi,
          .place = LimitPlace::menu_line_each,
          .order_message = kLimitsEqual,
          .saved = saved,
          .on_refusal = LimitRefusal::keep_old};
}

bool limpair(std::string_view plo, std::string_view phi, float& lo, float& hi) {
  return ask_limit_pair(panel_limits(plo, phi, lo, hi, true)) != LimitAnswer::none;
}

void magpanel(const float* x, int lmag, std::string_view ydb, std::string_view ylin) {
  GWINDO(1, 2, 1, 1);
  if (in_db(paxes.idb)) {
    // The grid in dB, the curve in volts on a log axis of the same span.
    DWINDO(paxes.flo, paxes.fhi, paxes.ayl, paxes.ayh);
    LOGTRN(lmag % 2);
    GRIDL(-1, -1, globals.igrd, "frequency (Hz)", ydb);
    DWINDO(paxes.flo, paxes.fhi, paxes.yl, paxes.yh);
    LOGTRN(lmag % 2 + 2);
  } else {
    DWINDO(paxes.flo, paxes.fhi, paxes.yl, paxes.yh);
    LOGTRN(lmag);
    GRIDL(-1, -1, globals.igrd, "frequency (Hz)", ylin);
  }
  SETCOLOR(colors.icolmap(kColorPlot));
  PLTFAST(x, nsgnl.nfft, nsgnl.dt);
  SETCOLOR(colors.icolmap(kColorFore));
}
