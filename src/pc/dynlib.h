// Libraries opened when the program first needs them rather than at its
// start: the window's (SDL2) when a window is opened, the sound server's and
// the resampler's (JACK, soxr) when the JACK back end is. A headless run on
// the loop maps none of them. The files that call such a library go through
// a table of its functions filled here (`sdl_dl.cpp`, `src/daq/jack_dl.cpp`).
#pragma once
#include <cstddef>

namespace pc {

// Opens the shared library `soname`, or the file the environment variable
// `seam` names when that is set and not empty (an unusual install; the tests'
// library that is not there), and looks up names[0..n) into addr[0..n). The
// library stays open for the rest of the run. When it cannot be opened or a
// name is missing: one line on standard error, "PROGRAM: cannot load WHAT: "
// followed by the loader's own words (which name the file or the symbol),
// and ProgramEnd with status 2 and nothing more for the console.
void open_library(const char* what, const char* seam, const char* soname, const char* const* names, void** addr,
                  std::size_t n);

}  // namespace pc
