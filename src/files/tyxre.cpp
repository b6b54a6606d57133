// Rd_data: a data file of either form installed as the current measurement
// and plotted at once.
#include <algorithm>
#include <string>

#include "files/datafile.h"
#include "files/tyxsa.h"
#include "gterm/gterm.h"
#include "measure/stimulus.h"
#include "pc/system.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

// The file is read whole into a copy first: nothing of the program state
// changes unless the whole file is good, so a file that ends early or holds
// garbage leaves the measurement on the screen as it was.
void install(const DataFile& df) {
  const DataHeader& h = df.h;
  nsgnl.iadflag = h.mode;
  nsgnl.ich1 = nsgnl.ich2 = 1;
  if (h.admode() == AdMode::ChannelB) nsgnl.ich1 = 2;
  if (has_b(h.admode())) nsgnl.ich2 = 2;
  nsgnl.volt = h.volt;
  nsgnl.navg = h.navg;
  if (h.nfft != nsgnl.nfft || h.iclk != nsgnl.iclk) {
    // Another sampling grid: the derived values, the empty buffers and the
    // chirp of the new length.
    WAIT_PLS();
    nsgnl.iclk = h.iclk;
    nsgnl.nfft = h.nfft;
    tyxdt();
    paxes.fhi = nsgnl.fmax;
    paxes.flo = nsgnl.df;
    drop_data();
    make_chirp(nsgnl.nfft, sigbuf.xchirp, nsgnl.cpeak);
    UNWAIT_PLS();
  }
  const int n = h.nfft + 2;
  if (df_has_a(h.mode)) std::copy(df.a.begin(), df.a.begin() + n, &sigbuf.xa[0]);
  if (df_has_b(h.mode)) std::copy(df.b.begin(), df.b.begin() + n, &sigbuf.xb[0]);
  plabel.title = df.title;
}

void plot() {
  int ix, iy;
  SEELOC(ix, iy);
  HEADER(plabel.title.view());
  MOVABS(ix, iy);
  TYXAX();
  if (df_has_a(nsgnl.iadflag)) {
    GCLR();
    PLTFAST(&sigbuf.xa[0], nsgnl.nfft, nsgnl.dt);
  }
  if (df_has_b(nsgnl.iadflag)) {
    GCLR();
    PLTFAST(&sigbuf.xb[0], nsgnl.nfft, nsgnl.dt);
  }
}

}  // namespace

void TYXRE() {
  SETCOLOR(colors.icolmap(kColorFore));
  int ichw, ichh;
  CSIZE(ichw, ichh);
  nsgnl.fscal = 1.0f;
  Text<20> keep;
  int iflag = 0;
  for (;;) {
    keep = globals.fname;
    TYXPROMPT();
    NEWST(iflag, " filename <cr for default>: ", globals.fname);
    if (iflag == 0) break;
    std::string path = globals.fname.shown();
    if (!pc::file_exists(path)) {
      TYXANYKEY(" ERROR: File does not exist.");
      continue;
    }
    std::string bytes;
    DfLoad ld = df_load(path, bytes);
    if (ld == DfLoad::cannot) {
      TYXANYKEY(" ERROR: Could not open file.");
      break;
    }
    DataFile df;
    int iffmt = globals.iffmt;
    DfStatus st = ld == DfLoad::ok ? df_read(bytes, globals.nfftmax, df, iffmt) : DfStatus::format;
    if (df_form(bytes) >= 0) globals.iffmt = static_cast<std::int16_t>(iffmt);
    if (st == DfStatus::mode) {
      // Ends like every other failure (the name offered and fscal restored),
      // so that a mode error does not leave the typed name as the current one.
      TYXANYKEY(" ERROR: mode error in tyxre.");
      break;
    }
    if (st == DfStatus::format) {
      TYXANYKEY(" ERROR: Wrong file format.");
      break;
    }
    install(df);
    plot();
    if (!macst.lmacrun) TYXANYKEY(" Data read from file: " + globals.fname.shown());
    break;
  }
  CARTN();
  globals.fname = keep;
  nsgnl.fscal = 2.0f / static_cast<float>(nsgnl.nfft);
}
