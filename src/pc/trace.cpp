/*
 * Both trace calls cut their text at its first NUL, drop trailing blanks and pass one line to put,
 * which does nothing while trace_file is null.
 */
#include "pc/trace.h"

#include <cstdio>
#include <string>

#include "pc/console.h"

namespace pc {

FILE* trace_file = nullptr;  // opened by the session from TYRAX_TRACE

namespace {

std::string trimmed(std::string_view s) {
  std::size_t k = s.find('\0');
  if (k == std::string_view::npos) k = s.size();
  while (k > 0 && s[k - 1] == ' ') --k;
  return std::string(s.substr(0, k));
}

void put(const std::string& line) {
  if (!trace_file) return;
  std::fputs(line.c_str(), trace_file);
  std::fputc('\n', trace_file);
  // Flushing after each line keeps what was already traced even if the program ends abnormally.
  std::fflush(trace_file);
}

}  // namespace

void trace_graphics(int ix, int iy, std::string_view text) {
  std::string t = trimmed(text);
  if (t.empty()) return;
  put("G " + std::to_string(ix) + " " + std::to_string(iy) + " " + cp437_to_utf8(t));
}

void trace_console(std::string_view text) {
  std::string t = trimmed(text);
  put(t.empty() ? std::string("C") : "C " + cp437_to_utf8(t));
}

}  // namespace pc
