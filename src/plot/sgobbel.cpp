// Short number texts for axis labels.
#include <algorithm>
#include <string>

#include "plot/axes.h"

void SGOBBEL(char* s, int len, int& n) {
  LENSTR(n, std::string_view(s, static_cast<std::size_t>(len)));
  std::string t(s, static_cast<std::size_t>(n));
  // trailing zeros (and blanks) go, but one digit stays after the point
  while (!t.empty() && (t.back() == '0' || t.back() == ' ')) t.pop_back();
  if (!t.empty() && t.back() == '.') t.push_back('0');
  std::size_t b = t.find_first_not_of(' ');
  t.erase(0, b == std::string::npos ? t.size() : b);
  if (!t.empty() && t.front() == '.') t.insert(t.begin(), '0');
  n = std::min(static_cast<int>(t.size()), std::min(6, len));
  std::fill(s, s + len, ' ');
  std::copy(t.begin(), t.begin() + n, s);
  if (n < len) s[n] = '\0';
}
