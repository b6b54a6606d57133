// Length of a text as it is drawn.
#include "plot/axes.h"

// Trailing blanks go first, then the text ends before its first NUL: blanks
// ahead of a NUL count (a run of blanks ended by a NUL erases that many cells).
void LENSTR(int& n, std::string_view s) {
  std::size_t k = s.size();
  while (k > 0 && s[k - 1] == ' ') --k;
  std::size_t z = s.substr(0, k).find('\0');
  if (z != std::string_view::npos) k = z;
  n = static_cast<int>(k);
}

int LENSTR(std::string_view s) {
  int n;
  LENSTR(n, s);
  return n;
}
