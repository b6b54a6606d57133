// Freq_rsp: play the stimulus, record, transform, divide by what was played.
#include "measure/freq_rsp.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "common/program_end.h"
#include "daq/backend.h"
#include "dsp/fft.h"
#include "gterm/gterm.h"
#include "measure/stimulus.h"
#include "plot/curves.h"
#include "state/state.h"
#include "ui/ui.h"

namespace {

constexpr float kEps = 1.0e-30f;  // keeps an empty bin from dividing by zero

// (a + ib) / (c + id): the numerator over c^2 + d^2, times the conjugate.
// Worked in double so that a denominator of just the guard value gives a
// large finite result rather than an overflow of c^2 + d^2 to zero.
void cdiv(float a, float b, float c, float d, float& re, float& im) {
  double r = static_cast<double>(c) * c + static_cast<double>(d) * d;
  double ar = a / r, br = b / r;
  // A large response over an empty bin may exceed what a float holds: it is
  // kept at the largest finite value, which still marks the bin as empty.
  re = static_cast<float>(std::clamp(ar * c + br * d, -double{FLT_MAX}, double{FLT_MAX}));
  im = static_cast<float>(std::clamp(br * c - ar * d, -double{FLT_MAX}, double{FLT_MAX}));
}

// X_k <- X_k e^(i theta)
void rotate(Vec<float> x, int k, float theta) {
  float c = std::cos(theta), s = std::sin(theta);
  float re = x[2 * k], im = x[2 * k + 1];
  x[2 * k] = re * c - im * s;
  x[2 * k + 1] = re * s + im * c;
}

Vec<float> channel(int ich) { return ich == 1 ? sigbuf.xa : sigbuf.xb; }

}  // namespace

void frstim() {
  WAIT_PLS();
  if (globals.inoise == 1) chirp_record();
  else if (globals.inoise == 2) impulse_record();
}

void frscal() {
  int n = nsgnl.nfft;
  const AdMode mode = nsgnl.admode();
  float fscal = nsgnl.fscal;
  Vec<float> xa = sigbuf.xa, xb = sigbuf.xb, xs = sigbuf.xs;
  for (int i = 1; i <= n; ++i) {
    if (has_a(mode)) xa(i) = xa(i) * fscal;
    if (records_b(mode)) xb(i) = xb(i) * fscal;
    xs(i) = volts_of(static_cast<float>(sigbuf.idac(i)), fscal);
  }
  if (has_a(mode)) FAST(xa.data(), n);
  if (records_b(mode)) FAST(xb.data(), n);
  if (mode == AdMode::RatioAB || mode == AdMode::RatioBA) {
    for (int k = 1; k <= n / 2; ++k) {
      float re, im;
      if (mode == AdMode::RatioAB) cdiv(xa[2 * k], xa[2 * k + 1], xb[2 * k] + kEps, xb[2 * k + 1], re, im);
      else cdiv(xb[2 * k], xb[2 * k + 1], xa[2 * k] + kEps, xa[2 * k + 1], re, im);
      xa[2 * k] = re;
      xa[2 * k + 1] = im;
    }
  }
}

void frplot() {
  for (int ich = nsgnl.ich1; ich <= nsgnl.ich2; ++ich) {
    GCLR();
    PLTFAST(channel(ich).data(), nsgnl.nfft, nsgnl.dt);
  }
}

void frdiv(bool lfr) {
  int n = nsgnl.nfft;
  const AdMode mode = nsgnl.admode();
  if (!is_ratio(mode)) FAST(sigbuf.xs.data(), n);
  if (nsgnl.volt == 0.0f || !lfr) return;
  const float twopi = 8.0f * std::atan(1.0f);
  float volt = nsgnl.volt, tcor = nsgnl.tcor;
  Vec<float> xs = sigbuf.xs;
  for (int k = 1; k <= n / 2; ++k) {
    float fk = static_cast<float>(k) * nsgnl.df;
    float theta = twopi * fk * tcor * 0.001f;
    for (int ich = 1; ich <= 2; ++ich) {
      bool take = mode == AdMode::Stereo || (mode == AdMode::ChannelA && ich == 1) ||
                  (mode == AdMode::ChannelB && ich == 2);
      if (!take) continue;
      Vec<float> x = channel(ich);
      float re, im;
      cdiv(volt * x[2 * k], volt * x[2 * k + 1], xs[2 * k] + kEps, xs[2 * k + 1], re, im);
      x[2 * k] = re;
      x[2 * k + 1] = im;
      if (tcor != 0.0f) rotate(x, k, theta);
    }
    if (is_ratio(mode) && tcor != 0.0f) rotate(sigbuf.xa, k, theta);
  }
  for (int ich = nsgnl.ich1; ich <= nsgnl.ich2; ++ich) {
    channel(ich)[0] = 0.0f;
    channel(ich)[1] = 0.0f;
  }
}

bool frpass(bool lfr) {
  std::int16_t ierr = 1;
  GETDAT(nsgnl.navg, nsgnl.iclk, sigbuf.idac.data(), sigbuf.xa.data(), sigbuf.xb.data(),
         nsgnl.nfft, ierr, nsgnl.iadflag);
  if (measurement_lost(ierr)) return false;
  if (ierr >= kAcqFailed) throw ProgramEnd{"getdat error", 1};
  frscal();
  frplot();
  frdiv(lfr);
  return true;
}

KeptData::KeptData()
    : store_(std::begin(sigbuf.store), std::end(sigbuf.store)),
      idac_(std::begin(sigbuf.idac_store), std::end(sigbuf.idac_store)),
      fscal_(nsgnl.fscal) {}

void KeptData::restore() const {
  std::copy(store_.begin(), store_.end(), std::begin(sigbuf.store));
  std::copy(idac_.begin(), idac_.end(), std::begin(sigbuf.idac_store));
  nsgnl.fscal = fscal_;
}
