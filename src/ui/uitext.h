// The fixed texts and number forms of the command interface, kept apart from
// the drawing so that they can be built and checked without a screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Menu table: line k (1 the menu's own commands, 2 "MISC: ...") of menu
// imenu (a Menu). The FFT LENGTH line depends on the largest FFT length offered.
std::string menu_text(int imenu, int k, int nfftmax);
// The name of a menu as the macro file records it: its first line up to the colon.
std::string menu_name(int imenu, int nfftmax);

// What a key does in menus kMain .. kImpedance (the menus whose keys only
// choose a code and/or another menu). Keys without meaning give false.
struct MenuKey {
  const char* code = nullptr;  // command code chosen, or none
  bool prev = false;           // the command becomes the one held before the key
  int menu = 0;                // menu shown next (0: unchanged)
  bool at_once = false;        // return at once: no bell, beam not moved back
};
bool menu_key(int imenu, char key, MenuKey& act);
// The menu that eXit of the view menu imenu (PHASE .. IMPEDANCE) leads to;
// 0 for the other menus.
int submenu_exit(int imenu);

// Help page of a top-level menu (kMain .. kDiskIo): the console lines in order (the PROCESS page
// with its heading first), trailing blanks removed.
std::vector<std::string> help_page(int imenu, int nfftmax);

// Status header lines 1 and 2 from the current settings (55 and 66 characters).
std::string head_line1();
std::string head_line2();

// Value entry: the default shown in brackets, and the conversion of an entry
// (blanks not significant). A text that is not a number, or a value the
// variable cannot hold, gives false.
std::string newx_default(float x);         // "[" F10.2 or 1PG10.3 "]"
std::string newi_default(std::int16_t i);  // "[" I8 "]"
bool read_real(std::string_view text, float& x);
bool read_int(std::string_view text, std::int16_t& i);

// hhmmssMM.DDY from a date "MM/DD/YY" and a time "hh:mm:ss.cc".
std::string filenm_text(std::string_view date, std::string_view time);
