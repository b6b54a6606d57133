// max_frQ and the change of FFT length: both change the sampling grid, so the
// data in the buffers are no longer valid.
#include <cmath>

#include "app/commands.h"
#include "gterm/gterm.h"
#include "measure/stimulus.h"
#include "state/state.h"
#include "ui/ui.h"

Command maxfrq() {
  float fmax0 = nsgnl.fmax;
  MOVABS(0, txtpos.iyline3);
  nsgnl.fmax = nsgnl.fmax / 1000.0f;
  int iflag = 0;
  TYXPROMPT();
  NEWX(iflag, " Enter maximum frequency in kHz ", nsgnl.fmax);
  if (iflag == 0) {
    nsgnl.fmax = fmax0;
    return Command::none;
  }
  if (nsgnl.fmax < 1.0f || nsgnl.fmax > 25.0f) {
    TYXANYKEY(" ERROR: Maximum frequency must be between 1 and 25 kHz.");
    nsgnl.fmax = fmax0;
    return Command::none;
  }
  // The value offered, entered again, changes nothing (kHz and back to Hz
  // does not always give the same single-precision number).
  if (nsgnl.fmax == fmax0 / 1000.0f) {
    nsgnl.fmax = fmax0;
    return Command::none;
  }
  nsgnl.fmax = nsgnl.fmax * 1000.0f;
  if (nsgnl.fmax == fmax0) return Command::none;
  if (nsgnl.fmax < 1000.0f) nsgnl.fmax = 1000.0f;
  if (nsgnl.fmax > 25000.0f) nsgnl.fmax = 25000.0f;
  nsgnl.dt = 0.5f / nsgnl.fmax;
  nsgnl.iclk = static_cast<std::int16_t>(std::lround(nsgnl.dt * 1.0e6f));  // halves away from zero
  tyxdt();
  paxes.flo = nsgnl.df;
  paxes.fhi = nsgnl.fmax;
  drop_data();
  pltst.iplot = kPlotFreqRsp;
  return Command::clear;
}

void fftlen() {
  WAIT_PLS();
  drop_data(nsgnl.admode() == AdMode::ChannelA);
  tyxdt();  // a new bin spacing; dt and fmax stay as they are
  paxes.flo = nsgnl.df;
  make_chirp(nsgnl.nfft, sigbuf.xchirp, nsgnl.cpeak);
  UNWAIT_PLS();
  TYXAX();
}
