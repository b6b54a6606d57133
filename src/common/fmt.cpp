// Our number forms (see fmt.h). The decimal digits of a float are computed
// exactly from its bits, then rounded once at the position the edit asks for;
// no locale and no rounding mode is involved.
#include "common/fmt.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// |v| = 0.d[0]d[1]...d[n-1] x 10^e with d[0] != 0; n = 0 for zero. A float has
// at most 39 integer digits and 149 fraction digits, 112 of them significant.
struct fmt_dec {
  unsigned char d[192];
  int n;
  int e;
};

// Exact decimal expansion of a finite float's magnitude.
void fmt_digits(float v, fmt_dec& x) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  std::uint32_t m = bits & 0x7fffffu;
  int be = static_cast<int>((bits >> 23) & 0xffu);
  if (be == 0) {
    be = 1;  // subnormal
  } else {
    m |= 0x800000u;
  }
  int e2 = be - 150;  // |v| = m * 2^e2
  x.n = 0;
  x.e = 0;
  if (m == 0) return;

  unsigned char tmp[192];
  int nt = 0;  // integer digits, least significant first
  if (e2 >= 0) {
    unsigned __int128 q = static_cast<unsigned __int128>(m) << e2;
    while (q != 0) {
      tmp[nt++] = static_cast<unsigned char>(q % 10);
      q /= 10;
    }
    for (int i = 0; i < nt; ++i) x.d[i] = tmp[nt - 1 - i];
    x.n = nt;
    x.e = nt;
  } else {
    int s = -e2;  // |v| = m / 2^s
    std::uint32_t ip = s >= 24 ? 0u : (m >> s);
    while (ip != 0) {
      tmp[nt++] = static_cast<unsigned char>(ip % 10);
      ip /= 10;
    }
    for (int i = 0; i < nt; ++i) x.d[i] = tmp[nt - 1 - i];
    x.n = nt;
    x.e = nt;
    // Fraction f / 2^(32L), shifted so that the point falls on a limb edge;
    // each multiply by 10 pushes the next digit out of the top limb.
    std::uint64_t fr = s >= 24 ? m : (m & ((1u << s) - 1u));
    int nl = (s + 31) / 32;
    int sh = 32 * nl - s;
    std::uint32_t limb[5] = {0, 0, 0, 0, 0};  // little-endian
    std::uint64_t t0 = fr << sh;               // fr < 2^24, sh < 32
    limb[0] = static_cast<std::uint32_t>(t0);
    if (nl > 1) limb[1] = static_cast<std::uint32_t>(t0 >> 32);
    bool lead = (x.n == 0);
    for (;;) {
      bool any = false;
      for (int i = 0; i < nl; ++i) any = any || limb[i] != 0;
      if (!any) break;
      std::uint64_t carry = 0;
      for (int i = 0; i < nl; ++i) {
        std::uint64_t t = static_cast<std::uint64_t>(limb[i]) * 10u + carry;
        limb[i] = static_cast<std::uint32_t>(t);
        carry = t >> 32;
      }
      if (lead && carry == 0) {
        --x.e;  // leading zero of a value below 1
        continue;
      }
      lead = false;
      x.d[x.n++] = static_cast<unsigned char>(carry);
    }
  }
  while (x.n > 0 && x.d[x.n - 1] == 0) --x.n;
}

// Round to ns significant digits (ns may be 0 or negative), ties to even.
void fmt_round(fmt_dec& x, int ns) {
  if (x.n == 0 || ns >= x.n) return;
  if (ns < 0) {
    x.n = 0;
    return;
  }
  int r = x.d[ns];
  bool up;
  if (r != 5) {
    up = r > 5;
  } else {
    bool more = false;
    for (int i = ns + 1; i < x.n && !more; ++i) more = x.d[i] != 0;
    up = more || (ns > 0 && (x.d[ns - 1] & 1));
  }
  x.n = ns;
  if (up) {
    int i = ns - 1;
    while (i >= 0 && x.d[i] == 9) --i;
    if (i < 0) {
      x.d[0] = 1;
      x.n = 1;
      ++x.e;
      return;
    }
    ++x.d[i];
    x.n = i + 1;
  }
  while (x.n > 0 && x.d[x.n - 1] == 0) --x.n;
}

inline char fmt_dig(const fmt_dec& x, int i) { return static_cast<char>('0' + (i >= 0 && i < x.n ? x.d[i] : 0)); }

void fmt_stars(char* out, int w) {
  for (int i = 0; i < w; ++i) out[i] = '*';
}

// Right-justify s (length n) in w columns.
void fmt_put(char* out, int w, const char* s, int n) {
  if (n > w) {
    fmt_stars(out, w);
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(w - n));
  std::memcpy(out + (w - n), s, static_cast<std::size_t>(n));
}

// Inf and NaN in whatever room the field has. Returns false for finite v.
bool fmt_infnan(float v, char* out, int w) {
  if (std::isnan(v)) {
    fmt_put(out, w, "NaN", 3);
    return true;
  }
  if (!std::isinf(v)) return false;
  if (std::signbit(v)) {
    if (w >= 9) fmt_put(out, w, "-Infinity", 9);
    else fmt_put(out, w, "-Inf", 4);
  } else {
    if (w >= 8) fmt_put(out, w, "Infinity", 8);
    else fmt_put(out, w, "Inf", 3);
  }
  return true;
}

// Fw.d of a finite float into out[0..w).
void fmt_f_into(float v, int w, int d, char* out) {
  if (d < 0) {
    fmt_stars(out, w);
    return;
  }
  fmt_dec x;
  fmt_digits(v, x);
  fmt_round(x, x.e + d);
  bool neg = std::signbit(v);
  int nint = (x.n > 0 && x.e > 0) ? x.e : 0;
  int need = (neg ? 1 : 0) + nint + 1 + d;
  bool zero = false;  // a "0" before the point
  if (nint == 0) {
    if (d == 0 || need < w) {
      zero = true;
      ++need;
    }
  }
  if (need > w) {
    fmt_stars(out, w);
    return;
  }
  char* p = out;
  std::memset(p, ' ', static_cast<std::size_t>(w - need));
  p += w - need;
  if (neg) *p++ = '-';
  if (zero) *p++ = '0';
  for (int i = 0; i < nint; ++i) *p++ = fmt_dig(x, i);
  *p++ = '.';
  int first = (x.n > 0) ? x.e : 0;  // index of the first fraction digit
  for (int j = 0; j < d; ++j) *p++ = (x.n > 0) ? fmt_dig(x, first + j) : '0';
}

// kPEw.d of a finite float into out[0..w).
void fmt_e_into(float v, int w, int d, int k, char* out) {
  if (k <= -d || k > d + 1 || d < 0) {
    fmt_stars(out, w);
    return;
  }
  int ns = k <= 0 ? d + k : d + 1;
  fmt_dec x;
  fmt_digits(v, x);
  fmt_round(x, ns);
  bool neg = std::signbit(v);
  int ex = x.n > 0 ? x.e - k : 0;
  int aex = ex < 0 ? -ex : ex;
  if (aex > 999) {
    fmt_stars(out, w);
    return;
  }
  int need = (neg ? 1 : 0) + (k > 0 ? d + 2 : d + 1) + 4;
  bool zero = false;
  if (k <= 0 && need < w) {
    zero = true;
    ++need;
  }
  if (need > w) {
    fmt_stars(out, w);
    return;
  }
  char* p = out;
  std::memset(p, ' ', static_cast<std::size_t>(w - need));
  p += w - need;
  if (neg) *p++ = '-';
  if (k <= 0) {
    if (zero) *p++ = '0';
    *p++ = '.';
    for (int j = 0; j < -k; ++j) *p++ = '0';
    for (int j = 0; j < ns; ++j) *p++ = fmt_dig(x, j);
  } else {
    for (int j = 0; j < k; ++j) *p++ = fmt_dig(x, j);
    *p++ = '.';
    for (int j = k; j < ns; ++j) *p++ = fmt_dig(x, j);
  }
  if (aex <= 99) {
    *p++ = 'E';
    *p++ = ex < 0 ? '-' : '+';
  } else {
    *p++ = ex < 0 ? '-' : '+';
    *p++ = static_cast<char>('0' + aex / 100);
  }
  *p++ = static_cast<char>('0' + aex / 10 % 10);
  *p++ = static_cast<char>('0' + aex % 10);
}

}  // namespace

std::string fmt_I(long v, int w) {
  if (w <= 0) return std::string();
  char buf[24];
  int n = 0;
  unsigned long a = v < 0 ? 0ul - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
  do {
    buf[sizeof buf - 1 - n++] = static_cast<char>('0' + a % 10);
    a /= 10;
  } while (a != 0);
  if (v < 0) buf[sizeof buf - 1 - n++] = '-';
  std::string s(static_cast<std::size_t>(w), ' ');
  fmt_put(s.data(), w, buf + sizeof buf - n, n);
  return s;
}

std::string fmt_F(double v, int w, int d) {
  if (w <= 0) return std::string();
  std::string s(static_cast<std::size_t>(w), ' ');
  float f = static_cast<float>(v);
  if (!fmt_infnan(f, s.data(), w)) fmt_f_into(f, w, d, s.data());
  return s;
}

std::string fmt_E(double v, int w, int d, int k) {
  if (w <= 0) return std::string();
  std::string s(static_cast<std::size_t>(w), ' ');
  float f = static_cast<float>(v);
  if (!fmt_infnan(f, s.data(), w)) fmt_e_into(f, w, d, k, s.data());
  return s;
}

std::string fmt_G(double v, int w, int d, int k) {
  if (w <= 0) return std::string();
  std::string s_out(static_cast<std::size_t>(w), ' ');
  float f = static_cast<float>(v);
  char* out = s_out.data();
  if (fmt_infnan(f, out, w)) return s_out;
  if (d < 1) {
    fmt_stars(out, w);
    return s_out;
  }
  // The form and the number of decimals come from comparing |v| with the
  // boundaries 10^s * (1 - 0.5/10^d) computed in float arithmetic, which is
  // the G form's rule; for the float nearest a boundary this can differ from rounding |v|
  // to d digits first (G12.5 of 0.99999499 is "  1.0000    ").
  float m = std::fabs(f);
  int s = 0;  // F form with d-s decimals
  if (m != 0.0f) {
    float p = 1.0f;
    for (int i = 0; i < d; ++i) p *= 10.0f;
    float rsc = 1.0f - 0.5f / p;
    volatile float lo = static_cast<float>(0.1 * static_cast<double>(rsc));
    if (m < lo || 0.5f >= p - m) {
      fmt_e_into(f, w, d, k, out);
      return s_out;
    }
    // smallest s in -1..d with m below its boundary (a tie counts as above)
    s = d;
    float t = 0.1f;
    for (int j = -1; j <= d; ++j) {
      volatile float b = t * rsc;
      if (m < b) {
        s = j;
        break;
      }
      t = (j < 0) ? 1.0f : t * 10.0f;
    }
  } else {
    s = 1;
  }
  if (w <= 4) {
    fmt_stars(out, w);
    return s_out;
  }
  fmt_f_into(f, w - 4, d - s, out);
  if (out[0] == '*') fmt_stars(out, w);  // the 4 blanks after it are already set
  return s_out;
}

