// The sound level meter's filters and averages.
#include "tyxlive/meter.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace {

constexpr double kF1 = 20.598997, kF2 = 107.65265, kF3 = 737.86223, kF4 = 12194.217;

}  // namespace

Weighting::Weighting(Kind kind, double rate) : rate_(rate) {
  if (kind == kZ) return;
  // Poles of the analog weighting (rad/s); the zeros at 0 Hz, as many as
  // the poles of the highest order less those at 12194 Hz, pair with the
  // low poles; the rest go to z = -1.
  std::vector<double> poles;
  int zeros;
  if (kind == kA) poles = {kF1, kF1, kF2, kF3, kF4, kF4}, zeros = 4;
  else poles = {kF1, kF1, kF4, kF4}, zeros = 2;
  const double t = 2.0 * rate;
  for (std::size_t i = 0; i < poles.size(); ++i) {
    const double a = 2.0 * std::numbers::pi * poles[i];
    const double p = (t - a) / (t + a);  // s = -a mapped by z = (t + s)/(t - s)
    Section s;
    if (static_cast<int>(i) < zeros) s.b0 = 1, s.b1 = -1;  // s = 0 to z = 1
    else s.b0 = 1, s.b1 = 1;                                // s = inf to z = -1
    s.a1 = -p;
    s_.push_back(s);
  }
  k_ = 1.0 / std::pow(10.0, gain_db(1000.0) / 20.0);
}

double Weighting::gain_db(double f) const {
  if (s_.empty()) return 0.0;
  const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / rate_);
  std::complex<double> h = k_;
  for (const Section& s : s_) h *= (s.b0 + s.b1 * z1) / (1.0 + s.a1 * z1);
  return 20.0 * std::log10(std::abs(h));
}

double Weighting::step(double x) {
  if (s_.empty()) return x;
  double v = x * k_;
  for (Section& s : s_) {
    const double y = s.b0 * v + s.b1 * s.x1 - s.a1 * s.y1;
    s.x1 = v;
    s.y1 = y;
    v = y;
  }
  return v;
}

Meter::Meter(double rate)
    : rate_(rate),
      a_(Weighting::kA, rate),
      c_(Weighting::kC, rate),
      kf_(1.0 - std::exp(-1.0 / (0.125 * rate))),
      ks_(1.0 - std::exp(-1.0 / (1.0 * rate))) {}

void Meter::feed(const float* x, int n, double scale) {
  for (int i = 0; i < n; ++i) {
    const double z = x[i] * scale;
    const double a = a_.step(z), c = c_.step(z);
    const double z2 = z * z, a2 = a * a, c2 = c * c;
    zf_ += kf_ * (z2 - zf_);
    af_ += kf_ * (a2 - af_);
    cf_ += kf_ * (c2 - cf_);
    asv_ += ks_ * (a2 - asv_);
    sz_ += z2, sa_ += a2, sc_ += c2;
    srz_ += z2, sra_ += a2, src_ += c2;
    peak_ = std::max(peak_, std::fabs(z));
  }
  count_ += n;
  count_r_ += n;
}

void Meter::reset() {
  srz_ = sra_ = src_ = 0;
  count_r_ = 0;
}

MeterReading Meter::reading() const {
  MeterReading r;
  r.zf = zf_, r.af = af_, r.cf = cf_, r.as = asv_;
  const double n = count_ > 0 ? static_cast<double>(count_) : 1.0;
  const double nr = count_r_ > 0 ? static_cast<double>(count_r_) : 1.0;
  r.zeq = sz_ / n, r.aeq = sa_ / n, r.ceq = sc_ / n;
  r.zeq_r = srz_ / nr, r.aeq_r = sra_ / nr, r.ceq_r = src_ / nr;
  r.zpeak = peak_;
  r.seconds = static_cast<double>(count_) / rate_;
  r.seconds_r = static_cast<double>(count_r_) / rate_;
  return r;
}
