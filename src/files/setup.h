// The setup file "tyxdef.sav": the settings of a run, one labelled value per
// line, lines ended by CR LF.
#pragma once
#include <string>
#include <string_view>

// Installs the built-in defaults, then reads "tyxdef.sav" over them. A missing
// file leaves the defaults; a malformed or short file, or one holding a value
// the program cannot work with, ends the program with the two console lines.
void TYXRDF();
// Writes the current settings to "tyxdef.sav" (sV_setup).
void TYXWDF();

// The parts of the two commands, for the commands themselves and for tests.
void RDFDEF();                             // the defaults only
std::string WDFLINES();                    // lines 1-34 of the current settings, CR LF each
bool RDFLINES(std::string_view text);      // reads text over the state; false when malformed
bool WDFSAVE(const std::string& path);     // writes WDFLINES() safely over path
