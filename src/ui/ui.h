// Services of the command interface that the views, measurements, files and
// macros call: the command reader and menu bar, value entry, the status
// header, the busy notice, curve colours and the colour dialog.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/text.h"
#include "state/command.h"
#include "state/menu.h"

struct MenuDef;  // ui/menudef.h

// Command line, menu bar and key reader
// What the command reader reads or starts but lives above it: the menus
// themselves, the cursor readout (the arrows and mouse buttons), Ctrl-R (play
// a macro), Ctrl-O (start or stop recording) and F1..F10 (the macro bound to
// the key). The program installs them at start-up; a hook left empty makes
// its key do nothing, and without menus the bar is blank.
struct ReaderHooks {
  const MenuDef* menus = nullptr;      // the program's menus, kMain .. kGrid in order
  void (*cursor_readout)() = nullptr;
  void (*macro_play)() = nullptr;
  void (*macro_record)() = nullptr;    // on or off, as recording is now
  void (*function_key)(int k) = nullptr;
};
extern ReaderHooks reader_hooks;
void TYXCHR();                           // leaves the chosen command in cmdst.cmd
void PRINTMENU(std::string_view line);   // a menu line at the beam, key letters in icolmap(kColorMenuKey)
void TYXPROMPT();                        // erase both menu lines, beam at the first
void TYXANYKEY(std::string_view message);  // message, " Hit any key to continue.", one key
// As TYXANYKEY, with the system's reason for a failed save (an errno value) on the line
// after the message, before " Hit any key to continue."; no reason (0): TYXANYKEY itself.
void anykey_with_reason(std::string_view message, int err);
void M_GCHAR(char& key);                 // a key, or the code 1/2 for the left/right button
void BELL();
// A view's own menu: shows menu m (PHASE .. IMPEDANCE) and reads commands
// with TYXCHR, handing each command to handle, until eXit (or Escape where it
// leaves the menu), until handle answers false, or until a handled command
// took the bar to the menu the view came from (Keep_edit, or eXit of a menu
// reached through it: ENVELOPE from TIME). eXit's command is not handed over;
// the command that ends it stays in cmdst.cmd, the menu in cmdst.imenu.
void run_submenu(Menu m, const std::function<bool(Command cmd)>& handle);

// Value entry (iflag: 1 accepted, 0 Escape)
void NEWX(int& iflag, std::string_view prompt, float& x);
void NEWI(int& iflag, std::string_view prompt, std::int16_t& i);
void NEWST(int& iflag, std::string_view prompt, char* text, int n);  // a text of n characters in/out
template <std::size_t N>
void NEWST(int& iflag, std::string_view prompt, Text<N>& text) { NEWST(iflag, prompt, text.c, static_cast<int>(N)); }
void NEWL(bool& answer, std::string_view prompt);
void FILENM(char* name, int n);  // n characters out: a name from the time and date
template <std::size_t N>
void FILENM(Text<N>& name) { FILENM(name.c, static_cast<int>(N)); }

// Status header, plot label, busy notice, colours
// Clears the page and draws the frequency-response frame for the current
// settings: header, date block, plot label, grid, labels; leaves the curve
// window (hertz and volts) set for the curve routines.
void TYXAX();
void TYXHEAD();
void HEADER(std::string_view text);
void WAIT_PLS();
void UNWAIT_PLS();
// The busy notice with the reason it lasts (at most 27 characters, so that
// UNWAIT_PLS takes it all away).
void busy_notice(std::string_view why);
void GCLR();
