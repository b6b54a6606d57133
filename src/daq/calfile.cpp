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
constexpr double kCalMaxDeg = 1.0e9;                   // the widest phase, so that unwrapping stays exact
constexpr std::size_t kCalMaxBytes = std::size_t{16} << 20;

// Field separators of a point's line. A comma is one too, unless it stands
// between two digits on a line whose fields are apart by blanks, tabs or ';'.
bool cal_blank(char c) { return c == ' ' || c == '\t' || c == ';'; }
bool cal_sep(char c) { return cal_blank(c) || c == ','; }
bool cal_digit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> cal_split(std::string_view line, bool (*sep)(char)) {
  std::vector<std::string_view> v;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && sep(line[i])) ++i;
    std::size_t j = i;
    while (j < line.size() && !sep(line[j])) ++j;
    if (j > i) v.push_back(line.substr(i, j - i));
    i = j;
  }
  return v;
}

// A field as a message shows it: at most 40 characters, "..." after a cut,
// a tab as \t, bytes that are neither printable ASCII nor part of a UTF-8
// character as \xNN, so that a file of binary junk gives one short line.
std::string cal_shown(std::string_view s) {
  constexpr int kMost = 40;
  std::string out;
  int chars = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (chars == kMost) return out + "...";
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    bool whole = len > 1 && i + len <= s.size();
    for (std::size_t k = 1; whole && k < len; ++k) whole = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if (whole) {
      out.append(s.substr(i, len));
      i += len;
    } else if (c == '\t') {
      out += "\\t";
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
    } else {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
    }
    ++chars;
  }
  return out;
}

// A point line's fields, each with the text to read (a decimal comma made a
// point) and the text to show. Commas that separate fields and commas that
// may be decimal commas on one line make it ambiguous: why says so.
struct CalField {
  std::string_view shown;
  std::string text;
};

bool cal_fields(std::string_view line, std::vector<CalField>& out, std::string& why) {
  out.clear();
  bool digit_comma = false, sep_comma = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ',') continue;
    if (i > 0 && i + 1 < line.size() && cal_digit(line[i - 1]) && cal_digit(line[i + 1])) digit_comma = true;
    else sep_comma = true;
  }
  auto plain = [&](bool (*sep)(char), bool decimal) {
    for (std::string_view f : cal_split(line, sep)) {
      std::string t(f);
      if (decimal) std::replace(t.begin(), t.end(), ',', '.');
      out.push_back({f, std::move(t)});
    }
  };
  if (!digit_comma) {
    plain(cal_sep, false);
    return true;
  }
  const bool blank_apart = cal_split(line, cal_blank).size() > 1;
  std::string_view trimmed = line.substr(line.find_first_not_of(" \t;"));
  trimmed = trimmed.substr(0, trimmed.find_last_not_of(" \t;") + 1);
  if (blank_apart && !sep_comma) {
    plain(cal_blank, true);
    return true;
  }
  // Commas alone between the fields: they separate, as in a CSV file, when
  // the line writes its decimals with points or has two fields at most.
  if (!blank_apart && (line.find('.') != std::string_view::npos || cal_split(line, cal_sep).size() <= 2)) {
    plain(cal_sep, false);
    return true;
  }
  why = cal_shown(trimmed) +
        " is ambiguous (commas between the fields and between digits): separate the fields by tabs, "
        "blanks or ';', or write decimal points";
  return false;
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

// Why a field is no number: most are "not a number"; one too near 0 for a
// double is "too small".
std::string cal_not_number(const CalField& f) {
  std::string_view t = f.text;
  if (!t.empty() && t[0] == '+') t.remove_prefix(1);
  double v;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
  if (ec == std::errc::result_out_of_range && end == t.data() + t.size()) {
    // from_chars leaves v alone out of range: the exponent's sign tells which end.
    std::size_t e = t.find_first_of("eE");
    if (e != std::string_view::npos && e + 1 < t.size() && t[e + 1] == '-')
      return cal_shown(f.shown) + " is too small a number (write 0 for none)";
  }
  return cal_shown(f.shown) + " is not a number";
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

// A text that is not one byte a character: UTF-16 or UTF-32 (by its byte
// order mark, or by a NUL in every second byte of its first characters),
// or binary data (any other NUL byte, named by its line). Empty why: text.
std::string cal_encoding(std::string_view t) {
  const std::string save = "; save it as plain text (UTF-8 or ASCII)";
  if (t.starts_with(std::string_view("\xFF\xFE\0\0", 4)) || t.starts_with(std::string_view("\0\0\xFE\xFF", 4)))
    return "UTF-32 text" + save;
  if (t.starts_with("\xFF\xFE") || t.starts_with("\xFE\xFF")) return "UTF-16 text" + save;
  std::size_t nul = t.find('\0');
  if (nul == std::string_view::npos) return "";
  // Without a mark: the first characters' pairs each hold one NUL, at the same place.
  std::size_t pairs = std::min<std::size_t>(t.size() / 2, 32);
  int high = 0, low = 0;
  for (std::size_t i = 0; i < pairs; ++i) {
    bool a = t[2 * i] == '\0', b = t[2 * i + 1] == '\0';
    if (a && !b) ++high;
    else if (b && !a) ++low;
  }
  if (pairs >= 2 && (high == static_cast<int>(pairs) || low == static_cast<int>(pairs))) return "UTF-16 text" + save;
  int line = 1;
  for (std::size_t i = 0; i < nul; ++i)
    if (t[i] == '\n' || (t[i] == '\r' && (i + 1 >= t.size() || t[i + 1] != '\n'))) ++line;
  return "binary data (NUL bytes) at line " + std::to_string(line);
}

// The header some microphones' files begin with, "Sens Factor =-1.23dB,
// AGain =18dB, SERNO: 7001234" (quoted or not, any case, a decimal comma
// taken; "Sens:-1.23dB" too): returns 0 for a line that is no such header,
// 1 with db set for one, -1 for a Sens Factor whose value cannot be read.
int cal_sens_factor(std::string_view l, double& db) {
  std::size_t i = l.find_first_not_of(" \t");
  if (i == std::string_view::npos) return 0;
  if (l[i] == '"' || l[i] == '*' || l[i] == '#') i = l.find_first_not_of(" \t", i + 1);
  auto word = [&](std::string_view w) {
    if (i == std::string_view::npos || l.size() - i < w.size()) return false;
    for (std::size_t k = 0; k < w.size(); ++k) {
      char c = l[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != w[k]) return false;
    }
    i += w.size();
    return true;
  };
  auto blanks = [&] {
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
  };
  if (!word("sens")) return 0;
  blanks();
  const bool factor = word("factor");
  blanks();
  if (i >= l.size() || (l[i] != '=' && l[i] != ':')) return 0;
  ++i;
  blanks();
  std::size_t j = i;
  if (j < l.size() && (l[j] == '-' || l[j] == '+')) ++j;
  std::string num(l.substr(i, j - i));
  bool digits = false;
  for (; j < l.size() && (cal_digit(l[j]) || l[j] == '.' || l[j] == ','); ++j) {
    if (l[j] == ',' && !(j + 1 < l.size() && cal_digit(l[j + 1]) && j > i && cal_digit(l[j - 1]))) break;
    digits = digits || cal_digit(l[j]);
    num += l[j] == ',' ? '.' : l[j];
  }
  i = j;
  blanks();
  const bool ok = digits && word("db") && cal_number(num, db) &&
                  (i >= l.size() || l[i] == ',' || l[i] == '"' || l[i] == ' ' || l[i] == '\t' || l[i] == ';');
  // "Sens:" alone in other units ("Sens: 12.5 mV/Pa") is a comment.
  return ok ? 1 : factor ? -1 : 0;
}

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
  if (std::string why = cal_encoding(text); !why.empty()) {
    err = why;
    return false;
  }
  int line = 0, first_point = 0, header_line = 0;
  bool data_seen = false;
  std::size_t at = 0;
  std::vector<CalField> f;
  while (at < text.size()) {
    // A line ends at LF, CR LF or CR alone.
    std::size_t nl = text.find_first_of("\r\n", at);
    std::string_view l = text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
    at = nl == std::string_view::npos ? text.size() : nl + 1;
    if (nl != std::string_view::npos && text[nl] == '\r' && at < text.size() && text[at] == '\n') ++at;
    ++line;
    double factor = 0;
    if (int h = cal_sens_factor(l, factor); h != 0) {
      if (h < 0) return fail(line, "a Sens Factor header wants a level in dB (Sens Factor =-1.23dB)");
      if (!c.points.empty()) return fail(line, "a Sens Factor header after the points (it comes before them)");
      if (header_line) return fail(line, "a second Sens Factor header (the first on line " + std::to_string(header_line) + ")");
      if (std::fabs(factor) > kCalMaxDb) return fail(line, "the Sens Factor is beyond +-200 dB");
      header_line = line;
      c.has_sens_factor = true;
      c.sens_factor = factor;
      continue;
    }
    std::size_t first = l.find_first_not_of(" \t,;");
    if (first == std::string_view::npos || l[first] == '*' || l[first] == '"' || l[first] == '#') continue;
    std::string why;
    if (!cal_fields(l, f, why)) return fail(line, why);
    if (!data_seen) {
      data_seen = true;
      const CalField* s = nullptr;
      if (f.size() == 1) s = &f[0];
      else if (f.size() == 2 && cal_word(f[0].text, "sensitivity")) s = &f[1];
      if (s) {
        double v;
        if (!cal_number(s->text, v)) return fail(line, cal_not_number(*s));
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
      if (!cal_number(f[i].text, v[i])) return fail(line, cal_not_number(f[i]));
    if (v[0] <= 0) return fail(line, "the frequency must be above 0 Hz");
    if (!c.points.empty() && v[0] <= c.points.back().f)
      return fail(line, "frequencies must increase (" + cal_num_text(v[0]) + " after " +
                            cal_num_text(c.points.back().f) + ")");
    if (std::fabs(v[2]) > kCalMaxDeg) return fail(line, "the phase is beyond +-1e9 degrees");
    CalPoint p{v[0], v[1] + c.sensitivity + c.sens_factor, v[2]};
    if (std::fabs(p.db) > kCalMaxDb) return fail(line, "the level is beyond +-200 dB");
    if (!c.points.empty()) {
      // A step of more than half a turn is a wrap of the file's phase.
      double d = p.deg - c.points.back().deg;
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
