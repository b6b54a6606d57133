// The command reader: shows the menu bar, takes keys from the keyboard, the
// mouse buttons or a macro being played, moves between the 18 menus and
// returns as soon as a key has chosen a command (left in cmdst.cmd). The
// menus are the program's tables (reader_hooks.menus).
#include <string>

#include "common/program_end.h"
#include "gterm/gterm.h"
#include "pc/keyboard.h"
#include "plot/colors.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/macfile.h"
#include "ui/macrec.h"
#include "ui/mbar.h"
#include "ui/menudef.h"
#include "ui/ui.h"

Mbar mbar;
ReaderHooks reader_hooks;

namespace {

constexpr int kCtrlO = 15, kCtrlR = 18, kCtrlW = 23;

bool mbar_ready = false;
bool view_exited = false;     // the last call left a view menu by eXit or Escape
bool chr_started = false;     // the first call has been made
Text<75> menutab[kMenus][2];      // built on the first call
int menutab_nfftmax = -1;

// Menu m as the program defined it; nullptr before the menus are installed.
const MenuDef* menu_def(int m) {
  return reader_hooks.menus && m >= kMain && m <= kMenus ? &reader_hooks.menus[m - 1] : nullptr;
}

void build_menus() {
  for (int m = kMain; m <= kMenus; ++m)
    for (int k = 1; k <= 2; ++k) {
      const MenuDef* d = menu_def(m);
      menutab[m - 1][k - 1] = d ? menu_line(*d, k, globals.nfftmax) : std::string();
    }
  menutab_nfftmax = globals.nfftmax;
}

// The cursor readout and the macro commands are reached from here through
// the routines the program installed at start-up.
void cursor_readout() {
  if (reader_hooks.cursor_readout) reader_hooks.cursor_readout();
}
void macro_switch(int kc) {
  if (kc == kCtrlR) {
    if (reader_hooks.macro_play) reader_hooks.macro_play();
  } else if (reader_hooks.macro_record) {
    reader_hooks.macro_record();
  }
}
void function_key(int k) {
  if (reader_hooks.function_key) reader_hooks.function_key(k);
}

// Playback: the next key from the macro file, or false when playback ends
// (end of file) so that the key is read interactively.
bool key_from_macro(char& key) {
  while (macst.lmacrun) {
    std::string line;
    MacRead r = mac_read_line(line, 80);
    // End of file ends the playback quietly; a file that fails under the
    // reader is an I/O error like a failing scratch file, and ends the run.
    if (r == MacRead::error) throw ProgramEnd{"macro file read error", 1};
    if (r != MacRead::ok) {
      macst.lmacrun = false;
      mac_close();
      TYXHEAD();
      return false;
    }
    MacLine kind = mac_line_kind(line);
    if (kind == MacLine::key) {
      key = mac_line_key(line);
      return true;
    }
    if (kind == MacLine::pause) TYXANYKEY(" A pause was found in the macro file. ");
  }
  return false;
}

}  // namespace

void mbar_init() {
  int ix0, ix1, iy0, iy1, ichw, ichh;
  SEESCN(ix0, ix1, iy0, iy1);
  CSIZE(ichw, ichh);
  mbar.ixmb = static_cast<std::int16_t>(ix0);
  mbar.iymb1 = static_cast<std::int16_t>(ichh + iy0 + ichh / 5);
  mbar.iymb2 = static_cast<std::int16_t>(iy0 + ichh / 10);
  mbar.blank.clear();
  mbar.blank(76) = '\0';
  mbar_ready = true;
}

void reset_menubar() {
  mbar = Mbar{};
  mbar_ready = false;
  chr_started = false;
  menutab_nfftmax = -1;
}

// The other services draw on the menu bar too; they may run before the
// first command is read.
void mbar_ensure() {
  if (!mbar_ready) mbar_init();
}

namespace {

// The two lines of menu m on the bar.
void show_menu(int m) {
  MOVABS(mbar.ixmb, mbar.iymb1);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb1);
  PRINTMENU(menutab[m - 1][0].view());
  MOVABS(mbar.ixmb, mbar.iymb2);
  RPLTXT(mbar.blank.c_str());
  MOVABS(mbar.ixmb, mbar.iymb2);
  PRINTMENU(menutab[m - 1][1].view());
}

// The keys the reader takes itself rather than the menu: the extended keys,
// the mouse buttons and the macro controls. True when kc was one of them.
bool reader_key(int kc, bool played) {
  if (kc == 0 && !played) {
    // An extended key: its scan code follows. Without the special keys it
    // is dropped, so that the scan code is never taken for a letter.
    int scan = pc::read_key();
    if (!flags.lkeys) return true;
    if (scan == pc::kScanUp || scan == pc::kScanLeft || scan == pc::kScanRight || scan == pc::kScanDown) {
      cursor_readout();
      pc::flush_keys();
    } else if (scan >= pc::kScanF1 && scan <= pc::kScanF10 && macst.lfkeys) {
      function_key(scan - pc::kScanF1 + 1);
    }
    return true;
  }
  if (flags.lkeys && kc <= 3) {
    if (kc == 1 || kc == 2) {
      cursor_readout();
      pc::flush_keys();
    }
    return true;
  }

  if (kc == kCtrlO || kc == kCtrlR) {
    macro_switch(kc);
    return true;
  }
  if (kc == kCtrlW) {
    if (macst.lmacrec) {
      for (const std::string& l : mac_pause_record()) mac_write_line(l);
      TYXANYKEY(" Pause added in macro file. ");
    }
    return true;
  }
  return false;
}

// What a key of menu m does: nothing (the next key is read), a command
// taken at once (help, a row that acts at once), or a command chosen.
enum class MenuKey { again, at_once, chosen };

MenuKey menu_key(int m, char key, int kc) {
  const MenuDef* def = menu_def(m);
  const MenuRow* row = def ? menu_row(*def, key, globals.nfftmax) : nullptr;
  // Help is taken at once: no bell, and it is neither recorded nor the
  // key a menu left by.
  if (row && row->cmd == Command::help) {
    cmdst.cmdold = cmdst.cmd;
    cmdst.cmd = Command::help;
    return MenuKey::at_once;
  }

  if (def && macst.lmacrec && key >= 'a' && key <= 'z' && key != 'h' && key != 'q') {
    for (const std::string& l : mac_key_record(menu_line_name(*def, globals.nfftmax), key)) mac_write_line(l);
  }

  cmdst.cmdold = cmdst.cmd;
  cmdst.imenuold = cmdst.imenu;
  cmdst.cmd = Command::none;

  if (row) {
    view_exited = is_view_menu(m) && (key == 'x' || kc == pc::kKeyEsc);
    cmdst.cmd = row->held ? cmdst.cmdold : row->cmd;
    if (row->next) cmdst.imenu = static_cast<std::int16_t>(row->next);
  }
  if (def && def->apply) {
    Command c = def->apply(row);
    if (c != Command::none) cmdst.cmd = c;
  }
  if (row && row->at_once) return MenuKey::at_once;

  if (cmdst.cmd == Command::none) {
    if (kc == pc::kKeyEsc) cmdst.imenu = kMain;
    else cmdst.cmd = cmdst.cmdold;
    return MenuKey::again;
  }
  return MenuKey::chosen;
}

}  // namespace

void TYXCHR() {
  view_exited = false;
  int ixold, iyold;
  SEELOC(ixold, iyold);
  SETCOLOR(colors.icolmap(kColorFore));
  if (!chr_started) {
    chr_started = true;
    cmdst.cmd = Command::none;
    cmdst.imenu = kMain;
    mbar_init();
  }
  if (menutab_nfftmax != globals.nfftmax) build_menus();

  for (;;) {
    if (nsgnl.fscal == 0.0f && cmdst.imenu == kProcess) {
      TYXANYKEY(" Sorry.  No data has been collected. The Process menu is not enabled yet. ");
      cmdst.imenu = cmdst.imenuold;
    }
    int m = cmdst.imenu >= kMain && cmdst.imenu <= kMenus ? cmdst.imenu : int{kMain};
    show_menu(m);

    char key = 0;
    bool played = key_from_macro(key);
    if (!played) M_GCHAR(key);
    if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
    int kc = static_cast<unsigned char>(key);
    if (reader_key(kc, played)) continue;

    switch (menu_key(m, key, kc)) {
      case MenuKey::again: continue;
      case MenuKey::at_once: return;
      case MenuKey::chosen: break;
    }
    if (flags.lbell) BELL();
    MOVABS(ixold, iyold);
    return;
  }
}

void run_submenu(Menu m, const std::function<bool(Command cmd)>& handle) {
  const MenuDef* def = menu_def(m);
  const int back = def ? menu_exit(*def) : 0;
  cmdst.imenu = m;
  for (;;) {
    TYXCHR();
    if (view_exited || !handle(cmdst.cmd) || cmdst.imenu == back) return;
  }
}
