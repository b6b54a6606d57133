// The fixed texts and number forms of the command interface, kept apart from
// the drawing so that they can be built and checked without a screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Status header lines 1 and 2 from the current settings (55 and 66 characters).
std::string head_line1();
std::string head_line2();

// Value entry: the default shown in brackets, and the conversion of an entry
// (blanks not significant). A text that is not a number, or a value the
// variable cannot hold, gives false.
std::string newx_default(float x);         // "[" F10.2 or 1PG10.3 "]"
std::string newi_default(std::int16_t i);  // "[" I8 "]"
bool read_real(std::string_view text, float& x);
bool read_int(std::string_view text, std::int16_t& i);

// hhmmssMM.DDY from a date "MM/DD/YY" and a time "hh:mm:ss.cc".
std::string filenm_text(std::string_view date, std::string_view time);
