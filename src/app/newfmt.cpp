// Number forms of value entry: the bracketed default, and the reading of a
// typed or recorded number as a Fortran input field (blanks not significant).
#include <cmath>
#include <cstdlib>
#include <string>

#include "app/uitext.h"
#include "common/fmt.h"

std::string newx_default(float x) {
  float a = std::fabs(x);
  return "[" + (a > 0.1f && a <= 10000.0f ? fmt_F(x, 10, 2) : fmt_G(x, 10, 3, 1)) + "]";
}

std::string newi_default(std::int16_t i) { return "[" + fmt_I(i, 8) + "]"; }

// A real field: [sign] digits [. digits] or [sign] . digits, then optionally an
// exponent letter (E, e, D or d) [sign] digits, or sign digits. At least one
// digit in the mantissa; a value beyond the single-precision range is refused.
bool read_real(std::string_view text, float& x) {
  std::string s;
  for (char c : text)
    if (c != ' ') s.push_back(c);
  std::size_t k = 0, n = s.size();
  std::string num;
  if (k < n && (s[k] == '+' || s[k] == '-')) num.push_back(s[k++]);
  int digits = 0;
  while (k < n && s[k] >= '0' && s[k] <= '9') { num.push_back(s[k++]); ++digits; }
  if (k < n && s[k] == '.') {
    num.push_back(s[k++]);
    while (k < n && s[k] >= '0' && s[k] <= '9') { num.push_back(s[k++]); ++digits; }
  }
  if (digits == 0) return false;
  if (k < n) {
    bool letter = s[k] == 'E' || s[k] == 'e' || s[k] == 'D' || s[k] == 'd';
    if (letter) ++k;
    std::string ex;
    if (k < n && (s[k] == '+' || s[k] == '-')) ex.push_back(s[k++]);
    else if (!letter) return false;
    int edigits = 0;
    while (k < n && s[k] >= '0' && s[k] <= '9') { ex.push_back(s[k++]); ++edigits; }
    if (edigits == 0 || k < n) return false;
    num += "e" + ex;
  }
  float v = std::strtof(num.c_str(), nullptr);
  if (std::isinf(v) || std::isnan(v)) return false;
  x = v;
  return true;
}

// An integer field: [sign] digits, within 16 bits.
bool read_int(std::string_view text, std::int16_t& i) {
  std::string s;
  for (char c : text)
    if (c != ' ') s.push_back(c);
  std::size_t k = 0;
  bool neg = false;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) neg = s[k++] == '-';
  if (k == s.size()) return false;
  long v = 0;
  for (; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    v = v * 10 + (s[k] - '0');
    if (v > 32768) return false;
  }
  if (neg) v = -v;
  if (v < -32768 || v > 32767) return false;
  i = static_cast<std::int16_t>(v);
  return true;
}

std::string filenm_text(std::string_view date, std::string_view time) {
  std::string d(date), t(time);
  d.resize(8, ' ');
  t.resize(11, ' ');
  return t.substr(0, 2) + t.substr(3, 2) + t.substr(6, 2) + d.substr(0, 2) + "." + d.substr(3, 2) + d.substr(7, 1);
}
