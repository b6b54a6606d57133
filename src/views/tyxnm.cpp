// Normalize: reads a one-channel data file, the reference, into xs and
// divides the response xa by it bin by bin; the quotient is drawn over the
// plot on the screen and the reference's label becomes the current one.
#include "views/tyxnm.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <string>

#include "files/datafile.h"
#include "gterm/gterm.h"
#include "plot/colors.h"
#include "plot/curves.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

// The reference file named by globals.fname, read for the records of s:
// false, with its message shown, when it cannot be used.
bool read_reference(const Sampling& s, DataFile& ref) {
  std::string path = globals.fname.shown();
  std::string bytes;
  // The probe: a file that cannot be read at all has the wrong format too.
  DfLoad ld = df_load(path, bytes);
  int form = df_form(bytes);
  if (ld != DfLoad::ok || form < 0) {
    TYXANYKEY(" ERROR: wrong file format");
    return false;
  }
  globals.iffmt = static_cast<std::int16_t>(form);
  DfReader rd(bytes, form);
  int mode = 0;
  if (!rd.mode(mode)) {
    TYXANYKEY(" ERROR: wrong file format");
    return false;
  }
  if (!is_admode(mode)) {
    TYXANYKEY(" mode error");
    return false;
  }
  if (static_cast<AdMode>(mode) == AdMode::Stereo) {
    TYXANYKEY(" ERROR: Two channel data may not be used for normalization ");
    return false;
  }
  if (!rd.header(ref.h)) {
    TYXANYKEY(" ERROR: wrong file format");
    return false;
  }
  if (ref.h.nfft != s.nfft) {
    TYXANYKEY(" ERROR: attempt to normalize by array of unequal length");
    return false;
  }
  if (ref.h.iclk != s.iclk) {
    TYXANYKEY(" ERROR: attempt to normalize by array with different iclk");
    return false;
  }
  // Whichever channel the file holds, its one array is the reference.
  ref.h.set_admode(AdMode::ChannelA);
  if (!rd.arrays(ref)) {
    TYXANYKEY(" ERROR: wrong file format");
    return false;
  }
  return true;
}

// xa over the reference spectrum in xs, bin by bin (n points).
void divide(const Records& r, int n) {
  for (int b = 1; b <= n / 2; ++b) {
    std::complex<float> v(r.xs[2 * b], r.xs[2 * b + 1]);
    if (std::abs(v) < 1.0e-34f) v = {1.0e-34f, 0.0f};
    std::complex<float> x(r.xa[2 * b], r.xa[2 * b + 1]);
    std::complex<float> q = x / v;
    if (!std::isfinite(q.real()) || !std::isfinite(q.imag())) {
      // A response over the floored divisor (a silent reference, or
      // normalizing twice) can exceed what a float holds: worked again in
      // double and held to the largest finite value, since a measurement of
      // infinities can be neither shown nor read back once saved.
      std::complex<double> qd = std::complex<double>(x) / std::complex<double>(v);
      q = {static_cast<float>(std::clamp(qd.real(), -double{FLT_MAX}, double{FLT_MAX})),
           static_cast<float>(std::clamp(qd.imag(), -double{FLT_MAX}, double{FLT_MAX}))};
    }
    r.xa[2 * b] = q.real();
    r.xa[2 * b + 1] = q.imag();
  }
}

// The steps from the probe to the message; each return is one of the ends.
void normalize(const Sampling& s, const Records& r) {
  DataFile ref;
  if (!read_reference(s, ref)) return;
  const int n = s.nfft;
  std::copy(ref.a.begin(), ref.a.begin() + n + 2, &r.xs[0]);
  plabel.title = ref.title;

  int ix, iy;
  SEELOC(ix, iy);
  HEADER(plabel.title.view());
  MOVABS(ix, iy);

  divide(r, n);
  GCLR();
  PLTFAST(&r.xa[0], n, s.grid.dt);
  SETCOLOR(colors.icolmap(kColorFore));
  TYXANYKEY(std::string(" Original file normalized by: ") + std::string(globals.fname.view()) + '\0');
}

}  // namespace

void TYXNM() {
  SETCOLOR(colors.icolmap(kColorFore));
  nsgnl.dt = grid_from_clock(nsgnl.iclk, nsgnl.nfft).dt;
  Text<20> keep = globals.fname;
  int iflag = 0;
  TYXPROMPT();
  NEWST(iflag, " filename <cr for default>: ", globals.fname);
  if (iflag != 0) normalize(sampling_now(), records_now());
  // Every end, the two early ones included, puts the name offered back: the
  // reference is not the current measurement's file.
  CARTN();
  globals.fname = keep;
}
