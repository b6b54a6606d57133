// The two ways control leaves the normal flow.
#pragma once
#include <string>
#include <utility>
#include <vector>

// A fatal end (or Quit): main leaves graphics (closes the terminal), writes
// the earlier lines and then the message to the console (the message when
// not empty) and exits with the status. The routine that ends the program
// leaves the screen to main: its lines appear on the text screen.
struct ProgramEnd {
  std::string message;               // the last console line
  int status = 1;
  std::vector<std::string> earlier;  // console lines before the message

  ProgramEnd(std::string msg = {}, int st = 1, std::vector<std::string> before = {})
      : message(std::move(msg)), status(st), earlier(std::move(before)) {}
};

// Ctrl-C / Ctrl-Break: abandons what is running; the main routine catches it
// at its restart entry.
struct BreakRestart {};
