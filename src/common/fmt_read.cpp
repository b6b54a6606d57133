// The read side of the number edits (see fmt.h).
#include <cmath>
#include <cstdlib>

#include "common/fmt.h"

namespace {

// Drops blanks and tabs wherever they stand, so "1 2" reads as 12.
std::string fmt_squeeze(std::string_view f) {
  std::string s;
  for (char c : f)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

// Moves k past a run of digits; false, with k unmoved, when there is none.
bool fmt_digits_at(const std::string& s, std::size_t& k) {
  std::size_t k0 = k;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
  return k > k0;
}

}  // namespace

std::string fmt_field(std::string_view line, int from, int to) {
  std::string f;
  for (int c = from; c <= to; ++c) {
    std::size_t k = static_cast<std::size_t>(c - 1);
    f += k < line.size() ? line[k] : ' ';
  }
  return f;
}

std::optional<float> fmt_read_real(std::string_view field) {
  std::string s = fmt_squeeze(field);
  if (s.empty()) return 0.0f;
  // The accepted text is rebuilt in C notation for strtof.
  std::string num;
  std::size_t k = 0;
  if (s[k] == '+' || s[k] == '-') num += s[k++];
  std::size_t m0 = k;
  bool whole = fmt_digits_at(s, k);
  num.append(s, m0, k - m0);
  bool frac = false;
  if (k < s.size() && s[k] == '.') {
    num += s[k++];
    std::size_t f0 = k;
    frac = fmt_digits_at(s, k);
    num.append(s, f0, k - f0);
  }
  // One side of the point is enough: "5." and ".5" pass, "." or a lone sign does not.
  if (!whole && !frac) return std::nullopt;
  if (k < s.size()) {
    char c = s[k];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') ++k;
    else if (c != '+' && c != '-') return std::nullopt;
    // Every exponent form becomes 'e': "1.5D+02" turns into "1.5e+02", and "1-3" into "1e-3".
    num += 'e';
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) num += s[k++];
    std::size_t e0 = k;
    // The exponent needs a digit and must end the field, so "1e" and "1e5x" are refused.
    if (!fmt_digits_at(s, k) || k != s.size()) return std::nullopt;
    num.append(s, e0, k - e0);
  }
  float v = std::strtof(num.c_str(), nullptr);
  // strtof gives infinity on overflow; a value too small for a float is not refused.
  if (std::isinf(v)) return std::nullopt;
  return v;
}

std::optional<std::int16_t> fmt_read_int(std::string_view field) {
  std::string s = fmt_squeeze(field);
  if (s.empty()) return std::int16_t{0};
  std::size_t k = 0;
  bool neg = false;
  if (s[k] == '+' || s[k] == '-') neg = s[k++] == '-';
  long v = 0;
  std::size_t d0 = k;
  for (; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
    v = v * 10 + (s[k] - '0');
    // Checked at each digit so that a long field cannot overflow v. 32768 passes here because it
    // is valid with a minus sign; without one, the check after the loop refuses it.
    if (v > 32768) return std::nullopt;
  }
  if (k == d0) return std::nullopt;
  if (neg) v = -v;
  if (v > 32767) return std::nullopt;
  return static_cast<std::int16_t>(v);
}
