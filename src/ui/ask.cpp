// Questions that give their answer back, over NEWX, NEWI and NEWST.
#include "ui/ask.h"

#include "gterm/gterm.h"
#include "state/state.h"
#include "ui/limcheck.h"

// Turns the editors' Escape flag into optional results and builds the channel and limit-pair
// questions on them. A limit round gathers answers in the units shown, then the checks convert,
// clamp and test them before the caller's pair is written. The outer loop asks again only if that
// pair is refused and its refusal rule allows it.
std::optional<float> ask_real(std::string_view prompt, float current) {
  int iflag = 0;
  NEWX(iflag, prompt, current);
  if (iflag == 0) return std::nullopt;
  return current;
}

std::optional<std::int16_t> ask_int(std::string_view prompt, std::int16_t current) {
  int iflag = 0;
  NEWI(iflag, prompt, current);
  if (iflag == 0) return std::nullopt;
  return current;
}

std::optional<int> ask_channel(std::string_view prompt, char offered, ChannelEscape on_escape) {
  const Text<1> first(std::string_view(&offered, 1));
  Text<1> ans = first;
  for (;;) {
    // Undoes a wrong key from the last round: offered a, then x typed, Escape still gives channel
    // 1.
    if (on_escape == ChannelEscape::take_offer) ans = first;
    TYXPROMPT();
    if (std::optional<Text<1>> typed = ask_text(prompt, ans)) ans = *typed;
    else if (on_escape == ChannelEscape::give_up) return std::nullopt;
    char c = ans.c[0];
    if (c == 'a' || c == 'A') return 1;
    if (c == 'b' || c == 'B') return 2;
  }
}

namespace {

float limit_held(float v, float least, float most) { return v < least ? least : (v > most ? most : v); }

// One round's answers, as the questions show the pair.
struct LimitRound {
  float lo, hi;
  LimitAnswer given;
};

// The pair as it is now, as the questions offer it.
LimitRound limit_offer(const LimitQuestion& q) {
  return {q.shown ? q.shown(*q.lo) : *q.lo, q.shown ? q.shown(*q.hi) : *q.hi, LimitAnswer::none};
}

// The two questions of a round.
LimitRound limit_questions(const LimitQuestion& q) {
  LimitRound r = limit_offer(q);
  if (q.place == LimitPlace::top_line) MOVABS(0, txtpos.iyline3);
  else TYXPROMPT();
  std::optional<float> lo = ask_real(q.lo_prompt, r.lo);
  if (lo) r.lo = *lo;
  else if (q.on_escape != LimitEscape::ignored) return r;
  if (q.place == LimitPlace::menu_line_each) TYXPROMPT();
  std::optional<float> hi = ask_real(q.hi_prompt, r.hi);
  if (hi) r.hi = *hi;
  // Stays none when Escape at the first was ignored, even if the second was answered, so callers
  // must look at on_escape too.
  if (lo) r.given = hi ? LimitAnswer::both : LimitAnswer::first;
  return r;
}

// The checks of a round's answers; the pair is set when they pass. False
// when it was refused.
bool limit_checks(const LimitQuestion& q, const LimitRound& r) {
  float lo = q.kept ? q.kept(r.lo) : r.lo, hi = q.kept ? q.kept(r.hi) : r.hi;
  lo = limit_held(lo, q.least, q.most);
  // With raised, answers 5 and 3 become 5 and 5, which the equality test below then refuses.
  hi = limit_held(hi, q.order == LimitOrder::raised ? lo : q.least, q.most);
  const char* message = nullptr;
  bool refused = q.order == LimitOrder::ascending ? hi <= lo : lo == hi;
  if (refused) message = q.order_message;
  else if (q.refuse) refused = (message = q.refuse(lo, hi)) != nullptr;
  if (!refused && q.saved && !limits_apart(lo, hi)) {
    refused = true;
    message = kLimitsTooClose;
  }
  // Storing a refused pair makes it the next round's offer, since limit_offer reads these
  // variables afresh.
  if (!refused || q.on_refusal == LimitRefusal::keep_refused_ask_again) {
    *q.lo = lo;
    *q.hi = hi;
  }
  if (message) TYXANYKEY(message);
  return !refused;
}

}  // namespace

LimitAnswer ask_limit_pair(const LimitQuestion& q) {
  for (;;) {
    LimitRound r = limit_questions(q);
    if (r.given == LimitAnswer::none && q.on_escape == LimitEscape::give_up) return r.given;
    if (q.then) {
      const LimitQuestion& t = *q.then;
      // Read before either pair is checked; unless both first answers came, this unasked offer is
      // what gets checked.
      LimitRound next = limit_offer(t);
      bool given_up = false;
      if (r.given == LimitAnswer::both) {
        next = limit_questions(t);
        given_up = next.given == LimitAnswer::none && t.on_escape == LimitEscape::give_up;
      }
      limit_checks(q, r);
      // Runs even when the first pair was refused; both results are dropped, so neither pair is
      // asked again.
      if (!given_up) limit_checks(t, next);
      return r.given;
    }
    if (limit_checks(q, r) || q.on_refusal == LimitRefusal::keep_old) return r.given;
  }
}
