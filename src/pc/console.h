// The console: the 80x25 text screen, written like DOS writes it, mirrored to
// standard output as UTF-8 and, line by line, to the trace.
#pragma once
#include <string>
#include <string_view>

namespace pc {

void console_clear();                     // blank text screen, cursor home
void console_set_cursor(int row, int col);
void console_write(std::string_view cp437);  // CR, LF, TAB (8-column stops), BEL handled
void console_line(std::string_view cp437);   // the text, then CR LF
void bell();

// CP437 to UTF-8 (for standard output and the trace) and back.
std::string cp437_to_utf8(std::string_view s);
// Characters without a CP437 code become '?'.
std::string utf8_to_cp437(std::string_view s);

}  // namespace pc
