// Length of a text as it is drawn.
#include "plot/axes.h"

void LENSTR(int& n, std::string_view s) {
  std::size_t k = s.find('\0');
  if (k == std::string_view::npos) k = s.size();
  while (k > 0 && s[k - 1] == ' ') --k;
  n = static_cast<int>(k);
}

int LENSTR(std::string_view s) {
  int n;
  LENSTR(n, s);
  return n;
}
