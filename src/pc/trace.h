// The text trace of TYRAX_TRACE: "G x y text" for every text drawn on the
// graphics screen (beam position in screen units, trailing blanks removed,
// texts of blanks only skipped) and "C text" for every console line.
#pragma once
#include <string_view>

namespace pc {

void trace_graphics(int ix, int iy, std::string_view cp437);
void trace_console(std::string_view cp437);

}  // namespace pc
