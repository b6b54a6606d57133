/*
 * Builds the macro lines for each user action, and sorts a line read back into its kind and value
 * field. Both directions rely on the same fixed columns, a two-character tag with the value from
 * column 3, so a width changed in a writer must change in its field reader too.
 */
#include "ui/macrec.h"

#include "common/fmt.h"

namespace {

// Columns col.. col+width-1 (1-based) of a line, as far as it reaches.
std::string columns(std::string_view line, std::size_t col, std::size_t width) {
  // A line that ends before col gives an empty string; substr would throw for a start past the
  // end.
  return line.size() > col - 1 ? std::string(line.substr(col - 1, width)) : std::string();
}

}  // namespace

std::vector<std::string> mac_key_record(std::string_view menu, char key) {
  return {" menu: " + std::string(menu), std::string(".") + key};
}
std::vector<std::string> mac_pause_record() { return {"&  pause the macro", ""}; }
std::string mac_real_record(float x) { return "#r" + fmt_G(x, 12, 5); }
std::string mac_int_record(std::int16_t i) { return "#i" + fmt_I(i, 8); }
std::string mac_text_record(std::string_view text) { return "#s" + std::string(text); }
std::string mac_escape_record() { return "#e"; }

MacLine mac_line_kind(std::string_view line) {
  if (line.starts_with(".")) return MacLine::key;
  if (line.starts_with("&")) return MacLine::pause;
  if (line.starts_with("#r")) return MacLine::real;
  if (line.starts_with("#i")) return MacLine::integer;
  if (line.starts_with("#s")) return MacLine::text;
  if (line.starts_with("#e")) return MacLine::escape;
  return MacLine::other;
}

char mac_line_key(std::string_view line) { return line.size() > 1 ? line[1] : ' '; }

std::string mac_real_field(std::string_view line) { return columns(line, 3, 12); }
std::string mac_int_field(std::string_view line) { return columns(line, 3, 8); }
// The result has exactly n characters whatever the line holds: "#sab" with n = 4 gives "ab" and
// two blanks, so a caller can copy n characters.
std::string mac_text_field(std::string_view line, int n) {
  std::string s = columns(line, 3, static_cast<std::size_t>(n));
  s.resize(static_cast<std::size_t>(n), ' ');
  return s;
}
