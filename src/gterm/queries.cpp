// State queries.
#include "gterm/gterm.h"

void SEELOC(int& ix, int& iy) { ix = gterm.ixcur; iy = gterm.iycur; }

void SEETW(int& ixmin, int& ixmax, int& iymin, int& iymax) {
  ixmin = gterm.itxmin; ixmax = gterm.itxmax; iymin = gterm.itymin; iymax = gterm.itymax;
}

void SEEDW(float& xmin, float& xmax, float& ymin, float& ymax) {
  xmin = gterm.vxmin; xmax = gterm.vxmax; ymin = gterm.vymin; ymax = gterm.vymax;
}

// Gives the key in force, not the one requested: after LOGTRN(3) with vymin at 0, RESCAL has
// reduced it to 1.
void SEETR(int& ikey) { ikey = static_cast<int>(gterm.logkey); }

void SEESCL(int& ixs, int& iys) { ixs = gterm.ixpix; iys = gterm.iypix; }

void SEEDKIO(int& ion, int& iunit) { ion = gterm.ipson; iunit = gterm.ipsunit; }

void SEETM(int& ibaud, int& idev, int& icsize, int& ixmax) {
  ibaud = gterm.ibaud; idev = gterm.idev; icsize = gterm.icsize; ixmax = gterm.isxmax;
}

// The low y limit is a constant 0, as the record holds no field for it; the other three come from
// the state.
void SEESCN(int& ix0, int& ix1, int& iy0, int& iy1) {
  ix0 = gterm.isxmin; ix1 = gterm.isxmax; iy0 = 0; iy1 = gterm.isymax;
}
