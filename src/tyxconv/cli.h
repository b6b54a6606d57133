// The options of tyxconv: the parser, --help, the manual page and the tests read them.
#pragma once
#include "common/cli.h"

extern const cli::Program kConvCli;
