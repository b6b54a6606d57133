/*
 * Defines the shared state blocks, with routines that restore their starting values, discard
 * measured data and derive the sampling grid. After a change of nfft or iclk, tyxdt renews the
 * grid and drop_data empties the buffers.
 */
#include "app/state.h"

#include "app/mbar.h"
#include "gterm/gterm.h"
#include "macro/macfile.h"
#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "views/views.h"

Paxes paxes;
Nsgnl nsgnl;
Txtpos txtpos;
Cmdst cmdst;
Plabel plabel;
Flags flags;
Pltst pltst;
Colors colors;
Macst macst;
Scrdir scrdir;
Sigbuf sigbuf;
Globals globals;
Answers answers;

void reset_program_state() {
  paxes = Paxes{};
  nsgnl = Nsgnl{};
  txtpos = Txtpos{};
  cmdst = Cmdst{};
  plabel = Plabel{};
  flags = Flags{};
  pltst = Pltst{};
  colors = Colors{};
  macst = Macst{};
  scrdir = Scrdir{};
  for (float& v : sigbuf.store) v = 0.0f;
  for (auto& v : sigbuf.idac2_store) v = 0;
  for (auto& v : sigbuf.idac_store) v = 0;
  for (float& v : sigbuf.xchirp_store) v = 0.0f;
  globals = Globals{};
  answers = Answers{};
  reset_gterm_state();
  reset_menubar();
  reset_acquisition();
  scratch_close_all();
  mac_close();
  reset_views_state();
}

// Clears only the first nfft points, so nfft must already hold the new length.
void drop_data(bool keep_b) {
  nsgnl.fscal = 0.0f;
  ZERO(sigbuf.xa.data(), nsgnl.nfft);
  if (!keep_b) ZERO(sigbuf.xb.data(), nsgnl.nfft);
}

// iclk counts microseconds and must not be zero: 25 gives fmax 20000 Hz and, with nfft 512, df
// 78.125 Hz.
void tyxdt() {
  nsgnl.dt = static_cast<float>(nsgnl.iclk) * 1.0e-6f;
  nsgnl.fmax = 0.5f / nsgnl.dt;
  nsgnl.df = nsgnl.fmax / static_cast<float>(nsgnl.nfft / 2);
}
