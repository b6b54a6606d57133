// The command reader: shows the menu bar, takes keys from the keyboard, the
// mouse buttons or a macro being played, moves between the 18 menus and
// returns as soon as a key has chosen a command (its code in cmdst.cmd).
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
#include "ui/ui.h"
#include "ui/uitext.h"

Mbar mbar;
ReaderHooks reader_hooks;

namespace {

constexpr int kEsc = 27;
constexpr int kCtrlO = 15, kCtrlR = 18, kCtrlW = 23;

bool mbar_ready = false;
bool view_exited = false;     // the last call left a view menu by eXit or Escape
bool chr_started = false;     // the first call has been made
Text<75> menutab[kMenus][2];      // built on the first call
int menutab_nfftmax = -1;

void build_menus() {
  for (int m = kMain; m <= kMenus; ++m)
    for (int k = 1; k <= 2; ++k) menutab[m - 1][k - 1] = menu_text(m, k, globals.nfftmax);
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

void set_channels() {
  nsgnl.ich1 = nsgnl.iadflag == 2 ? 2 : 1;
  nsgnl.ich2 = nsgnl.iadflag == 2 || nsgnl.iadflag == 3 ? 2 : 1;
}

// The menus whose keys also change settings.
void noise_menu(char key) {
  if (key == 'c') globals.inoise = 1;
  else if (key == 'i') globals.inoise = 2;
  else if (key == 'l') cmdst.cmd = "ud";
  else if (key == 'm') cmdst.imenu = kMeasure;
  TYXHEAD();
  if (key == 'x') cmdst.imenu = kParameters;
}

void adc_menu(char key) {
  switch (key) {
    case 'a': nsgnl.iadflag = 1; break;
    case 'b': nsgnl.iadflag = 2; break;
    case 's': nsgnl.iadflag = 3; break;
    case 'r': nsgnl.iadflag = 4; break;
    case 't': nsgnl.iadflag = 5; break;
    case 'k': cmdst.imenu = kDiskIo; break;
    case 'm': cmdst.imenu = kMeasure; break;
    default: break;
  }
  if (nsgnl.nfft == globals.nfftmax && nsgnl.iadflag != 1) {
    TYXANYKEY(" Sorry. The maximum FFT length can only be used with a/d mode: A mono. ");
    nsgnl.iadflag = 1;
  }
  set_channels();
  TYXHEAD();
  if (key == 'x') cmdst.imenu = kParameters;
}

void fft_menu(char key) {
  nsgnl.nfftold = nsgnl.nfft;
  if (key >= 'a' && key <= 'g') {
    nsgnl.nfft = static_cast<std::int16_t>(64 << (key - 'a'));
  } else if (key == 'h') {
    // 8192 is offered only where the menu shows it.
    if (globals.nfftmax == 8192 && nsgnl.iadflag != 1)
      TYXANYKEY(" Sorry. This FFT length can only be used when the a/d mode is A mono. ");
    else if (globals.nfftmax >= 8192)
      nsgnl.nfft = 8192;
  } else if (key == 'i') {
    if (globals.nfftmax == 16384) {
      if (nsgnl.iadflag == 1) nsgnl.nfft = 16384;
      else TYXANYKEY(" Sorry. This FFT length can only be used with a/d mode: A mono. ");
    }
  } else if (key == 'k') {
    cmdst.imenu = kDiskIo;
  } else if (key == 'm') {
    cmdst.imenu = kMeasure;
  }
  if (nsgnl.nfft != nsgnl.nfftold) cmdst.cmd = "tl";
  if (key == 'x') cmdst.imenu = kParameters;
}

void grid_menu(char key) {
  switch (key) {
    case 'n': globals.igrd = 0; break;
    case 'l': globals.igrd = 1; break;
    case 'd': globals.igrd = 2; break;
    case 's': globals.igrd = 3; break;
    case 'p': globals.igrd = 4; break;
    case 'k': cmdst.imenu = kDiskIo; break;
    default: break;
  }
  if (key == 'x') cmdst.imenu = kScreen;
  else TYXAX();  // redraw with the grid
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

void TYXCHR() {
  view_exited = false;
  int ixold, iyold;
  SEELOC(ixold, iyold);
  SETCOLOR(colors.icolmap(kColorFore));
  if (!chr_started) {
    chr_started = true;
    cmdst.cmd = "  ";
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
    MOVABS(mbar.ixmb, mbar.iymb1);
    RPLTXT(mbar.blank.c_str());
    MOVABS(mbar.ixmb, mbar.iymb1);
    PRINTMENU(menutab[m - 1][0].view());
    MOVABS(mbar.ixmb, mbar.iymb2);
    RPLTXT(mbar.blank.c_str());
    MOVABS(mbar.ixmb, mbar.iymb2);
    PRINTMENU(menutab[m - 1][1].view());

    char key = 0;
    bool played = key_from_macro(key);
    if (!played) M_GCHAR(key);
    if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
    int kc = static_cast<unsigned char>(key);

    if (kc == 0 && !played) {
      // An extended key: its scan code follows. Without the special keys it
      // is dropped, so that the scan code is never taken for a letter.
      int scan = pc::read_key();
      if (!flags.lkeys) continue;
      if (scan == pc::kScanUp || scan == pc::kScanLeft || scan == pc::kScanRight || scan == pc::kScanDown) {
        cursor_readout();
        pc::flush_keys();
      } else if (scan >= pc::kScanF1 && scan <= pc::kScanF10 && macst.lfkeys) {
        function_key(scan - pc::kScanF1 + 1);
      }
      continue;
    }
    if (flags.lkeys && kc <= 3) {
      if (kc == 1 || kc == 2) {
        cursor_readout();
        pc::flush_keys();
      }
      continue;
    }

    if (kc == kCtrlO || kc == kCtrlR) {
      macro_switch(kc);
      continue;
    }
    if (kc == kCtrlW) {
      if (macst.lmacrec) {
        for (const std::string& l : mac_pause_record()) mac_write_line(l);
        TYXANYKEY(" Pause added in macro file. ");
      }
      continue;
    }

    if (is_top_menu(m) && key == 'h') {
      cmdst.cmdold = cmdst.cmd;
      cmdst.cmd = "hh";
      return;
    }

    if (macst.lmacrec && key >= 'a' && key <= 'z' && key != 'h' && key != 'q') {
      for (const std::string& l : mac_key_record(menu_name(m, globals.nfftmax), key)) mac_write_line(l);
    }

    cmdst.cmdold = cmdst.cmd;
    cmdst.imenuold = cmdst.imenu;
    cmdst.cmd = "  ";

    bool at_once = false;
    if (m <= kImpedance) {
      MenuKey act;
      if (menu_key(m, key, act)) {
        view_exited = is_view_menu(m) && (key == 'x' || kc == kEsc);
        if (act.prev) cmdst.cmd = cmdst.cmdold;
        else if (act.code) cmdst.cmd = act.code;
        if (act.menu) cmdst.imenu = static_cast<std::int16_t>(act.menu);
        at_once = act.at_once;
      }
    } else if (m == kNoiseType) {
      noise_menu(key);
    } else if (m == kAdMode) {
      adc_menu(key);
    } else if (m == kFftLength) {
      fft_menu(key);
    } else {
      grid_menu(key);
    }
    if (at_once) return;

    if (cmdst.cmd == "  ") {
      if (kc == kEsc) cmdst.imenu = kMain;
      else cmdst.cmd = cmdst.cmdold;
      continue;
    }
    if (flags.lbell) BELL();
    MOVABS(ixold, iyold);
    return;
  }
}


void run_submenu(Menu m, const std::function<bool(const Text<2>& cmd)>& handle) {
  const int back = submenu_exit(m);
  cmdst.imenu = m;
  for (;;) {
    TYXCHR();
    if (view_exited || !handle(cmdst.cmd) || cmdst.imenu == back) return;
  }
}
