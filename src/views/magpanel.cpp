// What the phase and group-delay views share: the channel question and the
// limit pair of the lower panel.
#include <string>

#include "ui/ask.h"
#include "ui/ui.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

int askchan(std::string_view prompt, AdMode mode) {
  if (mode == AdMode::ChannelA || mode == AdMode::ChannelB) return static_cast<int>(mode);
  if (mode != AdMode::Stereo) return 1;  // the ratio modes keep the ratio in A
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
