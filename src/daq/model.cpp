// The device model back end: the output record through the device of
// TYRAX_DUT, worked on the record's own frequency grid.
//
// The stimuli are periodic in the record, so a linear device is exactly its
// response H(k df) in every bin k of the record's transform; the record is
// transformed, multiplied bin by bin and transformed back, in double
// precision so that the model adds no error the measurement could see.
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <deque>
#include <numbers>
#include <random>

#include "daq/model.h"
#include "pc/console.h"
#include "pc/keyboard.h"

namespace {

using cplx = std::complex<double>;

// In-place DFT of a power-of-two length with the twiddles w[k] = e^(-2 pi i k/n),
// k < n/2; the inverse uses their conjugates and is not scaled.
void model_dft(std::vector<cplx>& a, const std::vector<cplx>& w, bool inverse) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j |= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    std::size_t half = len / 2, step = n / len;
    for (std::size_t s = 0; s < n; s += len)
      for (std::size_t k = 0; k < half; ++k) {
        cplx t = inverse ? std::conj(w[k * step]) : w[k * step];
        cplx u = a[s + k], v = a[s + k + half] * t;
        a[s + k] = u + v;
        a[s + k + half] = u - v;
      }
  }
}

// A real record holds a real value at DC and at the Nyquist bin, and the
// conjugates of bins 1 .. n/2-1 above it.
void model_hermitian(std::vector<cplx>& x) {
  const std::size_t n = x.size();
  x[0] = x[0].real();
  x[n / 2] = x[n / 2].real();
  for (std::size_t k = 1; k < n / 2; ++k) x[n - k] = std::conj(x[k]);
}

}  // namespace

DeviceModel::DeviceModel(Dut dut) : dut_(std::move(dut)), rng_(dut_.seed) {}

void DeviceModel::start(std::int16_t& ierr) {
  rng_.seed(dut_.seed);
  spare_ok_ = false;
  pc::console_line("Tyrax acquisition: the device model (TYRAX_ADC=model).");
  pc::console_line("Device under test (TYRAX_DUT): " +
                   (dut_.text.empty() ? std::string("none, a plain wire") : dut_.text));
  if (dut_.load) {
    char r[32];
    std::snprintf(r, sizeof r, "%g", dut_.rseries);
    pc::console_line(std::string("Channel A: the generator; channel B: the load behind ") + r + " ohms.");
  } else {
    pc::console_line("Channel A: the device's output; channel B: the stimulus.");
  }
  pc::console_line("Hit any key to continue...");
  // One key press: an extended key is the 0 and its scan code.
  pc::read_whole_key();
  ierr = 0;
}

// Standard normal deviates by the polar form of Box and Muller: the same
// numbers on every platform for a seed.
double DeviceModel::gauss() {
  if (spare_ok_) {
    spare_ok_ = false;
    return spare_;
  }
  double u, v, s;
  do {
    u = 2.0 * (static_cast<double>(rng_() >> 11) * 0x1.0p-53) - 1.0;
    v = 2.0 * (static_cast<double>(rng_() >> 11) * 0x1.0p-53) - 1.0;
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  double m = std::sqrt(-2.0 * std::log(s) / s);
  spare_ = v * m;
  spare_ok_ = true;
  return u * m;
}

void DeviceModel::play_record(int navg, int iclk, const std::int16_t* out, float* xa, float* xb,
                              int n, std::int16_t& ierr, int) {
  if (n < 2 || (n & (n - 1)) != 0 || iclk <= 0) {
    ierr = 3;
    return;
  }
  ierr = 0;
  const std::size_t nn = static_cast<std::size_t>(n);
  const double df = 1.0e6 / (static_cast<double>(n) * iclk);
  a_.assign(nn, 0.0);
  b_.assign(nn, 0.0);

  // The input scale is the loop's: 10/32768 V per count.
  for (std::size_t i = 0; i < nn; ++i) {
    double x = out[i] * (10.0 / 32768.0);
    a_[i] = x + dut_.a2 * x * x + dut_.a3 * x * x * x;
    b_[i] = x;
  }
  through_device(navg, df, xa, xb);
}

void DeviceModel::play_record_once(const float* out, int n, double rate, float* xa, float* xb,
                                   std::int16_t& ierr) {
  error_.clear();
  if (n < 2 || n > (1 << 20) || (n & (n - 1)) != 0) {
    error_ = "the device model takes a power of two from 2 to 1048576 samples, not " + std::to_string(n);
    ierr = kAcqFailed;
    return;
  }
  if (!(rate > 0.0) || !std::isfinite(rate)) {
    error_ = "the device model needs a rate above 0 Hz";
    ierr = kAcqFailed;
    return;
  }
  ierr = 0;
  const std::size_t nn = static_cast<std::size_t>(n);
  a_.assign(nn, 0.0);
  b_.assign(nn, 0.0);
  // The output volts straight into the device; channel B is the stimulus itself.
  for (std::size_t i = 0; i < nn; ++i) {
    double x = out[i];
    a_[i] = x + dut_.a2 * x * x + dut_.a3 * x * x * x;
    b_[i] = x;
  }
  // The take is one period of the record's grid: the device's response wraps
  // round, which the caller's silent tail takes.
  through_device(1, rate / static_cast<double>(n), xa, xb);
}

std::string DeviceModel::once_error() { return error_; }

// The room of room=: a response of n samples (one period of the record, as
// every item is), Gaussian noise of the room's own seed times the envelope
// e^(-3 ln 10 t/T), so that its energy falls 60 dB in T, from sample 0;
// what would lie beyond the record wraps round onto its start, 60 n/(rate T)
// dB down. With one T per octave the noise is split into the octaves by
// crossfades of cos^2 in log frequency between the midbands 125.9 .. 3981 Hz
// (below the first and above the last, that octave's alone), each part under
// its own envelope: at each midband the decay is that octave's own and
// between them it moves smoothly. Scaled to unit energy, so that on average
// over frequency it passes the power a wire does. Its spectrum on the
// record's grid is then applied bin by bin as the linear items are.
const std::vector<cplx>& DeviceModel::room_spectrum(std::size_t n, double df) {
  if (room_n_ == n && room_df_ == df && room_.size() == n) return room_;
  const double rate = df * static_cast<double>(n);
  std::mt19937_64 rng(dut_.room_seed);
  auto uniform = [&] { return 2.0 * (static_cast<double>(rng() >> 11) * 0x1.0p-53) - 1.0; };
  std::vector<cplx> noise(n);
  for (std::size_t i = 0; i < n; i += 2) {
    double u, v, s;
    do {
      u = uniform();
      v = uniform();
      s = u * u + v * v;
    } while (s >= 1.0 || s == 0.0);
    double m = std::sqrt(-2.0 * std::log(s) / s);
    noise[i] = u * m;
    if (i + 1 < n) noise[i + 1] = v * m;
  }
  auto envelope = [&](double t60, std::size_t i) {
    return std::exp(-3.0 * std::log(10.0) * static_cast<double>(i) / rate / t60);
  };
  std::vector<cplx> r(n, 0.0);
  if (dut_.room.size() == 1) {
    for (std::size_t i = 0; i < n; ++i) r[i] = noise[i] * envelope(dut_.room[0], i);
  } else {
    model_dft(noise, w_, false);
    const std::size_t bands = dut_.room.size();
    auto mid = [](std::size_t b) { return 1000.0 * std::pow(10.0, 0.3 * (static_cast<double>(b) - 3.0)); };
    for (std::size_t b = 0; b < bands; ++b) {
      std::vector<cplx> part(n, 0.0);
      for (std::size_t k = 0; k <= n / 2; ++k) {
        const double f = static_cast<double>(k) * df;
        double wgt = 0.0;
        if ((b == 0 && f <= mid(0)) || (b + 1 == bands && f >= mid(bands - 1))) wgt = 1.0;
        else if (b > 0 && f > mid(b - 1) && f <= mid(b)) wgt = std::pow(std::sin(0.5 * std::numbers::pi * std::log(f / mid(b - 1)) / std::log(mid(b) / mid(b - 1))), 2);
        else if (b + 1 < bands && f > mid(b) && f < mid(b + 1)) wgt = std::pow(std::cos(0.5 * std::numbers::pi * std::log(f / mid(b)) / std::log(mid(b + 1) / mid(b))), 2);
        part[k] = noise[k] * wgt;
      }
      model_hermitian(part);
      model_dft(part, w_, true);
      for (std::size_t i = 0; i < n; ++i) r[i] += part[i].real() / static_cast<double>(n) * envelope(dut_.room[b], i);
    }
  }
  double energy = 0.0;
  for (const cplx& v : r) energy += std::norm(v);
  for (cplx& v : r) v /= std::sqrt(energy);
  model_dft(r, w_, false);
  room_ = std::move(r);
  room_n_ = n;
  room_df_ = df;
  return room_;
}

// a_ (the polynomial's output) and b_ (the stimulus) through the linear items
// and the load on the grid of df Hz, then the noise of navg averaged records
// into xa and xb.
void DeviceModel::through_device(int navg, double df, float* xa, float* xb) {
  const std::size_t nn = a_.size();
  const int n = static_cast<int>(nn);
  if (dut_.flat()) {
    double g = dut_.h(0.0).real();
    for (auto& v : a_) v *= g;
  } else {
    if (w_.size() != nn / 2) {
      w_.resize(nn / 2);
      for (std::size_t k = 0; k < nn / 2; ++k)
        w_[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / n);
    }
    model_dft(a_, w_, false);
    for (std::size_t k = 0; k <= nn / 2; ++k) a_[k] *= dut_.h(static_cast<double>(k) * df);
    if (!dut_.room.empty()) {
      const std::vector<cplx>& r = room_spectrum(nn, df);
      for (std::size_t k = 0; k <= nn / 2; ++k) a_[k] *= r[k];
    }
    model_hermitian(a_);
    if (dut_.load) {
      // B = A Z/(R + Z); A is real at the Nyquist bin, so B takes the real part of the divider.
      for (std::size_t k = 0; k <= nn / 2; ++k) b_[k] = a_[k] * dut_.divider(static_cast<double>(k) * df);
      model_hermitian(b_);
      model_dft(b_, w_, true);
      for (auto& v : b_) v /= static_cast<double>(n);
    }
    model_dft(a_, w_, true);
    for (auto& v : a_) v /= static_cast<double>(n);
  }

  // navg records of the same clean response, each with its own noise.
  const int m = navg < 1 ? 1 : navg;
  for (std::size_t i = 0; i < nn; ++i) {
    double na = 0.0, nb = 0.0;
    if (dut_.noise > 0.0) {
      for (int r = 0; r < m; ++r) {
        na += dut_.noise * gauss();
        nb += dut_.noise * gauss();
      }
      na /= m;
      nb /= m;
    }
    if (dut_.noise_a > 0.0 || dut_.noise_b > 0.0) {
      double ea = 0.0, eb = 0.0;
      for (int r = 0; r < m; ++r) {
        ea += dut_.noise_a * gauss();
        eb += dut_.noise_b * gauss();
      }
      na += ea / m;
      nb += eb / m;
    }
    xa[i] = static_cast<float>(a_[i].real() + na);
    if (xb) xb[i] = static_cast<float>(b_[i].real() + nb);
  }
}

// ---- the stream -----------------------------------------------------------
//
// The linear items' response H(f), the delay's whole samples left out, is
// sampled on a grid of L bins of rate/L Hz and transformed back: an FIR of L
// taps, turned round by P = L/8 taps so that the response's small part before
// 0 (a band-limited response is not causal) lies inside it. L is chosen from
// the slowest pole of the items, so that its response has died away to
// e^-40 within the taps: the FIR then answers H at every frequency, not only
// on its grid. Channel B (the stimulus) is delayed by the same P, and the
// delay's whole samples go into a delay line on A (on B for a negative
// delay), so that A against B is H exactly. The block convolution adds a
// latency of L samples to both.
struct DeviceModel::Stream {
  double rate = 0;
  std::size_t L = 0;
  std::vector<cplx> ha, hb;       // the FIRs' spectra on 2L bins; hb empty: B is the stimulus
  std::vector<cplx> w2;           // twiddles of 2L
  std::vector<double> prev, cur;  // the last block and the one being filled (after poly)
  std::vector<double> prev_b;     // the last block, for a load's B
  std::deque<double> ya, yb;      // the inputs ready to be handed out
  std::vector<cplx> work;
  long delay = 0;                 // whole samples, negative: B later
};

namespace {

// The slowest decay (1/s) of a second-order section of w0 and Q.
double slowest_decay(double w0, double q) {
  const double d = 1.0 / (4.0 * q * q) - 1.0;
  if (d <= 0.0) return w0 / (2.0 * q);
  return w0 * (1.0 / (2.0 * q) - std::sqrt(d));
}

}  // namespace

long DeviceModel::stream_latency() const {
  return stream_ ? static_cast<long>(stream_->L + stream_->L / 8) : 0;
}

bool DeviceModel::stream_open(double rate) {
  error_.clear();
  stream_.reset();
  if (!(rate > 0.0) || !std::isfinite(rate)) {
    error_ = "the device model streams at a rate above 0 Hz";
    return false;
  }
  if (!dut_.room.empty()) {
    error_ = "the device model does not stream a room (room=): use it with tyxroom or tyrax";
    return false;
  }
  auto s = std::make_shared<Stream>();
  s->rate = rate;
  // The delay's whole samples out of H; a fraction stays in it.
  double total_ms = 0.0;
  for (const Dut::Stage& st : dut_.linear)
    if (st.kind == Dut::kDelay) total_ms += st.p1;
  const double total = total_ms * rate / 1000.0;
  const double whole = std::floor(total + 0.5);
  const bool exact = std::fabs(total - whole) < 1e-9 * std::max(1.0, std::fabs(total));
  s->delay = static_cast<long>(exact ? whole : std::floor(total));
  const double rest_s = (total - static_cast<double>(s->delay)) / rate;

  // The slowest decay of the items decides the taps.
  double decay = rate;  // 1/s
  for (const Dut::Stage& st : dut_.linear) {
    const double w0 = 2.0 * std::numbers::pi * st.p1;
    if (st.kind == Dut::kLowpass || st.kind == Dut::kHighpass) decay = std::min(decay, slowest_decay(w0, st.p2));
    if (st.kind == Dut::kEcho && st.p2 != 0.0) {
      // The copy's delay must lie inside the taps, with its own tail beyond.
      decay = std::min(decay, 40.0 / (1.0e-3 * std::fabs(st.p1) + 1.0 / rate) / 2.0);
    }
    if (st.kind == Dut::kPeak) {
      const double a = std::pow(10.0, st.p3 / 40.0);
      decay = std::min({decay, slowest_decay(w0, st.p2 * a), slowest_decay(w0, st.p2 / a)});
    }
  }
  if (dut_.load) {
    const double w = 2.0 * std::numbers::pi * dut_.fs;
    decay = std::min(decay, slowest_decay(w, std::max(dut_.qms, dut_.qes)));
    if (dut_.le > 0) decay = std::min(decay, (dut_.re + dut_.rseries) / (dut_.le * 1e-3));
  }
  const double taps = 1.25 * 40.0 / decay * rate;
  std::size_t L = 4096;
  while (static_cast<double>(L) < taps && L < (std::size_t{1} << 20)) L <<= 1;
  s->L = L;
  const std::size_t P = L / 8, n2 = 2 * L;

  // H on L bins (no whole delay), to the FIR turned round by P, into 2L bins.
  std::vector<cplx> wl(L / 2);
  for (std::size_t k = 0; k < L / 2; ++k) wl[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(L));
  s->w2.resize(n2 / 2);
  for (std::size_t k = 0; k < n2 / 2; ++k) s->w2[k] = std::polar(1.0, -2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n2));
  Dut lin = dut_;
  lin.linear.clear();
  for (const Dut::Stage& st : dut_.linear)
    if (st.kind != Dut::kDelay) lin.linear.push_back(st);
  auto fir = [&](bool b) {
    std::vector<cplx> h(L);
    for (std::size_t k = 0; k <= L / 2; ++k) {
      const double f = static_cast<double>(k) * rate / static_cast<double>(L);
      cplx v = lin.h(f) * std::polar(1.0, -2.0 * std::numbers::pi * f * rest_s);
      if (b) v *= dut_.divider(f);
      h[k] = v;
    }
    model_hermitian(h);
    model_dft(h, wl, true);
    std::vector<cplx> t(n2, 0.0);
    for (std::size_t j = 0; j < L; ++j) t[(j + P) % L] = h[j].real() / static_cast<double>(L);
    model_dft(t, s->w2, false);
    return t;
  };
  s->ha = fir(false);
  if (dut_.load) s->hb = fir(true);
  s->prev.assign(L, 0.0);
  s->prev_b.assign(L, 0.0);
  // The latency: one block on both, P more on a plain B, and the delay line.
  const long dA = std::max(s->delay, 0L), dB = std::max(-s->delay, 0L);
  s->ya.assign(L + static_cast<std::size_t>(dA), 0.0);
  // A load's B is the device's output too, behind the same delay as A.
  s->yb.assign(dut_.load ? L + static_cast<std::size_t>(dA) : L + P + static_cast<std::size_t>(dB), 0.0);
  rng_.seed(dut_.seed);
  spare_ok_ = false;
  stream_ = std::move(s);
  return true;
}

void DeviceModel::stream_close() { stream_.reset(); }

bool DeviceModel::stream(const float* out, float* xa, float* xb, int n, StreamState& st) {
  st.spoiled = false;
  if (!stream_) {
    error_ = "the device model's stream is not open";
    return false;
  }
  Stream& s = *stream_;
  const std::size_t L = s.L, n2 = 2 * L;
  auto convolve = [&](std::vector<double>& prev, const std::vector<double>& cur, const std::vector<cplx>& h,
                      std::deque<double>& to) {
    s.work.resize(n2);
    for (std::size_t j = 0; j < L; ++j) s.work[j] = prev[j], s.work[L + j] = cur[j];
    model_dft(s.work, s.w2, false);
    for (std::size_t k = 0; k < n2; ++k) s.work[k] *= h[k];
    model_dft(s.work, s.w2, true);
    for (std::size_t j = 0; j < L; ++j) to.push_back(s.work[L + j].real() / static_cast<double>(n2));
    prev = cur;
  };
  for (int i = 0; i < n; ++i) {
    const double x = out[i];
    s.cur.push_back(x + dut_.a2 * x * x + dut_.a3 * x * x * x);
    if (!dut_.load) s.yb.push_back(x);
    if (s.cur.size() == L) {
      if (dut_.load) convolve(s.prev_b, s.cur, s.hb, s.yb);
      convolve(s.prev, s.cur, s.ha, s.ya);
      s.cur.clear();
    }
  }
  for (int i = 0; i < n; ++i) {
    double na = 0.0, nb = 0.0;
    if (dut_.noise > 0.0) na = dut_.noise * gauss(), nb = dut_.noise * gauss();
    if (dut_.noise_a > 0.0) na += dut_.noise_a * gauss();
    if (dut_.noise_b > 0.0) nb += dut_.noise_b * gauss();
    xa[i] = static_cast<float>(s.ya.front() + na);
    s.ya.pop_front();
    const float b = static_cast<float>(s.yb.front() + nb);
    s.yb.pop_front();
    if (xb) xb[i] = b;
  }
  return true;
}
