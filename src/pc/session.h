// Start and end of the PC: picks the front end from TYRAX_UI, loads the key
// script of TYRAX_KEYS, installs the SIGINT handler; at the end writes
// final.png into TYRAX_SHOTS and closes the window.
#pragma once
#include <string>

namespace pc {

// Throws ProgramEnd (status 2) for a configuration error: an unknown
// TYRAX_UI, an unreadable or malformed key script, no display for a window.
void pc_start();
void pc_finish();  // idempotent

// Shows the current screen (window) without waiting for input.
void present();

// <Shot NAME>: writes NAME.png into TYRAX_SHOTS (nothing when unset).
void take_shot(const std::string& name);

}  // namespace pc
