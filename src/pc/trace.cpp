#include "pc/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/program_end.h"
#include "pc/console.h"

namespace pc {

FILE* trace_file = nullptr;  // opened by the session from TYRAX_TRACE
std::string trace_path;      // its name, for the message when it cannot be written

namespace {

std::string trimmed(std::string_view s) {
  std::size_t k = s.find('\0');
  if (k == std::string_view::npos) k = s.size();
  while (k > 0 && s[k - 1] == ' ') --k;
  return std::string(s.substr(0, k));
}

// A trace that misses lines would tell whoever reads it a false story: the
// first line that cannot be written ends the run (status 2, as the other
// faults of the automation's settings), the trace closed first so that the
// message itself goes to the console alone.
void put(const std::string& line) {
  if (!trace_file) return;
  errno = 0;
  bool ok = std::fputs(line.c_str(), trace_file) >= 0 && std::fputc('\n', trace_file) != EOF;
  ok = std::fflush(trace_file) == 0 && ok;
  if (ok) return;
  const int e = errno;
  std::fclose(trace_file);
  trace_file = nullptr;
  throw ProgramEnd{utf8_to_cp437("TYRAX_TRACE: cannot write " + trace_path + ": " +
                                 (e ? std::strerror(e) : "write error")),
                   2};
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
