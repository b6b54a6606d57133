// Number forms of value entry: the bracketed default, and the reading of a
// typed or recorded number as a number field (blanks not significant).
#include <cmath>
#include <optional>
#include <string>

#include "common/fmt.h"
#include "ui/uitext.h"

std::string newx_default(float x) {
  float a = std::fabs(x);
  return "[" + (a > 0.1f && a <= 10000.0f ? fmt_F(x, 10, 2) : fmt_G(x, 10, 3, 1)) + "]";
}

std::string newi_default(std::int16_t i) { return "[" + fmt_I(i, 8) + "]"; }

// A typed entry or a played-back record is read as a number field, except
// that one of blanks only is no number (it holds no digit) rather than zero.
namespace {
bool blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }
}  // namespace

bool read_real(std::string_view text, float& x) {
  std::optional<float> v = blank(text) ? std::nullopt : fmt_read_real(text);
  if (v) x = *v;
  return v.has_value();
}

bool read_int(std::string_view text, std::int16_t& i) {
  std::optional<std::int16_t> v = blank(text) ? std::nullopt : fmt_read_int(text);
  if (v) i = *v;
  return v.has_value();
}

std::string filenm_text(std::string_view date, std::string_view time) {
  std::string d(date), t(time);
  d.resize(8, ' ');
  t.resize(11, ' ');
  return t.substr(0, 2) + t.substr(3, 2) + t.substr(6, 2) + d.substr(0, 2) + "." + d.substr(3, 2) + d.substr(7, 1);
}
