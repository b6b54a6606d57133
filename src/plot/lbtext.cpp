// The text of an axis-end number: fixed point for moderate magnitudes, one
// significant decimal in exponent form for the rest.
#include <cmath>

#include "common/fmt.h"
#include "common/text.h"
#include "plot/axes.h"

std::string lbtext(float v) {
  Text<72> s;
  int n = 0;
  float a = std::fabs(v);
  if (v == 0.0f || (a >= 0.001f && a < 1000.0f)) {
    s = fmt_F(v, 8, 3);
    SGOBBEL(s.c, 72, n);
    return std::string(s.c, static_cast<std::size_t>(n));
  }
  std::string e = fmt_E(v, 8, 1, 1);
  std::string t;
  for (char c : e)
    if (c != ' ') t.push_back(c);
  return t;
}
