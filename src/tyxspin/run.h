// tyxspin's command line: a folder of responses on two orbits to the
// directivity curves and their files.
#pragma once

extern const char* const kSpinUsage;
int tyxspin_main(int argc, const char* const* argv);
