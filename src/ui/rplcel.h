// Screen text that keeps its cells: RPLTXT at the beam, then the beam moved
// over every character up to a NUL, trailing blanks included, so that
// prompts, menu words and header fields keep their widths on the line.
#pragma once
#include <string_view>

void rplcel(std::string_view text);
