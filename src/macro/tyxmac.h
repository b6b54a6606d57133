// Starting and stopping macro recording and playback, and the function keys
// F1-F10 bound to macro files by "tyxkeys.sav". The command reader calls
// these for Ctrl-O, Ctrl-R and the function keys; TYXMAC_INIT (app) resets.
#pragma once
#include <string>
#include <string_view>

void TYXMAC_ON();          // start recording (Ctrl-O)
void TYXMAC_OFF();         // stop recording (Ctrl-O while recording)
void TYXMAC_RUN(int mode); // start playback: 1 ask for the file, 2 macfile as TYXMAC_KEYS left it
void TYXMAC_KEYS(int& k);  // macfile from the binding of Fk; k = 0 when there is none

// The key table, one line at a time (at most 80 characters, no line end).
// keys_binds: the line binds function key k ("F" or "f", then k in columns
// 2-3). keys_name: the macro file name of such a line, the first run of
// non-blank characters from column 4 on (empty when there is none).
bool keys_binds(std::string_view line, int k);
std::string keys_name(std::string_view line);

// What looking up key k in a whole table text gives: the line found, or the
// end of the text first. A name longer than fits in macfile (40 characters)
// is refused with the too-long message, as is one of 42 or more.
enum class KeysFound { name, no_name, too_long, eof };
constexpr std::size_t kMacNameMax = 40;
KeysFound keys_lookup(std::string_view text, int k, std::string& name);
// The same for one line already known to bind its key.
KeysFound keys_check(std::string_view line, std::string& name);

// The first line of a macro file: the date and the time to the hundredth's point.
std::string mac_header(const std::string& date, const std::string& time);
