// Questions that give their answer back: the value editors of ui.h as
// results (std::nullopt when the question was left with Escape), the channel
// question of stereo data and the question for a pair of limits. Each asks
// through NEWX and NEWST, so the screen and the macro records written and
// read are theirs.
#pragma once
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/text.h"
#include "ui/ui.h"

std::optional<float> ask_real(std::string_view prompt, float current);
std::optional<std::int16_t> ask_int(std::string_view prompt, std::int16_t current);
template <std::size_t N>
std::optional<Text<N>> ask_text(std::string_view prompt, const Text<N>& current) {
  Text<N> text = current;
  int iflag = 0;
  NEWST(iflag, prompt, text);
  if (iflag == 0) return std::nullopt;
  return text;
}

// ---- the channel of stereo data ----

// What Escape at the channel question does.
enum class ChannelEscape {
  take_offer,  // Escape takes the letter offered; any answer but a or b puts the question anew, with that letter
  give_up,     // Escape leaves the question; any other answer but a or b is asked again with it offered
};

// Asks for channel A or B on the prompt line (one key answers, either case):
// 1 for A, 2 for B, std::nullopt when the question was given up.
std::optional<int> ask_channel(std::string_view prompt, char offered, ChannelEscape on_escape);

// ---- a pair of limits ----
//
// The pair lives in two variables of the caller, in the caller's units; the
// questions may show it in others (milliseconds for seconds). A round asks
// the first limit and the second, takes both answers into the caller's
// units, holds each within the range, applies the order, then checks: the
// order, the caller's own check, and (for a pair the setup file keeps)
// whether the file would write the two alike. A refused pair gives its
// message (if it has one) with "Hit any key"; an accepted one is set.

// Where the questions are put.
enum class LimitPlace {
  menu_line,       // the prompt line, cleared before the first; the second takes its place
  menu_line_each,  // the prompt line, cleared before each
  top_line,        // the third text line from the top (the editor's, above its pictures)
};

// The order the two limits must come in.
enum class LimitOrder {
  any,        // either (a reversed axis); two equal limits are refused
  ascending,  // a second not above the first is refused
  raised,     // a second below the first is raised to it; two equal limits are refused
};

// What Escape at the first question does. Escape at the second keeps the
// second limit as it was and goes on to the checks.
enum class LimitEscape {
  give_up,  // nothing changes; nothing more is asked or checked
  check,    // the second is not asked; the pair as it was goes through the checks
  ignored,  // the first limit keeps its value and the second is asked
};

// What follows a refused pair.
enum class LimitRefusal {
  keep_old,                // the pair stays as it was; nothing more is asked
  ask_again,               // the pair stays as it was and is asked again
  keep_refused_ask_again,  // the refused pair is set and asked again, offered
};

struct LimitQuestion {
  std::string_view lo_prompt, hi_prompt;
  float* lo;  // the pair, in the caller's units
  float* hi;
  LimitPlace place = LimitPlace::menu_line;
  float (*shown)(float) = nullptr;  // a limit as the question shows it (nullptr: as it is)
  float (*kept)(float) = nullptr;   // an answer in the caller's units (nullptr: as it is)
  float least = -INFINITY;          // each limit held within least .. most (caller's units)
  float most = INFINITY;
  LimitOrder order = LimitOrder::any;
  const char* order_message = nullptr;             // the refusal of the order; nullptr: refused without a word
  const char* (*refuse)(float lo, float hi) = nullptr;  // a check of the caller's: the refusal's message or nullptr
  bool saved = false;  // the setup file keeps the pair: refused (kLimitsTooClose) when it would write the two alike
  LimitEscape on_escape = LimitEscape::give_up;
  LimitRefusal on_refusal = LimitRefusal::ask_again;
  // A pair asked next when both answers of this one were given, and checked
  // after this one in any case: two pairs whose four questions come before
  // either check. Neither is asked again.
  const LimitQuestion* then = nullptr;
};

// How many answers the last round of questions got.
enum class LimitAnswer {
  none,   // Escape at the first
  first,  // Escape at the second
  both,
};

LimitAnswer ask_limit_pair(const LimitQuestion& q);
