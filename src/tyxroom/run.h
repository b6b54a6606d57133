// tyxroom as a routine: what main runs, and what the tests run.
#pragma once
#include "common/cli.h"

// Exit status 0 when the figures are made and every file is written (the
// table on standard output), 1 when a file could not be written, 2 for a
// command-line error or an input the figures cannot come from (one line on
// standard error naming the option or the file); nothing written then.
int tyxroom_main(int argc, const char* const* argv);

// The options: the parser, --help, the manual page and the tests read them.
extern const cli::Program kRoomCli;
