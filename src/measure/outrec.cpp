// The chirp and impulse output records.
#include <algorithm>
#include <cmath>

#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "state/state.h"

void make_chirp() {
  int n = nsgnl.nfft;
  DFSWEEP(sigbuf.xchirp.data(), n, kFullCounts, nsgnl.cpeak);
  scratch_rewind(kUnitChirp);
  scratch_write(kUnitChirp, sigbuf.xchirp.data(), n);
}

void chirp_record() {
  int n = nsgnl.nfft;
  scratch_rewind(kUnitChirp);
  scratch_read(kUnitChirp, sigbuf.xchirp.data(), n);
  for (int i = 1; i <= n; ++i)
    sigbuf.idac(i) = static_cast<std::int16_t>(std::trunc(sigbuf.xchirp(i) * nsgnl.volt / kFullVolts));
  nsgnl.fscal = nsgnl.cpeak;
}

void impulse_record() {
  std::fill_n(sigbuf.idac.data(), nsgnl.nfft, std::int16_t{0});
  sigbuf.idac(1) = static_cast<std::int16_t>(std::trunc(counts_of(nsgnl.volt)));
  nsgnl.fscal = 1.0f;
}
