// The main routine and the start-up state.
#pragma once

void TYXID();    // start-up, command loop, restart entry; returns on Quit
void TYXINIT();  // flags, mouse, banner, start-up acquisition, terminal
