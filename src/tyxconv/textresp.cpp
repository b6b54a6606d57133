// Responses from text files (FRD, ZMA) as other programs write them: the
// read with its reasons, the smoothing on their own frequencies, the text
// forms; and the choice between a data file and a text file for an input.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tyxconv/convert.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
// The ranges a response of any instrument lies in, with room to spare: a
// number outside is a fault of the file, and inside them every form made of
// it (powers, Re and Im) stays finite.
constexpr double kFreqLo = 1e-3, kFreqHi = 1e9;  // Hz
constexpr double kDbMax = 1000;                  // |dB|
constexpr double kOhmLo = 1e-50, kOhmHi = 1e50;
constexpr double kDegMax = 1e9;                  // |degrees|

std::string fmt(const char* f, double a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a);
  return b;
}

// A field as the message quotes it: at most 20 characters, any byte that is
// not plain printable text as '?'.
std::string quoted(std::string_view s) {
  std::string q = "\"";
  for (std::size_t i = 0; i < s.size() && i < 20; ++i) {
    unsigned char ch = static_cast<unsigned char>(s[i]);
    q.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?');
  }
  if (s.size() > 20) q += "...";
  return q + "\"";
}

// A decimal number as people write it (sign, digits with a point, an
// exponent); false for anything else: hexadecimal, inf, nan, a decimal comma.
bool decimal(std::string_view s, double& v) {
  std::size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t ed = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++ed;
    if (ed == 0) return false;
  }
  if (i != n) return false;
  v = std::strtod(std::string(s).c_str(), nullptr);
  return true;
}

bool is_blank(char ch) { return ch == ' ' || ch == '\t'; }

// The fields of a line: separated by blanks or tabs, or by a comma with
// blanks around it or none; false with why at an empty field (two commas,
// a comma at an end).
bool fields_of(std::string_view l, std::vector<std::string_view>& out, std::string& why) {
  out.clear();
  std::size_t i = 0, n = l.size();
  while (i < n && is_blank(l[i])) ++i;
  bool need = false;  // a comma was read: a field must follow
  while (i < n) {
    std::size_t b = i;
    while (i < n && !is_blank(l[i]) && l[i] != ',') ++i;
    if (i == b) {  // a comma where a field belongs
      why = "an empty field";
      return false;
    }
    out.push_back(l.substr(b, i - b));
    need = false;
    while (i < n && is_blank(l[i])) ++i;
    if (i < n && l[i] == ',') {
      ++i;
      need = true;
      while (i < n && is_blank(l[i])) ++i;
    }
  }
  if (need) {
    why = "an empty field";
    return false;
  }
  return true;
}

// Range sums of positive numbers, each sum made of at most 2 log n partial
// sums of neighbours: no running sum whose difference would lose the small
// powers beside the large ones (the powers of a response span many decades).
struct RangeSum {
  std::size_t n;
  std::vector<double> t;
  explicit RangeSum(const std::vector<double>& v) : n(v.size()), t(2 * v.size()) {
    for (std::size_t i = 0; i < n; ++i) t[n + i] = v[i];
    for (std::size_t i = n; i-- > 1;) t[i] = t[2 * i] + t[2 * i + 1];
  }
  double sum(std::size_t lo, std::size_t hi) const {  // lo .. hi inclusive
    double s = 0;
    for (std::size_t l = lo + n, r = hi + n + 1; l < r; l >>= 1, r >>= 1) {
      if (l & 1) s += t[l++];
      if (r & 1) s += t[--r];
    }
    return s;
  }
};

std::string comments(const ConvText& t, const std::string& columns) {
  std::string s = "* file: " + t.source + "\n";
  s += std::string("* read from ") + (t.zma ? "a ZMA" : "an FRD") + " file: " + std::to_string(t.f.size()) +
       " points\n";
  if (t.smoothed) s += "* smoothed: 1/" + std::to_string(t.smoothed) + " octave\n";
  return s + "* " + columns + "\n";
}

bool ends_with_zma(const std::string& name) {
  if (name.size() < 4) return false;
  std::string e = name.substr(name.size() - 4);
  for (char& ch : e) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
  return e == ".zma";
}

}  // namespace

double ConvText::db(std::size_t i) const { return zma ? 20.0 * std::log10(mag[i]) : mag[i]; }

bool conv_read_text(std::string_view bytes, bool zma, const std::string& source, ConvText& out, std::string& why,
                    bool& evident) {
  ConvText t;
  t.zma = zma;
  t.source = source;
  evident = false;
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // UTF-8's mark
  const char* const what = zma ? "Hz, ohms and degrees (or Hz and ohms)" : "Hz, dB and degrees (or Hz and dB)";
  std::size_t at = 0, ncol = 0, first_line = 0;
  std::vector<std::string_view> fs;
  for (std::size_t num = 1; at < bytes.size(); ++num) {
    // Lines end in LF, CR LF or CR.
    std::size_t e = at;
    while (e < bytes.size() && bytes[e] != '\n' && bytes[e] != '\r') ++e;
    std::string_view l = bytes.substr(at, e - at);
    at = e < bytes.size() && bytes[e] == '\r' && e + 1 < bytes.size() && bytes[e + 1] == '\n' ? e + 2 : e + 1;
    auto bad = [&](const std::string& reason) {
      why = "line " + std::to_string(num) + ": " + reason;
      return false;
    };
    std::size_t b = 0;
    while (b < l.size() && is_blank(l[b])) ++b;
    if (b == l.size()) continue;
    if (l[b] == '*' || l[b] == '#' || l[b] == '"') {
      evident = true;  // a comment mark: the file means to be a text response
      continue;
    }
    if (l.find('\0') != std::string_view::npos) return bad("a NUL byte (not a text file)");
    std::string r;
    if (!fields_of(l, fs, r)) return bad(r);
    if (fs.size() < 2 || fs.size() > 3)
      return bad(std::to_string(fs.size()) + (fs.size() == 1 ? " field" : " fields") + "; a line holds " + what);
    if (ncol == 0) {
      ncol = fs.size();
      first_line = num;
      t.phase = ncol == 3;
    } else if (fs.size() != ncol) {
      return bad(std::to_string(fs.size()) + " fields where line " + std::to_string(first_line) + " has " +
                 std::to_string(ncol));
    }
    double v[3] = {0, 0, 0};
    for (std::size_t k = 0; k < fs.size(); ++k) {
      if (!decimal(fs[k], v[k])) return bad(quoted(fs[k]) + " is not a number");
      if (!std::isfinite(v[k])) return bad(quoted(fs[k]) + " is out of range");
    }
    if (!(v[0] >= kFreqLo && v[0] <= kFreqHi))
      return bad("frequency " + fmt("%g", v[0]) + " Hz outside 0.001 Hz to 1 GHz");
    if (!t.f.empty() && !(v[0] > t.f.back()))
      return bad("frequency " + fmt("%.9g", v[0]) + " Hz not above the line before's " + fmt("%.9g", t.f.back()) +
                 " Hz (the frequencies must rise)");
    if (zma && !(v[1] >= kOhmLo && v[1] <= kOhmHi))
      return bad("impedance " + fmt("%g", v[1]) + " ohms outside 1e-50 to 1e50 ohms");
    if (!zma && !(std::fabs(v[1]) <= kDbMax)) return bad("magnitude " + fmt("%g", v[1]) + " dB outside +-1000 dB");
    if (ncol == 3 && !(std::fabs(v[2]) <= kDegMax))
      return bad("phase " + fmt("%g", v[2]) + " degrees outside +-1e9 degrees");
    if (t.f.size() >= kTextMaxPoints) return bad("more than " + std::to_string(kTextMaxPoints) + " points");
    t.f.push_back(v[0]);
    t.mag.push_back(v[1]);
    if (ncol == 3) t.deg.push_back(v[2]);
    evident = true;
  }
  if (t.f.empty()) {
    why = "no points";
    return false;
  }
  out = std::move(t);
  return true;
}

void conv_smooth_text(ConvText& t, int n_oct) {
  const std::size_t n = t.f.size();
  const double edge = std::pow(2.0, 1.0 / (2.0 * n_oct));
  std::vector<double> p(n);
  for (std::size_t i = 0; i < n; ++i) p[i] = t.zma ? t.mag[i] * t.mag[i] : std::pow(10.0, t.mag[i] / 10.0);
  RangeSum rs(p);
  std::vector<double> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    // The band's edges with a hair of room, so that a point on an edge of a
    // grid made by these same ratios is inside.
    const double lo = t.f[i] / edge * (1 - 1e-12), hi = t.f[i] * edge * (1 + 1e-12);
    std::size_t a = static_cast<std::size_t>(std::lower_bound(t.f.begin(), t.f.end(), lo) - t.f.begin());
    std::size_t b = static_cast<std::size_t>(std::upper_bound(t.f.begin(), t.f.end(), hi) - t.f.begin()) - 1;
    double mean = rs.sum(a, b) / static_cast<double>(b - a + 1);  // point i is in its band
    out[i] = t.zma ? std::sqrt(mean) : 10.0 * std::log10(mean);
  }
  t.mag = std::move(out);
  t.smoothed = n_oct;
}

std::string conv_frd_text(const ConvText& t) {
  std::string s = comments(t, t.phase ? "frequency (Hz), magnitude (dB), phase (degrees)"
                                      : "frequency (Hz), magnitude (dB)");
  for (std::size_t i = 0; i < t.f.size(); ++i) {
    s += fmt("%.9g", t.f[i]) + " " + fmt("%.4f", t.db(i));
    if (t.phase) s += " " + fmt("%.4f", t.deg[i]);
    s += "\n";
  }
  return s;
}

std::string conv_csv_text(const ConvText& t) {
  std::string s = t.zma ? (t.phase ? "frequency_hz,re_ohm,im_ohm,ohm,deg\n" : "frequency_hz,ohm\n")
                        : (t.phase ? "frequency_hz,re,im,db,deg\n" : "frequency_hz,db\n");
  for (std::size_t i = 0; i < t.f.size(); ++i) {
    s += fmt("%.9g", t.f[i]);
    const double m = t.zma ? t.mag[i] : std::pow(10.0, t.mag[i] / 20.0);
    if (t.phase) {
      const double a = t.deg[i] * kPi / 180.0;
      s += "," + fmt("%.9g", m * std::cos(a)) + "," + fmt("%.9g", m * std::sin(a));
    }
    s += "," + (t.zma ? fmt("%.9g", t.mag[i]) : fmt("%.4f", t.mag[i]));
    if (t.phase) s += "," + fmt("%.4f", t.deg[i]);
    s += "\n";
  }
  return s;
}

bool conv_read_input(const std::string& name, std::string_view bytes, ConvInput& in, std::string& msg) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[1]) <= 1) {
    in.data = true;
    if (bytes.size() > static_cast<std::size_t>(kDataMaxBytes)) {
      msg = name + ": too large for a data file";
      return false;
    }
    DataFile df;
    int iffmt = 0;
    // The longest record a measurement makes; the read's own checks do the rest.
    switch (df_read(bytes, 16384, df, iffmt)) {
      case DfStatus::mode: msg = name + ": not a data file (a/d mode " + std::to_string(df.h.mode) + ")"; return false;
      case DfStatus::format: msg = name + ": not a data file (wrong format)"; return false;
      case DfStatus::ok: break;
    }
    in.c = conv_from(df, name);
    return true;
  }
  in.data = false;
  const bool zma = ends_with_zma(name);
  const char* kind = zma ? "ZMA" : "FRD";
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    msg = name + ": UTF-16 text; an " + kind + " file is read as 8-bit text (ASCII or UTF-8)";
    return false;
  }
  std::string why;
  bool evident = false;
  if (!conv_read_text(bytes, zma, name, in.t, why, evident)) {
    msg = evident ? name + ": " + why
                  : name + ": not a data file, nor " + (zma ? "a ZMA" : "an FRD") + " file (" + why + ")";
    return false;
  }
  return true;
}
