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

Vec<float> channel(const Records& r, int ich) { return ich == 1 ? r.xa : r.xb; }

}  // namespace

void frstim() {
  WAIT_PLS();
  const Sampling s = sampling_now();
  Records r = records_now();
  if (globals.inoise == 1) chirp_record(s, r, sigbuf.xchirp, nsgnl.cpeak);
  else if (globals.inoise == 2) impulse_record(s, r);
}

void frscal(const Sampling& s, Records& r) {
  int n = s.nfft;
  const AdMode mode = s.mode;
  float fscal = r.fscal;
  Vec<float> xa = r.xa, xb = r.xb, xs = r.xs;
  for (int i = 1; i <= n; ++i) {
    if (has_a(mode)) xa(i) = xa(i) * fscal;
    if (records_b(mode)) xb(i) = xb(i) * fscal;
    xs(i) = volts_of(static_cast<float>(r.idac(i)), fscal);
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

void frplot(const Sampling& s, const Records& r) {
  for (int ich = s.ich1; ich <= s.ich2; ++ich) {
    GCLR();
    PLTFAST(channel(r, ich).data(), s.nfft, s.grid.dt);
  }
}

void frdiv(const Sampling& s, Records& r, bool lfr) {
  int n = s.nfft;
  const AdMode mode = s.mode;
  if (!is_ratio(mode)) FAST(r.xs.data(), n);
  if (s.volt == 0.0f || !lfr) return;
  const float twopi = 8.0f * std::atan(1.0f);
  float volt = s.volt, tcor = s.tcor;
  Vec<float> xs = r.xs;
  for (int k = 1; k <= n / 2; ++k) {
    float fk = static_cast<float>(k) * s.grid.df;
    float theta = twopi * fk * tcor * 0.001f;
    for (int ich = 1; ich <= 2; ++ich) {
      bool take = mode == AdMode::Stereo || (mode == AdMode::ChannelA && ich == 1) ||
                  (mode == AdMode::ChannelB && ich == 2);
      if (!take) continue;
      Vec<float> x = channel(r, ich);
      float re, im;
      cdiv(volt * x[2 * k], volt * x[2 * k + 1], xs[2 * k] + kEps, xs[2 * k + 1], re, im);
      x[2 * k] = re;
      x[2 * k + 1] = im;
      if (tcor != 0.0f) rotate(x, k, theta);
    }
    if (is_ratio(mode) && tcor != 0.0f) rotate(r.xa, k, theta);
  }
  for (int ich = s.ich1; ich <= s.ich2; ++ich) {
    channel(r, ich)[0] = 0.0f;
    channel(r, ich)[1] = 0.0f;
  }
}

bool frpass(const Sampling& s, Records& r, bool lfr) {
  switch (acquire(s, r.idac.data(), r, static_cast<int>(s.mode))) {
    case Acquired::ok: break;
    case Acquired::kept: return false;
    case Acquired::failed: throw ProgramEnd{"getdat error", 1};
  }
  frscal(s, r);
  frplot(s, r);
  frdiv(s, r, lfr);
  return true;
}

namespace {

template <class T>
std::vector<T> copy_of(Vec<T> v, long n) {
  return std::vector<T>(v.data(), v.data() + n);
}

}  // namespace

KeptData::KeptData(const Sampling& s, const Records& r)
    : where_(r),
      xa_(copy_of(r.xa, s.nfft + 2)),
      xb_(copy_of(r.xb, s.nfft + 2)),
      xs_(copy_of(r.xs, s.nfft + 2)),
      idac_(copy_of(r.idac, s.nfft)),
      fscal_(r.fscal) {}

void KeptData::restore() const {
  // With the longest record xa runs on through xb's storage: both copies
  // were taken at once, so either order puts back the same values.
  std::copy(xa_.begin(), xa_.end(), where_.xa.data());
  std::copy(xb_.begin(), xb_.end(), where_.xb.data());
  std::copy(xs_.begin(), xs_.end(), where_.xs.data());
  std::copy(idac_.begin(), idac_.end(), where_.idac.data());
  where_.fscal = fscal_;
}
