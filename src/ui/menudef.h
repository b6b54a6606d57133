// A menu of the menu bar as a table: one row per key, in the order they are
// drawn, so that the same rows give the two lines on the bar and what each
// key does. The program defines its menus and installs them at start-up
// (reader_hooks.menus); the command reader draws and answers from them.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "state/command.h"
#include "state/menu.h"

// Where a row is drawn: on the menu's own line (after its title), on the
// second line (after "MISC:"), or not at all (a key the lines do not show:
// Escape).
enum MenuLine : std::uint8_t { kOwnLine, kMiscLine, kNotShown };

constexpr int kNoValue = -1;

struct MenuRow {
  MenuLine line;
  const char* label;            // the word as drawn, its capital letter the key; nullptr when not shown
  char key;                     // the key, lower case; 27 for Escape
  Command cmd = Command::none;   // the command chosen; none: no command
  int next = 0;                 // the Menu shown next; 0: the same
  bool held = false;            // chooses the command held before the key (a view menu's eXit)
  bool at_once = false;         // the reader returns at once: no bell, the beam stays on the bar
  int value = kNoValue;         // a settings menu: the value the key gives its setting
  int from_nfft = 0;            // offered only when the largest FFT length is at least this
};

struct MenuDef {
  const char* title;  // the first line up to its colon
  std::span<const MenuRow> rows;
  // A settings menu: what every key does once its row has been taken (row is
  // nullptr for a key that has none), the setting itself and the header or
  // frame drawn again. Returns the command the key chooses, if any (none:
  // the row's own choice stands).
  Command (*apply)(const MenuRow* row) = nullptr;
  // The first line is drawn only for a largest FFT length this accepts
  // (nullptr: always).
  bool (*drawn)(int nfftmax) = nullptr;
};

// Line k (1 the menu's own commands, 2 "MISC: ...") as drawn for the largest
// FFT length nfftmax.
std::string menu_line(const MenuDef& m, int k, int nfftmax);
// The name of a menu as the macro file records it: its first line up to the colon.
std::string menu_line_name(const MenuDef& m, int nfftmax);
// The row that answers key, or nullptr.
const MenuRow* menu_row(const MenuDef& m, char key, int nfftmax);
// The menu that eXit leads to; 0 for a menu without eXit.
int menu_exit(const MenuDef& m);
