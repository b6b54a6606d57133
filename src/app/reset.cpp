/*
 * Hands the whole reset to one routine per module, so state newly added to a module is cleared
 * only if that module's own routine covers it.
 */
#include "app/reset.h"

#include "gterm/gterm.h"
#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "state/state.h"
#include "ui/macfile.h"
#include "ui/mbar.h"
#include "views/compute.h"
#include "views/tview.h"
#include "views/views.h"

void reset_program_state() {
  reset_state_blocks();
  reset_gterm_state();
  reset_menubar();
  reset_acquisition();
  scratch_close_all();
  mac_close();
  reset_views_state();
}
