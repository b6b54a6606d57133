// Calibration files read into a curve, the curve on a record's grid, and a
// record divided by it.
#include "common/number.h"
#include "daq/calfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numbers>
#include <system_error>

#include "dsp/fft.h"
#include "pc/read_file.h"

namespace {

constexpr double kCalMaxDb = 200.0;                    // the widest level taken, either way
constexpr std::size_t kCalMaxBytes = std::size_t{16} << 20;

bool cal_sep(char c) { return c == ' ' || c == '\t' || c == ','; }

// The fields are views into line and last only as long as its text. None is ever empty, which lets
// parse_calfile look at f[0][0] once it knows there is a field; "100,, -3" gives "100" and "-3".
std::vector<std::string_view> cal_fields(std::string_view line) {
  std::vector<std::string_view> v;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && cal_sep(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !cal_sep(line[j])) ++j;
    if (j > i) v.push_back(line.substr(i, j - i));
    i = j;
  }
  return v;
}

// A whole field as a finite number (a leading + allowed, as files write it).
bool cal_number(std::string_view s, double& v) {
  std::string_view t = s;
  if (!t.empty() && t[0] == '+') {
    t.remove_prefix(1);
    // from_chars takes a minus but no plus, hence the strip above; without this test +-3 would
    // then pass as -3.
    if (t.empty() || t[0] == '-' || t[0] == '+') return false;
  }
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  // from_chars stops at the first character it can't use and accepts inf and nan, so 12x is caught
  // by the end test and inf by isfinite.
  return ec == std::errc() && end == t.data() + t.size() && std::isfinite(v);
}

bool cal_word(std::string_view s, std::string_view word) {
  if (s.size() != word.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

std::string cal_num_text(double v) { return g_text(v); }

// The point of the sorted curve at or below f: i with f(i) <= f < f(i+1).
std::size_t cal_segment(const std::vector<CalPoint>& p, double f) {
  // upper_bound finds the first point above f, and the one before it starts the segment. An f
  // below the first point would wrap the result round, and one at or past the last has no i + 1;
  // db_at and deg_at return early for both.
  auto it = std::upper_bound(p.begin(), p.end(), f, [](double x, const CalPoint& q) { return x < q.f; });
  return static_cast<std::size_t>(it - p.begin()) - 1;
}

}  // namespace

double CalCurve::db_at(double f) const {
  if (f <= points.front().f) return points.front().db;
  if (f >= points.back().f) return points.back().db;
  std::size_t i = cal_segment(points, f);
  const CalPoint &a = points[i], &b = points[i + 1];
  // Halfway on a log scale: with 0 dB at 100 Hz and 6 dB at 10000 Hz, 1000 Hz has t = 0.5 and gets
  // 3 dB. Points lie above 0 Hz and f = 0 has returned earlier, so both logarithms are finite.
  double t = std::log(f / a.f) / std::log(b.f / a.f);
  return a.db + t * (b.db - a.db);
}

double CalCurve::deg_at(double f) const {
  if (f <= points.front().f) return points.front().deg;
  if (f >= points.back().f) return points.back().deg;
  std::size_t i = cal_segment(points, f);
  const CalPoint &a = points[i], &b = points[i + 1];
  double t = (f - a.f) / (b.f - a.f);
  return a.deg + t * (b.deg - a.deg);
}

bool parse_calfile(std::string_view text, CalCurve& curve, std::string& err) {
  CalCurve c;  // the caller's curve changes only when the whole file is good
  auto fail = [&](int line, const std::string& why) {
    err = "line " + std::to_string(line) + ": " + why;
    return false;
  };
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte order mark
  int line = 0, first_point = 0;
  bool data_seen = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    std::string_view l = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    ++line;
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    std::vector<std::string_view> f = cal_fields(l);
    if (f.empty() || f[0][0] == '*' || f[0][0] == '"' || f[0][0] == '#') continue;
    // Only the first line with data can be a sensitivity; a later line of one number is a fault.
    // Two numbers, or three fields, leave s empty and fall through to be read as a point.
    if (!data_seen) {
      data_seen = true;
      std::string_view s;
      if (f.size() == 1) s = f[0];
      else if (f.size() == 2 && cal_word(f[0], "sensitivity")) s = f[1];
      if (!s.empty()) {
        double v;
        if (!cal_number(s, v)) return fail(line, std::string(s) + " is not a number");
        if (std::fabs(v) > kCalMaxDb) return fail(line, "the sensitivity is beyond +-200 dB");
        c.has_sensitivity = true;
        c.sensitivity = v;
        continue;
      }
    }
    if (f.size() == 1) return fail(line, "a point needs a frequency and a level in dB");
    if (f.size() > 3) return fail(line, "too many fields (frequency, dB and degrees at most)");
    double v[3] = {0, 0, 0};
    for (std::size_t i = 0; i < f.size(); ++i)
      if (!cal_number(f[i], v[i])) return fail(line, std::string(f[i]) + " is not a number");
    if (v[0] <= 0) return fail(line, "the frequency must be above 0 Hz");
    if (!c.points.empty() && v[0] <= c.points.back().f)
      return fail(line, "frequencies must increase (" + cal_num_text(v[0]) + " after " +
                            cal_num_text(c.points.back().f) + ")");
    CalPoint p{v[0], v[1] + c.sensitivity, v[2]};
    // The limit holds for the sum: a level of 150 under a sensitivity of 100 is refused, though
    // each alone would pass.
    if (std::fabs(p.db) > kCalMaxDb) return fail(line, "the level is beyond +-200 dB");
    if (!c.points.empty()) {
      // A step of more than half a turn is a wrap of the file's phase.
      double d = p.deg - c.points.back().deg;
      // The step is measured from the previous point already unwrapped, so turns add up: after 541
      // a file's -179 gives d = -720, floor(-540 / 360) = -2, and the point becomes 541. A step of
      // exactly 180 either way is kept.
      if (d > 180.0) p.deg -= 360.0 * std::ceil((d - 180.0) / 360.0);
      else if (d < -180.0) p.deg -= 360.0 * std::floor((d + 180.0) / 360.0);
    }
    if (c.points.empty()) first_point = line;
    c.points.push_back(p);
  }
  if (c.points.empty()) return fail(line + 1, "no points before the end of the file");
  if (c.points.size() == 1) return fail(first_point, "the only point (two at least are needed)");
  curve = std::move(c);
  return true;
}

bool read_calfile(const std::string& var, const std::string& path, CalCurve& curve, std::string& err) {
  const std::string where = var + ": " + path + ": ";
  pc::FileRead r = pc::read_regular_file(path, kCalMaxBytes);
  switch (r.fault) {
    case pc::ReadFault::none: break;
    case pc::ReadFault::not_regular: err = where + "not a regular file"; return false;
    case pc::ReadFault::too_large: err = where + "larger than 16 MiB"; return false;
    case pc::ReadFault::cannot_open:
    case pc::ReadFault::read_error: err = where + "cannot be read (" + std::strerror(r.err) + ")"; return false;
  }
  std::string why;
  if (!parse_calfile(r.bytes, curve, why)) {
    err = where + why;
    return false;
  }
  return true;
}

std::vector<std::complex<float>> cal_divisors(const CalCurve& curve, int n, double df) {
  std::vector<std::complex<float>> d(static_cast<std::size_t>(n / 2 + 1));
  const double rad = std::numbers::pi / 180.0;
  for (int k = 0; k <= n / 2; ++k) {
    double f = k * df;
    // Dividing by H means the negated level and phase: +20 dB becomes a factor of 0.1, and 30
    // degrees a turn of -30.
    double m = std::pow(10.0, -curve.db_at(f) / 20.0);
    double ph = curve.deg_at(f) * rad;
    // A real record's spectrum has no imaginary part at these two bins, and a complex factor would
    // give them one.
    if (k == 0 || k == n / 2) d[k] = static_cast<float>(std::cos(ph) >= 0 ? m : -m);
    else d[k] = std::complex<float>(std::polar(m, -ph));
  }
  return d;
}

void cal_apply(float* x, int n, const std::vector<std::complex<float>>& div, float* work) {
  // The transform needs n / 2 + 1 complex bins, n + 2 floats, two more than x holds, so it runs in
  // work. Bin k's real and imaginary parts lie at 2k and 2k + 1.
  std::copy(x, x + n, work);
  FAST(work, n);
  for (int k = 0; k <= n / 2; ++k) {
    std::complex<float> v(work[2 * k], work[2 * k + 1]);
    v *= div[k];
    work[2 * k] = v.real();
    work[2 * k + 1] = v.imag();
  }
  FSST(work, n);
  std::copy(work, work + n, x);
}
