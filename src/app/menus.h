// The program's menus and help: the 18 menus of the menu bar as the tables
// the command reader draws and answers from, their lines, and the help pages
// of the top-level menus.
#pragma once
#include <string>
#include <vector>

#include "state/command.h"
#include "ui/menudef.h"

// The menus kMain .. kGrid in order (index imenu - 1); install_reader_hooks
// hands them to the command reader.
const MenuDef* program_menus();

// Line k (1 the menu's own commands, 2 "MISC: ...") of menu imenu (a Menu) as
// drawn; empty for a menu or line there is not. The FFT LENGTH line depends
// on the largest FFT length offered.
std::string menu_text(int imenu, int k, int nfftmax);
// The name of a menu as the macro file records it: its first line up to the colon.
std::string menu_name(int imenu, int nfftmax);
// The menu that eXit of the view menu imenu (PHASE .. IMPEDANCE) leads to;
// 0 for the other menus.
int submenu_exit(int imenu);

// Help page of a top-level menu (kMain .. kDiskIo): the console lines in order (the PROCESS page
// with its heading first), trailing blanks removed.
std::vector<std::string> help_page(int imenu, int nfftmax);
// Help: the page of the top-level menu on the bar, when code is Help.
void TYXHLP(Command code);
