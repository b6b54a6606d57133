// Start and end of the PC: picks the front end from TYRAX_UI, loads the key
// script of TYRAX_KEYS, installs the SIGINT handler; at the end writes
// final.png into TYRAX_SHOTS and closes the window.
#pragma once
#include <signal.h>

#include <cstddef>
#include <string>

namespace pc {

struct SessionConfig {
  bool window = false;       // the SDL window, else headless
  std::string script;        // key-script text, played first
  bool mouse = false;        // headless: a mouse driver is present (the window always has one)
  std::string trace_path;    // TYRAX_TRACE ("" = none)
  std::string shots_dir;     // TYRAX_SHOTS ("" = none)
};

// The longest key script TYRAX_KEYS may name: far above any run of keys a
// person or a test would write.
constexpr std::size_t kKeyScriptMaxBytes = std::size_t{16} << 20;

// From the environment (the automation interface). Throws ProgramEnd with
// status 2 for a configuration error: an unknown TYRAX_UI, a key script that
// cannot be read, is not a regular file (a FIFO or a device is refused at
// once, never waited on), is larger than kKeyScriptMaxBytes or is malformed,
// a TYRAX_SHOTS that is not a directory, a trace file that cannot be written,
// no display for a window. Without TYRAX_KEYS a headless run reads its keys
// from standard input, to its end.
void pc_start();
// The same from an explicit configuration (tests).
void pc_start_with(const SessionConfig& cfg);
void pc_finish();  // idempotent: final.png, trace closed, window closed

// Shows the current screen (window) without waiting for input.
void present();

// <Shot NAME>: writes NAME.png into TYRAX_SHOTS (nothing when unset).
void take_shot(const std::string& name);

// Ctrl-C held back for the life of the object (a set of files being put in
// place, which must not end part old, part new); a SIGINT that came meanwhile
// is seen when it ends.
struct HoldBreak {
  sigset_t old;
  HoldBreak() {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGINT);
    sigprocmask(SIG_BLOCK, &s, &old);
  }
  ~HoldBreak() { sigprocmask(SIG_SETMASK, &old, nullptr); }
  HoldBreak(const HoldBreak&) = delete;
  HoldBreak& operator=(const HoldBreak&) = delete;
};

}  // namespace pc
