// The forms of a sweep's measurement (see outputs.h).
#include "tyxsweep/outputs.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <optional>
#include <string_view>

#include "common/le_bytes.h"

namespace {

// f must hold exactly one conversion for a double. Text beyond 63 characters is cut off, not
// overrun.
std::string fmt(const char* f, double a) {
  char b[64];
  std::snprintf(b, sizeof b, f, a);
  return b;
}

// dB as the forms print them: a magnitude of nothing at all (the loop's
// harmonics) as kFloorDb, never "-inf" or "-0.0000".
constexpr double kFloorDb = -400;
double db(std::complex<double> h) {
  if (!std::isfinite(h.real()) || !std::isfinite(h.imag())) return kFloorDb;
  double d = 20.0 * std::log10(std::abs(h));
  if (!(d > kFloorDb)) return kFloorDb;
  return std::fabs(d) < 0.00005 ? 0.0 : d;
}
double db_rel(std::complex<double> h, std::complex<double> h1) {
  if (!(std::abs(h) > 0) || !(std::abs(h1) > 0) || !std::isfinite(std::abs(h)) || !std::isfinite(std::abs(h1)))
    return kFloorDb;
  double d = 20.0 * std::log10(std::abs(h) / std::abs(h1));
  if (!(d > kFloorDb)) return kFloorDb;
  return std::fabs(d) < 0.00005 ? 0.0 : d;
}

std::string comments(const SweepPlan& p, const SweepInfo& info, const std::string& what) {
  std::string s;
  s += "* tyxsweep: " + info.out + "\n";
  s += "* back end: " + info.backend + "; channel " + info.channel +
       (info.ref_b ? " over channel B" : " over the stimulus") + "\n";
  s += "* sweep: " + fmt("%g", p.f1) + " Hz to " + fmt("%g", p.f2) + " Hz in " + fmt("%.6f", p.t) + " s, " +
       fmt("%g", p.level) + " V peak, " + fmt("%g", p.rate) + " Hz, L " + fmt("%.6f", p.l) + " s\n";
  s += "* record: " + std::to_string(p.nrec) + " samples, tail " + std::to_string(p.ntail) + "\n";
  s += "* " + what + "\n";
  return s;
}

// A RIFF chunk: its four-letter id, its size, its body and the pad byte of
// an odd size.
std::string riff_chunk(const char* id, const std::string& body) {
  std::string s(id, 4);
  put_u32(s, static_cast<std::uint32_t>(body.size()));
  s += body;
  if (body.size() % 2) s += '\0';
  return s;
}

// A cell of the CSV: nan where there is no value (as numpy reads it).
std::string cell(const char* f, std::optional<double> v) {
  return v && std::isfinite(*v) ? fmt(f, *v) : std::string("nan");
}

std::string row3(double f, double d, double deg) {
  return fmt("%.4f", f) + " " + fmt("%.4f", d) + " " + fmt("%.4f", deg) + "\n";
}

constexpr double kSplPeakRef = 2.8284271247e-5;  // Pa: the peak of a sine of 20 uPa RMS, 0 dB SPL

// CRC-32 as PNG's chunks carry it (the reflected polynomial 0xEDB88320).
std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return c ^ 0xFFFFFFFFu;
}

void put_u32_be(std::string& s, std::uint32_t v) {
  for (int sh = 24; sh >= 0; sh -= 8) s += static_cast<char>((v >> sh) & 0xFF);
}

std::string png_text(const std::string& key, const std::string& text) {
  std::string body = "tEXt" + key + std::string(1, '\0') + text, c;
  put_u32_be(c, static_cast<std::uint32_t>(body.size() - 4));
  c += body;
  put_u32_be(c, crc32(body));
  return c;
}

// A LIST chunk of INFO with one comment (ICMT), the text ended by a NUL as
// INFO strings are.
std::string wav_comment(const std::string& text) { return riff_chunk("LIST", "INFO" + riff_chunk("ICMT", text + '\0')); }

// A PDF with a comment line put after its header (its first two lines): the
// offsets of its cross-reference table and of startxref moved by the line's
// length, so that a reader finds every object where it was. The bytes as
// they were when the table is not of the plain form a PDF writer gives.
std::string pdf_with_comment(std::string b, const std::string& line) {
  std::size_t head = b.find('\n');
  if (head != std::string::npos) head = b.find('\n', head + 1);
  const std::size_t xref = b.rfind("\nxref\n"), start = b.rfind("\nstartxref\n");
  if (head == std::string::npos || xref == std::string::npos || start == std::string::npos || xref < head || start < xref)
    return b;
  ++head;
  const long add = static_cast<long>(line.size());
  // Subsections "first count" of 20-byte entries "oooooooooo ggggg n \n" up to the trailer.
  std::size_t at = xref + 6;
  while (at < start && b.compare(at, 7, "trailer") != 0) {
    const std::size_t eol = b.find('\n', at);
    long first = 0, count = 0;
    if (eol == std::string::npos || std::sscanf(b.c_str() + at, "%ld %ld", &first, &count) != 2 || count < 0) return b;
    at = eol + 1;
    for (long i = 0; i < count; ++i, at += 20) {
      if (at + 20 > start || b[at + 17] == 'f') continue;
      if (b[at + 17] != 'n') return b;
      char off[11];
      std::snprintf(off, sizeof off, "%010ld", std::atol(b.substr(at, 10).c_str()) + add);
      b.replace(at, 10, off);
    }
  }
  const std::size_t num = start + 11, num_end = b.find('\n', num);
  if (num_end == std::string::npos) return b;
  b.replace(num, num_end - num, std::to_string(std::atol(b.substr(num, num_end - num).c_str()) + add));
  return b.insert(head, line);
}

bool ends_with(const std::string& s, const char* end) {
  const std::string e = end;
  return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
}

// The measured channel's peak: in volts and dBV, or in pascals and dB SPL
// (a sine of that peak: re 20 uPa RMS, 28.284 uPa peak) on a channel that
// reads pascals; and in dBFS, the input's own peak against its full scale.
std::string level_line(const SweepResult& r, const SweepInfo& info) {
  auto dbs = [](double v, double ref) { return v > 0 ? fmt("%.2f", 20.0 * std::log10(v / ref)) : std::string("-inf"); };
  std::string s = std::string("level: channel ") + info.channel + " peaks at " + fmt("%.4g", r.peak_v);
  if (info.pascals)
    s += " Pa (" + dbs(r.peak_v, kSplPeakRef) + " dB SPL, ";
  else
    s += " V (" + dbs(r.peak_v, 1.0) + " dBV, ";
  return s + dbs(info.raw_peak, info.full_scale) + " dBFS)\n";
}

}  // namespace

std::string sweep_mark_run(const std::string& name, std::string bytes, const std::string& run) {
  if (ends_with(name, ".frd")) return "* run: " + run + "\n" + bytes + "* end of run: " + run + "\n";
  if (ends_with(name, ".csv")) {
    const std::size_t eol = bytes.find('\n');
    const std::size_t at = eol == std::string::npos ? bytes.size() : eol + 1;
    return bytes.insert(at, "# run: " + run + "\n") + "# end of run: " + run + "\n";
  }
  if (ends_with(name, ".wav") && bytes.size() >= 12) {
    bytes.insert(12, wav_comment("run: " + run));
    bytes += wav_comment("end of run: " + run);
    std::string size;
    put_u32(size, static_cast<std::uint32_t>(bytes.size() - 8));
    bytes.replace(4, 4, size);
    return bytes;
  }
  if (ends_with(name, ".png") && bytes.size() >= 8 + 25 + 12) {
    bytes.insert(bytes.size() - 12, png_text("end of run", run));  // before IEND
    bytes.insert(8 + 25, png_text("run", run));                     // after IHDR
    return bytes;
  }
  if (ends_with(name, ".svg")) {
    const std::size_t eol = bytes.find('\n');
    const std::size_t at = eol == std::string::npos ? 0 : eol + 1;  // after the XML declaration
    return bytes.insert(at, "<!-- run: " + run + " -->\n") + "<!-- end of run: " + run + " -->\n";
  }
  if (ends_with(name, ".pdf")) return pdf_with_comment(bytes, "%run: " + run + "\n") + "%end of run: " + run + "\n";
  return bytes;
}

double sweep_deg(std::complex<double> h) {
  if (!std::isfinite(h.real()) || !std::isfinite(h.imag())) return 0.0;  // no "nan" in a file
  double d = std::atan2(h.imag(), h.real()) * 180.0 / std::numbers::pi;
  if (d < -179.99995) d += 360.0;
  return std::fabs(d) < 0.00005 ? 0.0 : d;  // no "-0.0000"
}

std::string sweep_wav(const SweepPlan& p, const SweepResult& r) {
  const std::uint32_t n = static_cast<std::uint32_t>(r.ir.size());
  const std::uint32_t rate = static_cast<std::uint32_t>(std::lround(p.rate));
  std::string fmt_body, fact, cue, data;
  put_u16(fmt_body, 3);  // IEEE float samples
  put_u16(fmt_body, 1);
  put_u32(fmt_body, rate);
  put_u32(fmt_body, rate * 4);
  put_u16(fmt_body, 4);
  put_u16(fmt_body, 32);
  put_u16(fmt_body, 0);
  put_u32(fact, n);
  // One cue point, id 1, at time 0: its position in samples of the data.
  put_u32(cue, 1);
  put_u32(cue, 1);
  put_u32(cue, static_cast<std::uint32_t>(r.ir_zero));
  cue += "data";
  put_u32(cue, 0);
  put_u32(cue, 0);
  put_u32(cue, static_cast<std::uint32_t>(r.ir_zero));
  for (float v : r.ir) put_f32(data, v);
  std::string body = "WAVE" + riff_chunk("fmt ", fmt_body) + riff_chunk("fact", fact) + riff_chunk("cue ", cue) +
                     riff_chunk("data", data);
  return riff_chunk("RIFF", body);
}

std::string sweep_frd(const SweepPlan& p, const SweepResult& r, const SweepInfo& info) {
  std::string s = comments(p, info, "fundamental H1; frequency (Hz), magnitude (dB), phase (degrees)");
  for (const SweepRow& row : r.rows)
    if (!(p.gate > 0) || row.f >= sweep_gate_lowest(p) * (1 - 1e-12)) s += row3(row.f, db(row.h1), sweep_deg(row.h1));
  return s;
}

// k runs from 2 to p.harmonics, since hk[0] holds H2.
std::string sweep_harmonic_frd(const SweepPlan& p, const SweepResult& r, const SweepInfo& info, int k) {
  std::string s = comments(p, info,
                           "harmonic H" + std::to_string(k) + " at " + std::to_string(k) +
                               " f; excitation frequency f (Hz), magnitude relative to H1 at f (dB), phase of H" +
                               std::to_string(k) + " (degrees)");
  for (const SweepRow& row : r.rows) {
    const auto& h = row.hk[k - 2];
    // Rows whose harmonic lies above f2 are left out: with f2 at 20000 Hz, the H3 file stops at or
    // below 6666.7 Hz of excitation.
    if (!h) continue;
    s += row3(row.f, db_rel(*h, row.h1), sweep_deg(*h));
  }
  return s;
}

std::string sweep_csv(const SweepPlan& p, const SweepResult& r) {
  std::string s = "frequency_hz,h1_db,h1_deg";
  for (int k = 2; k <= p.harmonics; ++k) s += ",h" + std::to_string(k) + "_db";
  s += ",thd_percent\n";
  for (const SweepRow& row : r.rows) {
    s += fmt("%.4f", row.f) + "," + fmt("%.4f", db(row.h1)) + "," + fmt("%.4f", sweep_deg(row.h1));
    for (const auto& h : row.hk)
      s += "," + cell("%.4f", h ? std::optional<double>(db_rel(*h, row.h1)) : std::nullopt);
    s += "," + cell("%.6g", row_thd(row)) + "\n";
  }
  return s;
}

std::string sweep_summary(const SweepPlan& p, const SweepResult& r, const SweepInfo& info) {
  std::string s;
  s += "sweep: " + fmt("%g", p.f1) + " Hz to " + fmt("%g", p.f2) + " Hz in " + fmt("%.3f", p.t) + " s at " +
       fmt("%g", p.rate) + " Hz, " + fmt("%g", p.level) + " V peak, after " + fmt("%.3f", p.lead) +
       " s fading in from " + fmt("%.5g", p.f0) + " Hz\n";
  if (p.harmonics_cut_from)
    s += "harmonics: " + (p.harmonics >= 2 ? "H2 to H" + std::to_string(p.harmonics) : std::string("none")) +
         ", not the default H2 to H" + std::to_string(p.harmonics_cut_from) + ": " +
         (p.harmonics >= 2 ? "the band holds no more" : "the band holds no harmonic") + "\n";
  s += level_line(r, info);
  s += "IR peak: " + fmt("%.3f", 1000.0 * r.ir_peak / p.rate) + " ms (sample " + std::to_string(r.ir_peak) + ")\n";
  s += info.out + ".ir.wav: " + std::to_string(r.ir.size()) + " samples, time 0 at sample " +
       std::to_string(r.ir_zero) + " (its cue point), " + fmt("%.3f", r.kept / p.rate) + " s kept after " +
       fmt("%.3f", 1000.0 * r.latency / p.rate) + " ms\n";
  if (p.gate > 0)
    s += "gate: " + fmt("%g", 1000.0 * p.gate) + " ms after the peak, opening " + fmt("%g", 1000.0 * p.pre) +
         " ms before it: resolves from " + fmt("%.4g", sweep_gate_lowest(p)) + " Hz (" + info.out +
         ".frd starts there)\n";
  s += "THD at 1 kHz: " +
       (r.thd_1k ? fmt("%.4g", *r.thd_1k) + " %"
        : p.harmonics < 2 ? std::string("none (no harmonic measured)")
                          : std::string("none (1 kHz and 2 kHz are not both in the sweep)")) +
       "\n";
  const char* unit = info.pascals ? " Pa" : " V";  // what the channel reads
  if (r.snr_db)
    s += "SNR: " + fmt("%.1f", *r.snr_db) + " dB (noise " + fmt("%.3g", r.noise_rms) + unit + " RMS in the tail)\n";
  else if (r.noise_rms > 0)
    s += "SNR: none (no answer above the noise, " + fmt("%.3g", r.noise_rms) + unit + " RMS in the tail)\n";
  else
    s += "SNR: no noise in the tail\n";
  return s;
}
