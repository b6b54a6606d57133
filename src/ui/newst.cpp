// Value entry of a text: the current text is the default; the first typed
// character or Backspace clears it.
#include <algorithm>
#include <cstring>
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

namespace {

int len_trim(const char* s, int n) {
  while (n > 0 && s[n - 1] == ' ') --n;
  return n;
}

const PlayMsgs text_msgs = {" ERROR: while attempting to read string. Macro disabled.  ",
                            " ERROR: unexpected command line. Macro disabled.  ",
                            " ERROR: unexpected real value. Macro disabled.  ",
                            " ERROR: unexpected integer value. Macro disabled.  ", nullptr};

}  // namespace

void NEWST(int& iflag, std::string_view prompt, char* text, int n) {
  iflag = 1;
  if (macst.lmacrun) {
    std::string rec;
    if (!newplay(MacLine::text, 80, text_msgs, rec, iflag)) return;
    std::string field = mac_text_field(rec, n);
    for (int k = 0; k < n; ++k) text[k] = field[static_cast<std::size_t>(k)];
    return;
  }

  const std::string saved(text, n);
  std::size_t pn = 0;
  while (pn < prompt.size() && prompt[pn] != '\0') ++pn;
  std::string_view p = prompt.substr(0, pn);
  int ix0, iy0, fx, fy;
  SEELOC(ix0, iy0);
  rplcel(p);
  SEELOC(fx, fy);
  int lp = std::min(75, len_trim(p.data(), static_cast<int>(p.size())));
  int lt = std::min(75, len_trim(text, n));
  RPLTXT(std::string_view(text, lt));
  MOVABS(fx, fy);

  std::vector<int> px(n + 2), py(n + 2);  // where character k is drawn (1-based)
  px[1] = fx;
  py[1] = fy;
  bool cleared = false;
  int k = 1;       // the current character
  int most = 0;    // characters typed at most, for the erase
  for (;;) {
    int c = pc::read_key();
    if (c == 0) {  // an extended key: ignored, with its scan code
      pc::read_key();
      continue;
    }
    if (c == pc::kKeyEsc) {
      iflag = 0;
      break;
    }
    if (c == pc::kKeyEnter) break;
    bool printable = c >= 32 && c <= 122;
    if (!printable && c != pc::kKeyBackspace) continue;
    if (!cleared) {
      cleared = true;
      std::memset(text, ' ', n);
      MOVABS(fx, fy);
      RPLTXT(std::string(lt, ' '));
      MOVABS(fx, fy);
    }
    if (c == pc::kKeyBackspace) {
      if (k > 1) --k;
      MOVABS(px[k], py[k]);
      RPLTXT(" ");
      MOVABS(px[k], py[k]);
      text[k - 1] = ' ';
      if (k == 1) BELL();
      continue;
    }
    text[k - 1] = static_cast<char>(c);
    MOVABS(px[k], py[k]);
    rplcel(std::string(1, static_cast<char>(c)));
    ++k;
    SEELOC(px[k], py[k]);
    most = std::max(most, k - 1);
    if (lp + (k - 1) >= 70 || k - 1 >= n) break;
  }
  // Escape leaves the text as it was before the question.
  if (iflag == 0) std::memcpy(text, saved.data(), n);

  // Everything drawn goes, also a default longer than the entry line (a
  // label read from the setup file can be).
  MOVABS(ix0, iy0);
  RPLTXT(std::string(static_cast<int>(p.size()) + (cleared ? most : lt), ' '));
  MOVABS(ix0, iy0);

  if (macst.lmacrec) mac_write_line(iflag == 1 ? mac_text_record(std::string_view(text, n)) : mac_escape_record());
}
