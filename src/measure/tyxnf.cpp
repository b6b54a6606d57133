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
#include "measure/freq_rsp.h"
#include "measure/stimulus.h"
#include "measure/tones.h"
#include "pc/keyboard.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "plot/text.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

// The passes with a silent output until a key, the power of every bin of
// each added up in xs; the count is shown at (ix, iy). The number of passes,
// or -1 when a pass was lost or the back end ended the passes.
int floor_passes(const Sampling& s, const Records& r, int ix, int iy) {
  const int n = s.nfft;
  Vec<float> xa = r.xa, xs = r.xs;
  std::fill_n(sigbuf.idac2.data(), n, std::int16_t{0});
  // Channel A is recorded in every a/d mode; mode B alone would leave it
  // unwritten.
  const AdMode mode = s.mode == AdMode::ChannelB ? AdMode::ChannelA : s.mode;
  int npass = 0;
  while (!pc::key_waiting()) {
    const Acquired got =
        acquire(s, sigbuf.idac2.data(), r, static_cast<int>(mode), npass == 0 ? Pass::first : Pass::later);
    if (got == Acquired::kept) return -1;
    if (got == Acquired::failed) throw ProgramEnd{"getdat error in tyxnf", 1};
    ++npass;
    TYXPROMPT();
    RPLTXT(" Average number: " + fmt_I(npass, 4) + " Hit any key to stop or <ESC> to quit");
    MOVABS(ix, iy);
    FAST(xa.data(), n);
    for (int k = 1; k <= n / 2 - 1; ++k) xs[k] += xa[2 * k] * xa[2 * k] + xa[2 * k + 1] * xa[2 * k + 1];
  }
  return npass;
}

// The floor of npass passes into xa (packed, imaginary parts 0), scaled
// like a chirp response by fscal; its largest value.
float floor_spectrum(const Records& r, int n, float fscal, int npass) {
  Vec<float> xa = r.xa, xs = r.xs;
  float vmax = 1.0e-30f;
  for (int k = 0; k < n / 2 + 1; ++k) {
    float v = fscal * std::sqrt(xs[k] / static_cast<float>(npass));
    xa[2 * k] = v;
    xa[2 * k + 1] = 0.0f;
    vmax = std::max(vmax, v);
  }
  return vmax;
}

}  // namespace

Command TYXNF() {
  WAIT_PLS();
  const Sampling s = sampling_now();
  Records r = records_now();
  const int n = s.nfft;
  const float dt = grid_from_clock(s.iclk, n).dt;
  // The data on hand before the passes: they come back when no floor is
  // produced (Esc, no pass, a back end that ends the passes), so that leaving
  // the command loses nothing.
  const KeptData kept(s, r);

  // Only the chirp's unscaled peak is wanted: the scale of a chirp response.
  float fscal = 0.0f;
  DFSWEEP(r.xs.data(), n, 0.0f, fscal);
  std::fill_n(r.xs.data(), n, 0.0f);

  const TermState st = SVSTAT();
  SETCOLOR(colors.icolmap(kColorFore));
  int ix, iy;
  SEELOC(ix, iy);
  const int npass = floor_passes(s, r, ix, iy);
  if (npass < 0) {
    UNWAIT_PLS();
    kept.restore();
    return Command::none;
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

  const float vmax = floor_spectrum(r, n, fscal, npass);
  r.fscal = fscal;
  UNWAIT_PLS();
  RESTAT(st);
  float xmin, xmax, ymin, ymax;
  SEEDW(xmin, xmax, ymin, ymax);
  if (ymin >= vmax) {
    TYXANYKEY(" DONE - Noise floor is lower than plot boundary. ");
  } else {
    GCLR();
    PLTFAST(r.xa.data(), n, dt);
    TYXANYKEY(" Number of passes used to calculate the noise floor =" + fmt_I(npass, 3));
  }
  return Command::none;
}
