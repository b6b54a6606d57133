// tyxsweep as a routine: what main runs, and what the tests run with a back
// end of their own.
#pragma once
#include "daq/backend.h"

// Exit status 0 when every file is written (the summary on standard output),
// 1 when the back end took no record or a file could not be written, 2 for a
// command-line or configuration error (one line on standard error), 130 after
// a break (Ctrl-C) before the files were written, none of which then are.
// backend: null for the one TYRAX_ADC chooses.
int tyxsweep_main(int argc, const char* const* argv, AcqBackend* backend);
