// The two ways control leaves the normal flow.
#pragma once
#include <string>

// A fatal end (or Quit): main closes the terminal, writes the message to the
// console (when not empty) and exits with the status.
struct ProgramEnd {
  std::string message;
  int status = 1;
};

// Ctrl-C / Ctrl-Break: abandons what is running; the main routine catches it
// at its restart entry.
struct BreakRestart {};
