// Our own 8x8 character set: codes 0-127 and the CP437 glyphs the program
// draws (the double-line frame 185-188, 200-205 and the ohm sign 234).
// Row 0 is the top; bit 7 of a row byte is the leftmost pixel.
#pragma once
#include <cstdint>

namespace pc {

constexpr int kFontW = 8, kFontH = 8;
// The 8 row bytes of a code's glyph; codes without a glyph show as blank.
const std::uint8_t* glyph(std::uint8_t code);
bool has_glyph(std::uint8_t code);

}  // namespace pc
