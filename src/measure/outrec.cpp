// The chirp and impulse output records.
#include <algorithm>
#include <cmath>

#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "state/sampling.h"

void make_chirp(int n, Vec<float> xchirp, float& cpeak) {
  DFSWEEP(xchirp.data(), n, kFullCounts, cpeak);
  scratch_rewind(kUnitChirp);
  scratch_write(kUnitChirp, xchirp.data(), n);
}

void chirp_record(const Sampling& s, Records& r, Vec<float> xchirp, float cpeak) {
  int n = s.nfft;
  // The last write or read left the position past the records; without this rewind the read meets
  // the end of file and throws.
  scratch_rewind(kUnitChirp);
  scratch_read(kUnitChirp, xchirp.data(), n);
  // At volt 5 a peak sample of 32767 gives 16383.5, stored as 16383.
  for (int i = 1; i <= n; ++i) r.idac(i) = static_cast<std::int16_t>(std::trunc(xchirp(i) * s.volt / kFullVolts));
  r.fscal = cpeak;
}

void impulse_record(const Sampling& s, Records& r) {
  std::fill_n(r.idac.data(), s.nfft, std::int16_t{0});
  r.idac(1) = static_cast<std::int16_t>(std::trunc(counts_of(s.volt)));
  // A lone sample has a flat spectrum, so there is no peak scaling to undo.
  r.fscal = 1.0f;
}
