// The transfer functions of a data file and the text and WAV forms made of them.
#include "tyxconv/convert.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "common/le_bytes.h"
#include "dsp/fft.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

std::string conv_label(const std::string& t) {
  std::string s;
  // Control characters such as a newline or a NUL become '?' too, so a stored title cannot break
  // the single comment line it is printed on.
  for (unsigned char ch : t) s.push_back(ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?');
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

double conv_db(double re, double im) { return 20.0 * std::log10(std::hypot(re, im)); }

namespace {

std::string fmt(const char* f, double a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a);
  return b;
}

// Phase in degrees in (-180, 180], also as printed to four decimals.
double deg_of(double re, double im) {
  double d = std::atan2(im, re) * 180.0 / kPi;
  // An angle of -179.99997 would print as -180.0000; adding 360 makes it 180.00003, printed as
  // 180.0000, so one direction has one spelling.
  if (d < -179.99995) d += 360.0;
  return std::fabs(d) < 0.00005 ? 0.0 : d;  // no "-0.0000"

}

// The comment lines of the text forms, each behind the form's comment mark.
std::string comments(const Conversion& c, const std::string& mark, const std::string& extra) {
  const DataHeader& h = c.df.h;
  std::string s;
  s += mark + " file: " + c.source + "\n";
  s += mark + " mode: " + std::to_string(h.mode) + " (" + conv_mode_name(h.mode) + ")\n";
  s += mark + " nfft: " + std::to_string(h.nfft) + "\n";
  s += mark + " clock: " + std::to_string(h.iclk) + " us (" + std::to_string(c.rate) + " Hz)\n";
  s += mark + " volt: " + fmt("%g", h.volt) + "\n";
  s += mark + " label: " + conv_label(c.df.title) + "\n";
  if (!extra.empty()) s += mark + " " + extra + "\n";
  return s;
}

}  // namespace

const char* conv_mode_name(int mode) {
  static const char* const names[] = {"channel A", "channel B", "stereo", "ratio A/B", "ratio B/A"};
  return is_admode(mode) ? names[mode - 1] : "?";
}

Conversion conv_from(const DataFile& df, const std::string& source) {
  Conversion c;
  c.df = df;
  c.source = source;
  const int n = df.h.nfft;
  // With nfft 16384 and iclk 10 the bins are 1 / 0.16384 s = 6.1035 Hz apart and the rate is
  // 100000. fbin does not use the rounded rate, so iclk 30 (rate 33333) does not shift the
  // frequencies.
  c.fbin = 1.0 / (static_cast<double>(n) * df.h.iclk * 1.0e-6);
  c.rate = static_cast<int>(std::lround(1.0e6 / df.h.iclk));
  // In a ratio of two channels the stimulus level has already cancelled, so dividing by volt would
  // scale it wrongly; a volt of 0 would give infinities.
  const bool divide = !is_ratio(df.h.admode()) && df.h.volt != 0.0f;
  auto add = [&](char name, const std::vector<float>& v) {
    ConvChannel ch;
    ch.name = name;
    ch.h.assign(v.begin(), v.end());
    // Guarantees that the indexes n and n + 1 of the Nyquist bin exist, whatever length the stored
    // vector has.
    ch.h.resize(static_cast<std::size_t>(n) + 2, 0.0f);
    if (divide)
      for (float& x : ch.h) x /= df.h.volt;
    // No device answers at DC in these files (the measurement clears it),
    // and the packed layout keeps no imaginary part there or at Nyquist.
    ch.h[0] = 0.0f;
    ch.h[1] = 0.0f;
    ch.h[n + 1] = 0.0f;
    c.ch.push_back(std::move(ch));
  };
  // A goes in before B: conv_impedance takes ch[0] as A and ch[1] as B without looking at the
  // names, and needs both to be there.
  if (df_has_a(df.h.mode)) add('A', df.a);
  if (df_has_b(df.h.mode)) add('B', df.b);
  return c;
}

bool conv_bin_empty(double re, double im) {
  double m = std::hypot(re, im);
  // The comparisons are negated so that a NaN, for which both are false, counts as empty; so do 0
  // and anything from 1e12 up, infinity included.
  return !(m > 0.0) || !(m < 1.0e12);
}

const ConvChannel* conv_channel(const Conversion& c, char want, std::string& why) {
  if (want == 0) return &c.ch.front();
  char up = want == 'a' ? 'A' : 'B';
  for (const ConvChannel& ch : c.ch)
    if (ch.name == up) return &ch;
  why = std::string("no channel ") + up + " in a/d mode " + std::to_string(c.df.h.mode) + " (" +
        conv_mode_name(c.df.h.mode) + ")";
  return nullptr;
}

std::string conv_frd(const Conversion& c, const ConvChannel& ch) {
  std::string s = comments(c, "*", std::string("channel: ") + ch.name + "; frequency (Hz), magnitude (dB), phase (degrees)");
  const int n = c.df.h.nfft;
  for (int k = 1; k < n / 2; ++k) {
    double re = ch.h[2 * k], im = ch.h[2 * k + 1];
    if (conv_bin_empty(re, im)) continue;
    s += fmt("%.4f", k * c.fbin) + " " + fmt("%.4f", conv_db(re, im)) + " " + fmt("%.4f", deg_of(re, im)) + "\n";
  }
  return s;
}

std::vector<ConvZ> conv_impedance(const Conversion& c, double r) {
  std::vector<ConvZ> zs;
  const ConvChannel& a = c.ch[0];
  const ConvChannel& b = c.ch[1];
  const int n = c.df.h.nfft;
  for (int k = 1; k < n / 2; ++k) {
    double ar = a.h[2 * k], ai = a.h[2 * k + 1], br = b.h[2 * k], bi = b.h[2 * k + 1];
    if (conv_bin_empty(ar, ai) || conv_bin_empty(br, bi)) continue;
    // Z = r B / (A - B): the current is (A - B) / r through the resistor.
    double dr = ar - br, di = ai - bi, d2 = dr * dr + di * di;
    // Equal A and B mean no current through the resistor and so no finite impedance; the bin is
    // dropped instead of being divided by zero.
    if (!(d2 > 0.0)) continue;
    // The quotient is expanded with the conjugate of A - B. With r = 10, A = 1 and B = 0.5 the
    // real part is 10 * 0.5 * 0.5 / 0.25 = 10 ohms, a load equal to the resistor.
    double zr = r * (br * dr + bi * di) / d2, zi = r * (bi * dr - br * di) / d2;
    if (conv_bin_empty(zr, zi)) continue;
    zs.push_back({k, k * c.fbin, {zr, zi}});
  }
  return zs;
}

std::string conv_zma(const Conversion& c, double r) {
  std::string s = comments(c, "*", "series resistor: " + fmt("%g", r) +
                                       " ohms; frequency (Hz), impedance (ohms), phase (degrees)");
  for (const ConvZ& z : conv_impedance(c, r))
    s += fmt("%.4f", z.f) + " " + fmt("%.6g", std::hypot(z.z.real(), z.z.imag())) + " " + fmt("%.4f", deg_of(z.z.real(), z.z.imag())) + "\n";
  return s;
}

std::string conv_wav(const Conversion& c, const std::vector<const ConvChannel*>& chans) {
  const int n = c.df.h.nfft;
  const unsigned nc = static_cast<unsigned>(chans.size());
  std::vector<std::vector<float>> t;
  for (const ConvChannel* ch : chans) {
    // A copy, since FSST transforms in place and the spectrum in c must stay as it is; the first n
    // values are then the impulse response.
    std::vector<float> b = ch->h;
    // A bin without stimulus energy holds no answer of the device, only a
    // value that would swamp every sample of the response.
    for (int k = 1; k <= n / 2; ++k)
      if (conv_bin_empty(b[2 * k], b[2 * k + 1])) b[2 * k] = b[2 * k + 1] = 0.0f;
    FSST(b.data(), n);
    b.resize(static_cast<std::size_t>(n));
    t.push_back(std::move(b));
  }
  const std::uint32_t data = static_cast<std::uint32_t>(n) * nc * 4;
  std::string s = "RIFF";
  // The size counts what follows this field: 4 for WAVE, 26 for the fmt chunk, 12 for fact, 8 for
  // the data header, then the samples. Two channels of 16384 give 50 + 131072 = 131122.
  put_u32(s, 4 + (8 + 18) + (8 + 4) + 8 + data);
  s += "WAVEfmt ";
  put_u32(s, 18);
  put_u16(s, 3);  // IEEE float samples
  put_u16(s, nc);
  put_u32(s, static_cast<std::uint32_t>(c.rate));
  put_u32(s, static_cast<std::uint32_t>(c.rate) * nc * 4);
  put_u16(s, nc * 4);
  put_u16(s, 32);
  // The length of the format extension, here none; these two bytes make the fmt chunk 18 bytes
  // long instead of 16.
  put_u16(s, 0);
  s += "fact";
  put_u32(s, 4);
  put_u32(s, static_cast<std::uint32_t>(n));
  s += "data";
  put_u32(s, data);
  for (int i = 0; i < n; ++i)
    for (unsigned j = 0; j < nc; ++j) put_f32(s, t[j][i]);
  return s;
}

std::string conv_csv(const Conversion& c, const std::vector<const ConvChannel*>& chans) {
  std::string s = "frequency_hz";
  for (const ConvChannel* ch : chans) {
    char l = static_cast<char>(ch->name - 'A' + 'a');
    for (const char* col : {"_re", "_im", "_db", "_deg"}) s += std::string(",") + l + col;
  }
  s += "\n";
  const int n = c.df.h.nfft;
  for (int k = 1; k < n / 2; ++k) {
    bool empty = false;
    // One empty channel drops the whole row, so a row that is written has a value in all its
    // columns.
    for (const ConvChannel* ch : chans) empty = empty || conv_bin_empty(ch->h[2 * k], ch->h[2 * k + 1]);
    if (empty) continue;
    s += fmt("%.4f", k * c.fbin);
    for (const ConvChannel* ch : chans) {
      double re = ch->h[2 * k], im = ch->h[2 * k + 1];
      // Nine significant digits are enough to read the stored float back unchanged.
      s += "," + fmt("%.9g", re) + "," + fmt("%.9g", im) + "," + fmt("%.4f", conv_db(re, im)) + "," +
           fmt("%.4f", deg_of(re, im));
    }
    s += "\n";
  }
  return s;
}
