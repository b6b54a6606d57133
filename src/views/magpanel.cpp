// What the phase and group-delay views share: the channel question, the
// limit pair of the lower panel, the magnitude panel above it.
#include <string>

#include "gterm/gterm.h"
#include "plot/axes.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/limcheck.h"
#include "ui/ui.h"
#include "views/views.h"

int askchan(std::string_view prompt) {
  if (nsgnl.admode() == AdMode::ChannelA || nsgnl.admode() == AdMode::ChannelB) return nsgnl.iadflag;
  if (nsgnl.admode() != AdMode::Stereo) return 1;  // the ratio modes keep the ratio in A
  Text<1> ans;
  for (;;) {
    ans = "A";
    int iflag = 0;
    TYXPROMPT();
    NEWST(iflag, prompt, ans);
    char c = ans.c[0];
    if (c == 'a' || c == 'A') return 1;
    if (c == 'b' || c == 'B') return 2;
  }
}

bool limapart(float& lo, float& hi, float lo0, float hi0, bool saved) {
  const char* msg = nullptr;
  if (lo == hi) msg = kLimitsEqual;
  else if (saved && !limits_apart(lo, hi)) msg = kLimitsTooClose;
  if (!msg) return true;
  lo = lo0;
  hi = hi0;
  TYXANYKEY(msg);
  return false;
}

bool limpair(std::string_view plo, std::string_view phi, float& lo, float& hi) {
  const float lo0 = lo, hi0 = hi;
  int iflag = 0;
  TYXPROMPT();
  NEWX(iflag, plo, lo);
  if (iflag == 0) return false;
  TYXPROMPT();
  NEWX(iflag, phi, hi);
  limapart(lo, hi, lo0, hi0, true);
  return true;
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
