// The main routine and the start-up state.
#pragma once
#include "state/command.h"

void TYXID();    // start-up, command loop, restart entry; returns on Quit
// The routine the command loop runs for a command; it returns the command it
// hands on to (none: nothing follows). nullptr for none and for the commands
// only the views' own menus choose (liNear, loG ...).
using CommandRoutine = Command (*)();
CommandRoutine command_routine(Command c);
void TYXINIT();  // flags, mouse, banner, start-up acquisition, terminal
// The two halves of the start-up: what is done once per run (scratch unit,
// macro state, the first answers), and what a break restart does again (the
// banner, the start-up acquisition, the setup file, the empty frame).
void start_once();
// The routines the command reader starts (ReaderHooks, ui/ui.h); start_once
// installs them.
void install_reader_hooks();
void start_frame();
// The text-line positions below the home line, from the character size (the
// terminal must be open).
void tyxlines();
