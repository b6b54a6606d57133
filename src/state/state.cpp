/*
 * Holds the one instance of each state block, and the routines that reset them or hand them on. A
 * caller sets iclk and nfft in nsgnl, then runs tyxdt, since sampling_now copies the stored grid
 * without recomputing it.
 */
#include "state/state.h"

#include <algorithm>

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

void reset_state_blocks() {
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
  // Cleared in place, as a Sigbuf{} temporary would take over 256 KB.
  for (float& v : sigbuf.store) v = 0.0f;
  for (auto& v : sigbuf.idac2_store) v = 0;
  for (auto& v : sigbuf.idac_store) v = 0;
  for (float& v : sigbuf.xchirp_store) v = 0.0f;
  globals = Globals{};
  answers = Answers{};
}

void drop_data(bool keep_b) {
  nsgnl.fscal = 0.0f;
  // At nfft 16384 this runs past xa's own 8194 floats into xb, even with keep_b.
  std::fill_n(sigbuf.xa.data(), nsgnl.nfft, 0.0f);
  if (!keep_b) std::fill_n(sigbuf.xb.data(), nsgnl.nfft, 0.0f);
}

void install_grid(const Grid& g) {
  nsgnl.dt = g.dt;
  nsgnl.fmax = g.fmax;
  nsgnl.df = g.df;
}

Grid tyxdt() {
  const Grid g = grid_from_clock(nsgnl.iclk, nsgnl.nfft);
  install_grid(g);
  return g;
}

Sampling sampling_now() {
  Sampling s;
  s.nfft = nsgnl.nfft;
  s.iclk = nsgnl.iclk;
  s.mode = nsgnl.admode();
  s.navg = nsgnl.navg;
  s.volt = nsgnl.volt;
  s.tcor = nsgnl.tcor;
  s.ich1 = nsgnl.ich1;
  s.ich2 = nsgnl.ich2;
  s.grid = Grid{nsgnl.dt, nsgnl.fmax, nsgnl.df};
  return s;
}

// fscal goes out by reference, so a routine that sets it changes nsgnl.
Records records_now() { return Records{sigbuf.xa, sigbuf.xb, sigbuf.xs, sigbuf.idac, nsgnl.fscal}; }
