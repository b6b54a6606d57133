// A cosine on an exact FFT bin, one complex rotation per sample (double
// precision), truncated toward zero.
#include <cmath>

#include "common/program_end.h"
#include "measure/stimulus.h"
#include "state/sampling.h"

void DFSINE(std::int16_t* out, int n, int kb, float amp) {
  // Beyond full scale a sample would not fit the output word.
  if (!(std::fabs(amp) <= kFullCounts)) throw ProgramEnd{"dfsine overflow error", 1};
  const double twopi = 8.0 * std::atan(1.0);
  double th = twopi * (kb - 1) / n;
  double wr = std::cos(th), wi = std::sin(th);
  double zr = amp, zi = 0.0;
  for (int i = 0; i < n; ++i) {
    double r = zr * wr - zi * wi;
    zi = zr * wi + zi * wr;
    zr = r;
    out[i] = static_cast<std::int16_t>(std::trunc(zr));
  }
}
