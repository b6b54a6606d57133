/*
 * Draws the menu lines and looks up keys from the same rows under the same FFT-length test, so a
 * command left off the bar for its length does not answer its key either.
 */
#include "ui/menudef.h"

namespace {

bool offered(const MenuRow& r, int nfftmax) { return nfftmax >= r.from_nfft; }

}  // namespace

std::string menu_line(const MenuDef& m, int k, int nfftmax) {
  // An undrawn first line lacks even its colon, so menu_line_name then returns an empty name.
  if (k == 1 && m.drawn && !m.drawn(nfftmax)) return std::string();
  const MenuLine which = k == 1 ? kOwnLine : kMiscLine;
  std::string s = k == 1 ? m.title : "MISC";
  s += ':';
  for (const MenuRow& r : m.rows)
    if (r.line == which && r.label && offered(r, nfftmax)) (s += ' ') += r.label;
  return s;
}

std::string menu_line_name(const MenuDef& m, int nfftmax) {
  std::string s = menu_line(m, 1, nfftmax);
  std::size_t c = s.find(':');
  return c == std::string::npos ? s : s.substr(0, c);
}

const MenuRow* menu_row(const MenuDef& m, char key, int nfftmax) {
  for (const MenuRow& r : m.rows)
    if (r.key == key && offered(r, nfftmax)) return &r;
  return nullptr;
}

int menu_exit(const MenuDef& m) {
  for (const MenuRow& r : m.rows)
    if (r.key == 'x') return r.next;
  return 0;
}
