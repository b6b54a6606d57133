// Value entry of a float (NEWX) and an integer (NEWI): the prompt with the
// current value as default, typed characters with Backspace correction,
// Enter to accept and Escape to abandon; the question is asked again while
// the typed text is not a number the variable can hold.
#include <string>
#include <vector>

#include "gterm/gterm.h"
#include "pc/keyboard.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/macfile.h"
#include "ui/macrec.h"
#include "ui/newplay.h"
#include "ui/rplcel.h"
#include "ui/ui.h"
#include "ui/uitext.h"

namespace {

std::size_t prompt_len(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && s[n] != '\0') ++n;
  return n;
}

bool real_char(int c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == 'E' || c == 'e' || c == '.'; }
bool digit_char(int c) { return c >= '0' && c <= '9'; }

// One pass of the question. Returns iflag (1 Enter, 0 Escape) and the typed
// characters (empty when none are left).
int number_entry(std::string_view prompt, const std::string& deflt, bool (*allowed)(int), std::string& typed) {
  typed.clear();
  int ix0, iy0;
  SEELOC(ix0, iy0);
  std::string_view p = prompt.substr(0, prompt_len(prompt));
  rplcel(p);
  RPLTXT(deflt);
  ANMODE();
  std::vector<int> px(71), py(71);  // where character k+1 is drawn
  SEELOC(px[0], py[0]);
  int iflag = 1;
  std::size_t shown = 0;  // characters drawn at most, for the erase
  for (;;) {
    if (typed.size() + 1 >= 70) break;  // the 70th position ends the entry
    int c = pc::read_key();
    if (c == 0) {  // an extended key: ignored, with its scan code
      pc::read_key();
      continue;
    }
    if (c == pc::kKeyEnter) break;
    if (c == pc::kKeyEsc) {
      iflag = 0;
      break;
    }
    if (c == pc::kKeyBackspace) {
      if (typed.empty()) continue;
      typed.pop_back();
      std::size_t k = typed.size();
      MOVABS(px[k], py[k]);
      RPLTXT(" ");
      MOVABS(px[k], py[k]);
      continue;
    }
    if (!allowed(c)) continue;
    std::size_t k = typed.size();
    MOVABS(px[k], py[k]);
    RPLTXT(std::string(1, static_cast<char>(c)));
    typed.push_back(static_cast<char>(c));
    SEELOC(px[k + 1], py[k + 1]);
    if (typed.size() > shown) shown = typed.size();
  }
  MOVABS(ix0, iy0);
  RPLTXT(std::string(p.size() + deflt.size() + shown, ' '));
  MOVABS(ix0, iy0);
  return iflag;
}

const PlayMsgs real_msgs = {" ERROR: while attempting to read real. Macro disabled.  ",
                            " ERROR: unexpected command line. Macro disabled.  ", nullptr,
                            " ERROR: unexpected integer input. Macro disabled.  ",
                            " ERROR: unexpected string input. Macro disabled.  "};
const PlayMsgs int_msgs = {" ERROR: while attempting to read integer. Macro disabled.  ",
                           " ERROR: unexpected command line. Macro disabled.  ",
                           " ERROR: unexpected real input. Macro disabled.  ", nullptr,
                           " ERROR: unexpected string input. Macro disabled.  "};

}  // namespace

void NEWX(int& iflag, std::string_view prompt, float& x) {
  iflag = 1;
  if (macst.lmacrun) {
    std::string rec;
    if (!newplay(MacLine::real, 70, real_msgs, rec, iflag)) return;
    float v;
    if (read_real(mac_real_field(rec), v)) x = v;
    else newplay_fail(real_msgs.cannot_read, iflag);
    return;
  }
  for (;;) {
    std::string typed;
    iflag = number_entry(prompt, newx_default(x), real_char, typed);
    if (iflag == 0 || typed.empty()) break;
    float v;
    if (read_real(typed.substr(0, 10), v)) {
      x = v;
      break;
    }
  }
  if (macst.lmacrec) mac_write_line(iflag == 1 ? mac_real_record(x) : mac_escape_record());
}

void NEWI(int& iflag, std::string_view prompt, std::int16_t& i) {
  iflag = 1;
  if (macst.lmacrun) {
    std::string rec;
    if (!newplay(MacLine::integer, 70, int_msgs, rec, iflag)) return;
    std::int16_t v;
    if (read_int(mac_int_field(rec), v)) i = v;
    else newplay_fail(int_msgs.cannot_read, iflag);
    return;
  }
  for (;;) {
    std::string typed;
    iflag = number_entry(prompt, newi_default(i), digit_char, typed);
    if (iflag == 0 || typed.empty()) break;
    std::int16_t v;
    if (read_int(typed.substr(0, 8), v)) {
      i = v;
      break;
    }
  }
  if (macst.lmacrec) mac_write_line(iflag == 1 ? mac_int_record(i) : mac_escape_record());
}
