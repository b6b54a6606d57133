// TYXNF: the background noise floor. The input is recorded with a silent
// output pass after pass until a key, and the power of every bin averaged;
// the floor is scaled like a chirp response, so that it can be read against
// the measurement on the screen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/fmt.h"
#include "common/program_end.h"
#include "daq/backend.h"
#include "dsp/fft.h"
#include "gterm/gterm.h"
#include "measure/stimulus.h"
#include "measure/tones.h"
#include "pc/keyboard.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

// The data on hand before the passes: they come back when no floor is
// produced (Esc, no pass, a back end that ends the passes), so that leaving
// the command loses nothing.
struct Kept {
  std::vector<float> store;
  float fscal;
  Kept() : store(std::begin(sigbuf.store), std::end(sigbuf.store)), fscal(nsgnl.fscal) {}
  void restore() const {
    std::copy(store.begin(), store.end(), std::begin(sigbuf.store));
    nsgnl.fscal = fscal;
  }
};

}  // namespace

Command TYXNF() {
  WAIT_PLS();
  int n = nsgnl.nfft, nh = n / 2 + 1;
  const float dt = grid_from_clock(nsgnl.iclk, n).dt;
  Kept kept;
  Vec<float> xa = sigbuf.xa, xs = sigbuf.xs;

  // Only the chirp's unscaled peak is wanted: the scale of a chirp response.
  float fscal = 0.0f;
  DFSWEEP(xs.data(), n, 0.0f, fscal);
  std::fill_n(xs.data(), n, 0.0f);

  const TermState st = SVSTAT();
  SETCOLOR(colors.icolmap(kColorFore));
  int ix, iy;
  SEELOC(ix, iy);
  std::fill_n(sigbuf.idac2.data(), n, std::int16_t{0});

  // Channel A is recorded in every a/d mode; mode B alone would leave it
  // unwritten.
  const AdMode mode = nsgnl.admode() == AdMode::ChannelB ? AdMode::ChannelA : nsgnl.admode();
  int npass = 0;
  std::int16_t ierr = 1;
  while (!pc::key_waiting()) {
    GETDAT(nsgnl.navg, nsgnl.iclk, sigbuf.idac2.data(), xa.data(), sigbuf.xb.data(), n, ierr,
           static_cast<int>(mode));
    if (ierr == 2 || measurement_lost(ierr)) {
      UNWAIT_PLS();
      kept.restore();
      return Command::none;
    }
    if (ierr >= kAcqFailed) throw ProgramEnd{"getdat error in tyxnf", 1};
    ierr = 2;  // the following calls are continuation passes
    ++npass;
    TYXPROMPT();
    RPLTXT(" Average number: " + fmt_I(npass, 4) + " Hit any key to stop or <ESC> to quit");
    MOVABS(ix, iy);
    FAST(xa.data(), n);
    for (int k = 1; k <= n / 2 - 1; ++k) xs[k] += xa[2 * k] * xa[2 * k] + xa[2 * k + 1] * xa[2 * k + 1];
  }
  int key = pc::read_whole_key();
  WAIT_PLS();
  if (key == pc::kKeyEsc || npass == 0) {
    UNWAIT_PLS();
    kept.restore();
    RESTAT(st);
    if (key != pc::kKeyEsc) TYXANYKEY(" WARNING: number of passes is zero. No data will be displayed.");
    return Command::none;
  }

  float vmax = 1.0e-30f;
  for (int k = 0; k < nh; ++k) {
    float v = fscal * std::sqrt(xs[k] / static_cast<float>(npass));
    xa[2 * k] = v;
    xa[2 * k + 1] = 0.0f;
    vmax = std::max(vmax, v);
  }
  nsgnl.fscal = fscal;
  UNWAIT_PLS();
  RESTAT(st);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  if (ymin >= vmax) {
    TYXANYKEY(" DONE - Noise floor is lower than plot boundary. ");
  } else {
    GCLR();
    PLTFAST(xa.data(), n, dt);
    TYXANYKEY(" Number of passes used to calculate the noise floor =" + fmt_I(npass, 3));
  }
  return Command::none;
}
