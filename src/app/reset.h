// The whole program back to its start: the state blocks and the state each
// folder keeps of its own (terminal, menu bar, acquisition, scratch files,
// macro file, views). Tests call it before each case.
#pragma once

void reset_program_state();
