// The main routine and the start-up state.
#pragma once

void TYXID();    // start-up, command loop, restart entry; returns on Quit
void TYXINIT();  // flags, mouse, banner, start-up acquisition, terminal
// The text-line positions below the home line, from the character size (the
// terminal must be open).
void tyxlines();
