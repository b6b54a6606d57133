// The calibrated back end: records of the wrapped back end divided by the
// channels' correction curves, on each record's own frequency grid.
#include "common/number.h"
#include "daq/calibrated.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "common/modes.h"
#include "common/program_end.h"
#include "pc/console.h"
#include "pc/system.h"

namespace {

// A power of two has a single bit set, so n & (n - 1) is 0: 8 & 7 is 0, 12 & 11 is 8.
bool cal_length_ok(int n) { return n >= 2 && n <= (1 << 20) && (n & (n - 1)) == 0; }

std::string cal_g(double v) { return g_text(v); }

// The largest sample a calibrated record hands on: the device model's own
// bound, which leaves a record's transform room in a float. A curve of
// -200 dB lifts a record 1e10 times, so a loud enough input goes beyond it.
constexpr float kCalMost = 1.0e30f;

}  // namespace

std::string cal_notice(char ch, const CalChannel& c) {
  std::string s = std::string("Channel ") + ch + " calibrated by " + c.var + "=" + c.path + ": " +
                  std::to_string(c.curve.points.size()) + " points, " + cal_g(c.curve.points.front().f) +
                  " Hz to " + cal_g(c.curve.points.back().f) + " Hz";
  const CalCurve& k = c.curve;
  if (k.has_sensitivity && k.has_sens_factor)
    s += ", sensitivity " + cal_g(k.sensitivity + k.sens_factor) + " dB (" + cal_g(k.sensitivity) + " dB line, " +
         cal_g(k.sens_factor) + " dB Sens Factor header)";
  else if (k.has_sensitivity) s += ", sensitivity " + cal_g(k.sensitivity) + " dB";
  else if (k.has_sens_factor) s += ", sensitivity " + cal_g(k.sens_factor) + " dB (Sens Factor header)";
  return s + ".";
}

std::optional<CalChannel> cal_channel(const std::string& var) {
  std::string path = pc::env(var.c_str()).value_or("");
  if (path.empty()) return std::nullopt;
  CalChannel c{var, path, {}};
  std::string err;
  // The console shows PC character codes; the file's name is UTF-8.
  if (!read_calfile(var, path, c.curve, err)) throw ProgramEnd{pc::utf8_to_cp437(err), 2};
  return c;
}

CalibratedBackend::CalibratedBackend(AcqBackend& inner, std::optional<CalChannel> a,
                                     std::optional<CalChannel> b)
    : inner_(inner) {
  // A length of 0 matches no record that gets past cal_length_ok, so the channel's first pass
  // through calibrate works out its divisors.
  if (a) a_ = Channel{std::move(*a), 0, 0, {}};
  if (b) b_ = Channel{std::move(*b), 0, 0, {}};
}

bool CalibratedBackend::reads_pascals(char ch) const {
  const std::optional<Channel>& c = ch == 'a' ? a_ : b_;
  return c && c->cal.curve.has_sensitivity;
}

std::vector<std::string> CalibratedBackend::notice_lines() const {
  std::vector<std::string> lines;
  if (a_) lines.push_back(cal_notice('A', a_->cal));
  if (b_) lines.push_back(cal_notice('B', b_->cal));
  return lines;
}

void CalibratedBackend::start(std::int16_t& ierr) {
  for (const std::string& l : notice_lines()) pc::console_line(pc::utf8_to_cp437(l));
  inner_.notices = notices;
  inner_.start_iclk = start_iclk;
  inner_.start(ierr);
}

void CalibratedBackend::calibrate(std::optional<Channel>& c, float* x, int n, double df) {
  if (!c || !x) return;
  if (c->n != n || c->df != df) {  // the same length and clock reuse their divisors
    c->div = cal_divisors(c->cal.curve, n, df);
    c->n = n;
    c->df = df;
  }
  // One buffer serves both channels in turn, as cal_apply fills it afresh each time; it holds the
  // n + 2 values the transform needs.
  work_.resize(static_cast<std::size_t>(n) + 2);
  cal_apply(x, n, c->div, work_.data());
}

std::string CalibratedBackend::beyond(const float* xa, const float* xb, int n) const {
  for (auto [x, ch] : {std::pair{xa, 'A'}, std::pair{xb, 'B'}}) {
    if (!x) continue;
    float most = 0;
    for (int i = 0; i < n; ++i) {
      if (!std::isfinite(x[i])) {
        most = std::numeric_limits<float>::infinity();
        break;
      }
      most = std::max(most, std::fabs(x[i]));
    }
    if (most > kCalMost)
      return std::string("calibrated channel ") + ch + " goes beyond 1e30 (" +
             (std::isfinite(most) ? cal_g(most) : std::string("past a float")) + "): nothing measured";
  }
  return "";
}

void CalibratedBackend::play_record(int navg, int iclk, const std::int16_t* out, float* xa, float* xb,
                                    int n, std::int16_t& ierr, int iadflag) {
  inner_.notices = notices;
  if (!cal_length_ok(n) || iclk <= 0) {
    ierr = kAcqFailed;
    return;
  }
  const AdMode mode = static_cast<AdMode>(iadflag);
  float* ca = a_ && xa && is_admode(iadflag) && has_a(mode) ? xa : nullptr;
  float* cb = b_ && xb && is_admode(iadflag) && records_b(mode) ? xb : nullptr;
  if (ca) keep_a_.assign(ca, ca + n);
  if (cb) keep_b_.assign(cb, cb + n);
  inner_.play_record(navg, iclk, out, xa, xb, n, ierr, iadflag);
  if (ierr >= kAcqFailed) return;  // nothing new in the records: they stay as they were
  const double df = 1.0e6 / (static_cast<double>(n) * iclk);
  calibrate(a_, ca, n, df);
  calibrate(b_, cb, n, df);
  // A record the curve lifts past what the views and files can take is
  // not handed on: the records as they were, as for a take abandoned.
  if (std::string why = beyond(ca, cb, n); !why.empty()) {
    if (ca) std::copy(keep_a_.begin(), keep_a_.end(), ca);
    if (cb) std::copy(keep_b_.begin(), keep_b_.end(), cb);
    why[0] = 'C';
    if (notices.warn) notices.warn(why + ".");
    ierr = kAcqAbandoned;
  }
}

void CalibratedBackend::play_record_once(const float* out, int n, double rate, float* xa, float* xb,
                                         std::int16_t& ierr) {
  inner_.notices = notices;
  once_error_.clear();
  if (!cal_length_ok(n) || !(rate > 0)) {
    once_error_ = "a calibrated take wants a power-of-two length up to 2^20 and a rate above 0";
    ierr = kAcqFailed;
    return;
  }
  inner_.play_record_once(out, n, rate, xa, xb, ierr);
  if (ierr >= kAcqFailed) return;
  auto peak = [n](const float* x) {
    double m = 0;
    for (int j = 0; x && j < n; ++j) m = std::max(m, static_cast<double>(std::fabs(x[j])));
    return m;
  };
  raw_peak_a_ = peak(xa);
  raw_peak_b_ = peak(xb);
  const double df = rate / n;
  calibrate(a_, xa, n, df);
  calibrate(b_, xb, n, df);
  if (std::string why = beyond(a_ ? xa : nullptr, b_ ? xb : nullptr, n); !why.empty()) {
    once_error_ = why;
    ierr = kAcqFailed;
  }
}
