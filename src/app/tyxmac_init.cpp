// The macro state at start-up and after a break: nothing recorded or played,
// the macro file closed.
#include "app/commands.h"
#include "pc/system.h"
#include "state/state.h"
#include "ui/macfile.h"

void TYXMAC_INIT() {
  macst.macfile = std::string("default.mac") + '\0';
  macst.lfkeys = pc::file_exists("tyxkeys.sav");
  macst.lmacrec = false;
  macst.lmacrun = false;
  mac_close();
}
