// Interim: the glyph table lands with its own change.
#include "pc/font.h"

namespace pc {
static const std::uint8_t kBlank[8] = {};
const std::uint8_t* glyph(std::uint8_t) { return kBlank; }
bool has_glyph(std::uint8_t) { return false; }
}  // namespace pc
