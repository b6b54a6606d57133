// What the phase and group-delay views share: the channel question and the
// limit pair of the lower panel.
#include <string>

#include "state/state.h"
#include "ui/limcheck.h"
#include "ui/ui.h"
#include "views/views.h"

int askchan(std::string_view prompt) {
  if (nsgnl.iadflag == 1 || nsgnl.iadflag == 2) return nsgnl.iadflag;
  if (nsgnl.iadflag != 3) return 1;  // the ratio modes keep the ratio in A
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
