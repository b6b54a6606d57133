// The setup file "tyxdef.sav": the settings of a run, one labelled value per
// line, lines ended by CR LF.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "pc/replace_file.h"

// Installs the built-in defaults, then reads "tyxdef.sav" over them. A missing
// file, or one that cannot be opened (a directory of that name, no read
// permission), leaves the defaults. A malformed or short file, one holding a
// value the program cannot work with, one that is not a regular file or is
// larger than kSetupMaxBytes ends the program: the two console lines of the
// read error, then one that names the line and what is wrong with it. A pair
// of equal limits installs that pair's defaults, with a console line.
void TYXRDF();
// Writes the current settings to "tyxdef.sav" (sV_setup) through
// pc::replace_file. A file the user may not write is refused with the
// command's open-error message and left as it is; the program runs on.
void TYXWDF();

constexpr long kSetupMaxBytes = 64 * 1024;  // far above the 34 lines the writer makes

// What reading a setup text gave: ok (installed), or why it was refused (one
// sentence, "Line 19 (volt): ..."); notices for the console when ok.
struct SetupRead {
  bool ok = false;
  std::string why;
  std::vector<std::string> notices;
  explicit operator bool() const { return ok; }
};

// The parts of the two commands, for the commands themselves and for tests.
void rdfdef();                              // the defaults only
std::string wdflines();                     // lines 1-34 of the current settings, CR LF each
SetupRead rdflines(std::string_view text);  // reads text over the state; nothing changes when refused
pc::Saved wdfsave(const std::string& path); // writes wdflines() safely over path
// The clock period (us) TYXRDF will install: the setup file's when it can be
// read, else the default's. Reads without changing anything (the program's
// start asks it before the start-up notice, which warns about that clock).
std::int16_t setup_clock();
