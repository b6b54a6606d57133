// Lines of a text as our files hold them: each ended by LF or by CR LF.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

struct TextLine {
  std::string_view text;  // the line without its end
  bool ended = false;     // an LF ended it; false for the bytes after the last LF
};

// The line of text that starts at at; at moves to the start of the next one.
// False when at is at (or past) the end of text: an LF as the text's last byte
// ends its last line, and no empty line follows it.
//
// Only an LF ends a line. One CR just before the LF belongs to the line end,
// and so does one CR as the last byte of a text whose last line is not ended
// (a CR LF cut short). Any other CR is a character of the line.
inline bool next_line(std::string_view text, std::size_t& at, TextLine& line) {
  if (at >= text.size()) return false;
  std::size_t lf = text.find('\n', at);
  line.ended = lf != std::string_view::npos;
  std::size_t end = line.ended ? lf : text.size();
  line.text = text.substr(at, end - at);
  if (!line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
  at = line.ended ? lf + 1 : text.size();
  return true;
}

// Every line of text, in order, as next_line gives them.
inline std::vector<TextLine> split_lines(std::string_view text) {
  std::vector<TextLine> lines;
  std::size_t at = 0;
  for (TextLine l; next_line(text, at, l);) lines.push_back(l);
  return lines;
}
