// The keyboard as DOS shows it: a queue of key bytes. ASCII and control codes
// (Ctrl-O = 15, Enter 13, Esc 27, Backspace 8, Tab 9) are one byte; extended
// keys are 0 followed by the scan code (arrows Up 72, Left 75, Right 77,
// Down 80, Home 71, PgUp 73, End 79, PgDn 81, F1-F10 59-68).
//
// Every poll pumps the front end. Ctrl-C, Ctrl-Break (and SIGINT) throw
// BreakRestart from the poll; a finished key script ends the program
// (ProgramEnd "key script exhausted", status 3); closing the window ends it
// as Quit would (ProgramEnd with status 0).
#pragma once

namespace pc {

enum : int {
  kKeyEnter = 13, kKeyEsc = 27, kKeyBackspace = 8, kKeyTab = 9,
  kScanF1 = 59, kScanF10 = 68, kScanHome = 71, kScanUp = 72, kScanPgUp = 73,
  kScanLeft = 75, kScanRight = 77, kScanEnd = 79, kScanDown = 80, kScanPgDn = 81,
};

bool key_waiting();  // is a key waiting? (does not take it)
int read_key();      // waits for and takes one byte, no echo
// Waits for and takes one whole key: an extended key's 0 and its scan code
// together, so the scan code never reaches the next reader as a letter.
// Returns the byte, or kExtendedKey + scan code.
constexpr int kExtendedKey = 256;
int read_whole_key();
void flush_keys();   // drops the bytes waiting in the buffer

// Waits for a person: returns once a key is waiting, a mouse button was
// pressed or the mouse moved. The window sleeps meanwhile (waking often
// enough for SIGINT); it returns at once while the key script still has
// inputs or one of these is already there. Headless it never sleeps and
// takes nothing: the polls that follow deliver the script as before.
// Loops that poll key_waiting() and the mouse call it on each pass.
void wait_input();

// Keeps the front end alive while the program waits on something other than
// a person (a sound card's record): the screen shown, window events handled,
// a break (Ctrl-C or Ctrl-Break typed or next in the key script, SIGINT)
// thrown as BreakRestart. Every other input stays where it is, and an
// exhausted key script does not end the program here.
void pump_events();
// pump_events, then: is Escape the next key? If so it is taken; any other
// key stays for its reader. A poll for a key: an <Idle N> of the script
// answers no N times.
bool escape_pressed();
// How many times pump_events has run (tests: a wait that pumps).
unsigned long pump_count();

}  // namespace pc
