// Shared between the files of the PC layer; nothing outside src/pc includes it.
#pragma once
#include <string>
#include <vector>

#include "pc/frontend.h"
#include "pc/keyscript.h"

namespace pc {

FrontEnd* frontend();  // null before pc_start
void input_reset(std::vector<Input> script, bool mouse);
bool shots_enabled();
void clear_sigint();
void remember_graphics_screen();  // called on a switch from graphics to text mode

}  // namespace pc
