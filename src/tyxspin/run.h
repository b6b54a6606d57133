// tyxspin's command line: a folder of responses on two orbits to the
// directivity curves and their files.
#pragma once

#include "common/cli.h"

// Exit status 0 done, 1 a file not written, 2 a usage error or a bad set
// (one line on standard error), 130 a capture stopped.
int tyxspin_main(int argc, const char* const* argv);

// The options: the parser, --help, the manual page and the tests read them.
extern const cli::Program kSpinCli;
