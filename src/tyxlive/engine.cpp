// The engine's frames: windowed transforms of both channels at every hop,
// their auto and cross spectra averaged, and what is read from them.
#include "tyxlive/engine.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/fft.h"

namespace {

using cd = std::complex<double>;

// Log mode builds every window from the configured FFT up to this length by doubling, each with
// its own averages.
constexpr int kLogMostFft = 1 << 17;          // the longest window log mode merges
constexpr double kFifoBytes = 256.0 * 1024 * 1024;
constexpr double kLogPointsPerOctave = 48.0;

std::vector<float> make_window(LiveWindow w, int n) {
  std::vector<float> v(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    const double x = 2.0 * std::numbers::pi * j / n;  // periodic: the FFT's own period
    double y;
    switch (w) {
      case LiveWindow::kHann: y = 0.5 - 0.5 * std::cos(x); break;
      case LiveWindow::kBlackmanHarris:
        y = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        break;
      default:
        y = 0.21557895 - 0.41663158 * std::cos(x) + 0.277263158 * std::cos(2 * x) - 0.083578947 * std::cos(3 * x) +
            0.006947368 * std::cos(4 * x);
    }
    v[static_cast<std::size_t>(j)] = static_cast<float>(y);
  }
  return v;
}

// The part of bin k (width df, centred on k df) that lies in [lo, hi).
double bin_share(int k, double df, double lo, double hi) {
  // The result is a fraction of the bin: with df 1 and the band [10, 20), bin 10 spans 9.5 to 10.5
  // and counts 0.5. Two bands that meet inside a bin split its power, so none of it is counted
  // twice.
  const double a = std::max(lo, (k - 0.5) * df), b = std::min(hi, (k + 0.5) * df);
  return b > a ? (b - a) / df : 0.0;
}

}  // namespace

// At 48 kHz the rate sets a ceiling of 2000 samples: an FFT of 16384 hops 2000 instead of 8192,
// while one of 1024 hops its half, 512.
int live_hop(int fft, double rate) {
  const int most = static_cast<int>(std::floor(rate / 24.0));
  return std::max(1, std::min(fft / 2, most));
}

// A frame takes four floats per bin, and log mode keeps it for the longer windows too. At 16384
// with log on that is 122884 bins or 1966144 bytes a frame, so 136 frames fit; with log off the
// cap of 1024 applies.
int live_fifo_most(int fft, bool log) {
  double bins = fft / 2 + 1;
  if (log)
    for (int n = fft * 2; n <= kLogMostFft; n *= 2) bins += n / 2 + 1;
  return static_cast<int>(std::min(1024.0, std::floor(kFifoBytes / (bins * 4 * sizeof(float)))));
}

// The averaging state of one window length. With a FIFO, gxx, gyy and gxy are running sums over
// the slots, so a level has to be divided by frames_in_sum, while a ratio such as Gxy/Gxx does
// not.
struct LiveEngine::Level {
  int n = 0;
  double df = 0;
  std::vector<float> w;
  double wss = 0;  // sum of w^2
  std::vector<std::complex<float>> div_x, div_y;  // calibration of the reference, the measured channel
  std::vector<double> gxx, gyy;
  std::vector<cd> gxy;
  std::vector<float> fifo;  // slots of (pxx, pyy, re, im) per bin
  int head = 0, count = 0;
  std::vector<float> bx, by;
  // A FIFO's spectra are sums of its frames; the others are means.
  double frames_in_sum(bool fifo) const { return fifo && count > 0 ? count : 1.0; }
};

LiveEngine::LiveEngine(const LiveConfig& c, std::optional<LiveCal> cal_a, std::optional<LiveCal> cal_b)
    : c_(c), cal_a_(std::move(cal_a)), cal_b_(std::move(cal_b)), meter_a_(c.rate), meter_b_(c.rate) {
  hop_ = live_hop(c_.fft, c_.rate);
  fifo_ = c_.avg == LiveAvg::kFifo;
  const std::optional<LiveCal>& cx = c_.ref == 'a' ? cal_a_ : cal_b_;
  const std::optional<LiveCal>& cy = c_.ref == 'a' ? cal_b_ : cal_a_;
  int most = c_.fft;
  if (c_.log) most = std::max(c_.fft, kLogMostFft);
  // Levels are built in rising order of n: front() is the configured FFT, which gives the linear
  // bins and the impulse response, and back() is the longest. The searches in frame_at rely on
  // this order to find the shortest window that resolves a band.
  for (int n = c_.fft; n <= most; n *= 2) {
    auto lv = std::make_unique<Level>();
    lv->n = n;
    lv->df = c_.rate / n;
    lv->w = make_window(c_.window, n);
    for (float v : lv->w) lv->wss += static_cast<double>(v) * v;
    if (cx) lv->div_x = cal_divisors(cx->curve, n, lv->df);
    if (cy) lv->div_y = cal_divisors(cy->curve, n, lv->df);
    const std::size_t bins = static_cast<std::size_t>(n / 2 + 1);
    lv->gxx.assign(bins, 0.0);
    lv->gyy.assign(bins, 0.0);
    lv->gxy.assign(bins, 0.0);
    if (c_.avg == LiveAvg::kFifo) lv->fifo.assign(bins * 4 * static_cast<std::size_t>(c_.avg_n), 0.0f);
    lv->bx.resize(static_cast<std::size_t>(n) + 2);
    lv->by.resize(static_cast<std::size_t>(n) + 2);
    levels_.push_back(std::move(lv));
  }
  if (c_.delay == LiveDelay::kFixed) applied_ = c_.delay_fixed;
  // The first frame waits until the longest window fits even when one channel is read half an FFT
  // earlier for the delay.
  next_ = levels_.back()->n + c_.fft / 2;
  // The meter works on samples, so it gets a single factor from the curve's value at 1 kHz: -20 dB
  // there gives a scale of 10. The spectra are corrected bin by bin instead.
  if (cal_a_) scale_a_ = std::pow(10.0, -cal_a_->curve.db_at(1000.0) / 20.0);
  if (cal_b_) scale_b_ = std::pow(10.0, -cal_b_->curve.db_at(1000.0) / 20.0);
}

LiveEngine::~LiveEngine() = default;

// Needed when the alignment changes, since cross spectra taken at different delays carry different
// phase slopes and would partly cancel. A count of 0 makes the next frame start the average
// afresh.
void LiveEngine::clear_averages() {
  for (auto& lv : levels_) {
    std::fill(lv->gxx.begin(), lv->gxx.end(), 0.0);
    std::fill(lv->gyy.begin(), lv->gyy.end(), 0.0);
    std::fill(lv->gxy.begin(), lv->gxy.end(), cd(0.0));
    std::fill(lv->fifo.begin(), lv->fifo.end(), 0.0f);
    lv->head = lv->count = 0;
  }
}

void LiveEngine::toggle_delay() {
  // Before the first frame there is no delay found yet: the first one is applied.
  if (c_.delay == LiveDelay::kOff && frames_ == 0) apply_first_ = !apply_first_;
  else if (c_.delay == LiveDelay::kOff) set_delay(LiveDelay::kFixed, found_);
  else set_delay(LiveDelay::kOff);
}

// Clamps to half an FFT either way, the margin feed keeps in the history. kAuto leaves the current
// delay in place until frame_at settles on another; the averages are cleared only if the applied
// value changes.
void LiveEngine::set_delay(LiveDelay mode, long samples) {
  const long half = c_.fft / 2;
  c_.delay = mode;
  c_.delay_fixed = std::clamp(samples, -half, half);
  const long now = mode == LiveDelay::kFixed ? c_.delay_fixed : mode == LiveDelay::kOff ? 0 : applied_;
  if (now != applied_) {
    applied_ = now;
    clear_averages();
  }
}

void LiveEngine::reset_leq() {
  meter_a_.reset();
  meter_b_.reset();
}

std::vector<LiveFrame> LiveEngine::feed(const float* a, const float* b, int n, bool spoiled, long xruns) {
  std::vector<LiveFrame> out;
  if (n <= 0) return out;
  hist_a_.insert(hist_a_.end(), a, a + n);
  hist_b_.insert(hist_b_.end(), b, b + n);
  meter_a_.feed(a, n, scale_a_);
  meter_b_.feed(b, n, scale_b_);
  total_ += n;
  // The whole block counts as spoiled. With an FFT of 16384 and log off, span is 24576, so a
  // spoiled block ending at sample 48000 holds back the frames that end before 72576.
  if (spoiled) spoiled_until_ = total_;
  const long long span = levels_.back()->n + c_.fft / 2;
  while (next_ <= total_) {
    const long long t = next_;
    next_ += hop_;
    if (t - span < spoiled_until_) continue;  // it takes samples an xrun spoiled
    LiveFrame f;
    f.xruns = xruns;
    frame_at(t, f);
    out.push_back(std::move(f));
  }
  // Keep what the next frame needs.
  const long long keep_from = next_ - span;
  // Trimming waits until more than a full span is surplus, so that moving the remaining samples
  // down happens rarely. next_ is at most one hop past total_, and a hop is shorter than span, so
  // drop stays within the history.
  if (keep_from - hist_start_ > span) {
    const std::size_t drop = static_cast<std::size_t>(keep_from - hist_start_);
    hist_a_.erase(hist_a_.begin(), hist_a_.begin() + static_cast<std::ptrdiff_t>(drop));
    hist_b_.erase(hist_b_.begin(), hist_b_.begin() + static_cast<std::ptrdiff_t>(drop));
    hist_start_ += static_cast<long long>(drop);
  }
  return out;
}

double LiveEngine::band_ms(const Level& lv, bool meas, double lo, double hi) const {
  const std::vector<double>& g = meas ? lv.gyy : lv.gxx;
  const int k0 = std::max(1, static_cast<int>(std::floor(lo / lv.df - 0.5)));
  const int k1 = std::min(lv.n / 2, static_cast<int>(std::ceil(hi / lv.df + 0.5)));
  double s = 0;
  for (int k = k0; k <= k1; ++k) s += g[static_cast<std::size_t>(k)] * bin_share(k, lv.df, lo, hi);
  // Dividing by n times wss undoes the gain of the transform and the window, and the factor 2 adds
  // the negative frequencies, which leaves a mean square in the channel's unit.
  return s * 2.0 / (lv.n * lv.wss) / lv.frames_in_sum(fifo_);
}

void LiveEngine::frame_at(long long t, LiveFrame& f) {
  const std::vector<float>& hx = c_.ref == 'a' ? hist_a_ : hist_b_;
  const std::vector<float>& hy = c_.ref == 'a' ? hist_b_ : hist_a_;
  // Only the leading channel is read earlier, so neither window passes t: with applied_ at 100 the
  // reference ends at t - 100 and the measured channel at t, and with -100 it is the other way
  // round.
  const long long xend = t - std::max(applied_, 0L), yend = t - std::max(-applied_, 0L);
  const double alpha = c_.avg == LiveAvg::kExp ? 1.0 - std::exp(-hop_ / (c_.rate * c_.avg_s)) : 1.0;

  for (auto& lvp : levels_) {
    Level& lv = *lvp;
    const int n = lv.n;
    const float* px = hx.data() + (xend - n - hist_start_);
    const float* py = hy.data() + (yend - n - hist_start_);
    for (int j = 0; j < n; ++j) lv.bx[j] = px[j] * lv.w[j], lv.by[j] = py[j] * lv.w[j];
    FAST(lv.bx.data(), n);
    FAST(lv.by.data(), n);
    const int bins = n / 2 + 1;
    const bool fifo = c_.avg == LiveAvg::kFifo;
    float* slot = fifo ? lv.fifo.data() + static_cast<std::size_t>(lv.head) * bins * 4 : nullptr;
    const bool full = fifo && lv.count == c_.avg_n;
    for (int k = 0; k < bins; ++k) {
      std::complex<float> x(lv.bx[2 * k], lv.bx[2 * k + 1]), y(lv.by[2 * k], lv.by[2 * k + 1]);
      if (!lv.div_x.empty()) x *= lv.div_x[k];
      if (!lv.div_y.empty()) y *= lv.div_y[k];
      const cd xd(x), yd(y);
      const double pxx = std::norm(xd), pyy = std::norm(yd);
      const cd pxy = std::conj(xd) * yd;
      if (fifo) {
        // The sums hold exactly the floats the slots keep, so that a frame
        // leaving takes away what it brought.
        float* s = slot + 4 * k;
        // Once the ring is full, head points at the oldest frame, which must leave the sums before
        // its slot is overwritten.
        if (full) {
          lv.gxx[k] -= s[0], lv.gyy[k] -= s[1], lv.gxy[k] -= cd(s[2], s[3]);
        }
        s[0] = static_cast<float>(pxx), s[1] = static_cast<float>(pyy);
        s[2] = static_cast<float>(pxy.real()), s[3] = static_cast<float>(pxy.imag());
        lv.gxx[k] += s[0], lv.gyy[k] += s[1], lv.gxy[k] += cd(s[2], s[3]);
        if (lv.gxx[k] < 0) lv.gxx[k] = 0;
        if (lv.gyy[k] < 0) lv.gyy[k] = 0;
      } else if (c_.avg == LiveAvg::kExp && lv.count > 0) {
        lv.gxx[k] += alpha * (pxx - lv.gxx[k]);
        lv.gyy[k] += alpha * (pyy - lv.gyy[k]);
        lv.gxy[k] += alpha * (pxy - lv.gxy[k]);
      } else {
        // Without averaging, and for the first exponential frame after a clear, the frame is taken
        // whole, so the average does not have to climb from zero.
        lv.gxx[k] = pxx, lv.gyy[k] = pyy, lv.gxy[k] = pxy;
      }
    }
    if (fifo) {
      lv.head = (lv.head + 1) % c_.avg_n;
      lv.count = std::min(lv.count + 1, c_.avg_n);
    } else {
      lv.count += 1;
    }
  }

  const Level& l0 = *levels_.front();
  const int n = l0.n;
  f.frame = frames_++;
  f.time_s = static_cast<double>(t) / c_.rate;
  f.fft = n;
  if (c_.avg == LiveAvg::kFifo) f.averages = l0.count;
  else if (c_.avg == LiveAvg::kExp) f.averages = std::min(l0.count, std::max(1, static_cast<int>(std::lround(1.0 / alpha))));
  else f.averages = 1;

  // The transfer function and coherence on the FFT's bins or on log points.
  auto put = [&](double fr, double gxx, double gyy, cd gxy) {
    f.freq_hz.push_back(fr);
    // FIFO sums and means serve alike, as the frame count cancels in both ratios. A point without
    // reference power gives NaN. One frame on one bin has coherence 1 whatever the signals, so the
    // value tells something only after averaging or merging bins.
    if (gxx > 0) {
      const cd h = gxy / gxx;
      f.h_db.push_back(std::abs(h) > 0 ? 20.0 * std::log10(std::abs(h)) : -HUGE_VAL);
      f.h_deg.push_back(std::arg(h) * 180.0 / std::numbers::pi);
    } else {
      f.h_db.push_back(std::nan(""));
      f.h_deg.push_back(std::nan(""));
    }
    f.coherence.push_back(gxx > 0 && gyy > 0 ? std::min(1.0, std::norm(gxy) / (gxx * gyy)) : 0.0);
  };
  if (!c_.log) {
    for (int k = 1; k <= n / 2; ++k) put(k * l0.df, l0.gxx[k], l0.gyy[k], l0.gxy[k]);
  } else {
    const double top = std::min(20000.0, 0.45 * c_.rate);
    const double half = std::pow(2.0, 0.5 / kLogPointsPerOctave);
    for (int j = static_cast<int>(std::ceil(kLogPointsPerOctave * std::log2(20.0 / 1000.0)));; ++j) {
      const double fr = 1000.0 * std::pow(2.0, j / kLogPointsPerOctave);
      if (fr > top) break;
      const double lo = fr / half, hi = fr * half;
      // The shortest window whose bins are no wider than the point's band.
      const Level* lv = levels_.back().get();
      // At 48 kHz with an FFT of 16384 the band at 1 kHz is 14.4 Hz wide and bins of 2.93 Hz do;
      // near 100 Hz it is 1.45 Hz, which takes the 65536 window. If no level is fine enough, the
      // longest stays.
      for (auto& l : levels_)
        if (l->df <= hi - lo) {
          lv = l.get();
          break;
        }
      double sxx = 0, syy = 0;
      cd sxy = 0;
      const int k0 = std::max(1, static_cast<int>(std::floor(lo / lv->df - 0.5)));
      const int k1 = std::min(lv->n / 2, static_cast<int>(std::ceil(hi / lv->df + 0.5)));
      for (int k = k0; k <= k1; ++k) {
        const double s = bin_share(k, lv->df, lo, hi);
        sxx += s * lv->gxx[k], syy += s * lv->gyy[k], sxy += s * lv->gxy[k];
      }
      put(fr, sxx, syy, sxy);
    }
  }

  // The impulse response: H on the FFT's bins transformed back.
  std::vector<float>& ir = work_;
  ir.assign(static_cast<std::size_t>(n) + 2, 0.0f);
  for (int k = 0; k <= n / 2; ++k) {
    cd h = l0.gxx[k] > 0 ? l0.gxy[k] / l0.gxx[k] : cd(0.0);
    if (k == 0 || k == n / 2) h = h.real();
    ir[2 * k] = static_cast<float>(h.real());
    ir[2 * k + 1] = static_cast<float>(h.imag());
  }
  ir[1] = 0.0f;
  FSST(ir.data(), n);
  int peak = 0;
  for (int j = 1; j < n; ++j)
    if (std::fabs(ir[j]) > std::fabs(ir[peak])) peak = j;
  // The response is circular, so its upper half holds negative lags: with n = 16384 a peak at
  // 16380 is a lag of -4. The lag is what remains after applied_, so with 100 applied the total
  // found is 96.
  const long lag = peak <= n / 2 ? peak : peak - n;
  found_ = applied_ + lag;
  f.delay_samples = found_;
  f.delay_ms = found_ * 1000.0 / c_.rate;
  f.delay_applied = applied_;
  const int m = std::min(n, 1024);
  f.ir_start = applied_ + lag - m / 2;
  f.ir.resize(static_cast<std::size_t>(m));
  for (int j = 0; j < m; ++j) f.ir[j] = ir[static_cast<std::size_t>(((peak - m / 2 + j) % n + n) % n)];

  // The analyser's bands and the meters, per channel.
  for (char ch : {'a', 'b'}) {
    LiveChannel& out = ch == 'a' ? f.a : f.b;
    const std::optional<LiveCal>& cal = ch == 'a' ? cal_a_ : cal_b_;
    out.pascals = cal && cal->pascals;
    const double ref2 = out.pascals ? 20e-6 * 20e-6 : c_.full_scale * c_.full_scale / 2.0;
    const bool meas = ch != c_.ref;
    auto db = [&](double ms) { return ms > 0 ? 10.0 * std::log10(ms / ref2) : -HUGE_VAL; };
    if (c_.rta == 0) {
      const std::vector<double>& g = meas ? l0.gyy : l0.gxx;
      for (int k = 1; k <= n / 2; ++k) {
        out.rta_hz.push_back(k * l0.df);
        out.rta_db.push_back(db(g[k] * 2.0 / (n * l0.wss) / l0.frames_in_sum(fifo_)));
      }
    } else {
      const int nb = c_.rta;
      const double g = std::pow(10.0, 0.3);
      const double top = std::min(20500.0, 0.45 * c_.rate);
      for (int i = -10 * nb;; ++i) {
        // An odd nb centres a band on 1 kHz, an even one puts a band edge there. For nb = 3 the
        // first band kept is i = -17 at 19.95 Hz; the band i = 13 at 19953 Hz is left out at 44.1
        // kHz, where top is 19845.
        const double e = nb % 2 ? static_cast<double>(i) / nb : (2.0 * i + 1.0) / (2.0 * nb);
        const double fm = 1000.0 * std::pow(g, e);
        if (fm < 19.5) continue;
        if (fm > top) break;
        const double lo = fm * std::pow(g, -0.5 / nb), hi = fm * std::pow(g, 0.5 / nb);
        const Level* lv = levels_.back().get();
        for (auto& l : levels_)
          if (l->df <= (hi - lo) / 4) {
            lv = l.get();
            break;
          }
        out.rta_hz.push_back(fm);
        out.rta_db.push_back(db(band_ms(*lv, meas, lo, hi)));
      }
    }
    // feed runs the meters over the whole block first, so frames completed by one block share a
    // reading.
    out.meter = (ch == 'a' ? meter_a_ : meter_b_).reading();
  }

  // Done after the frame is filled, so that it reports the delay it was made with; the new one
  // counts from the next frame.
  if (apply_first_) {
    apply_first_ = false;
    set_delay(LiveDelay::kFixed, found_);
  }
  if (c_.delay == LiveDelay::kAuto && found_ != applied_) {
    // Followed once the same delay shows in three frames in a row, so that
    // noise moving the peak by a sample does not restart the averages.
    if (found_ == auto_seen_) ++auto_runs_;
    else auto_seen_ = found_, auto_runs_ = 1;
    // A larger delay would read before the kept history, whose margin is half an FFT.
    if (auto_runs_ >= 3 && std::labs(found_) <= c_.fft / 2) {
      applied_ = found_;
      clear_averages();
    }
  }
}
