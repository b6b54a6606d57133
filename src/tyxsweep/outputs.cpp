// The forms of a sweep's measurement (see outputs.h).
#include "tyxsweep/outputs.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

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
  double d = 20.0 * std::log10(std::abs(h));
  // The negated comparison catches NaN as well as the minus infinity that log10 gives for a
  // magnitude of 0.
  if (!(d > kFloorDb)) return kFloorDb;
  // 0.00005 is half the last digit of "%.4f": -0.00002 dB would print as "-0.0000", so it becomes
  // 0. The threshold has to follow the number of decimals printed.
  return std::fabs(d) < 0.00005 ? 0.0 : d;
}
double db_rel(std::complex<double> h, std::complex<double> h1) {
  // Tested before the division, so a fundamental of 0 gives the floor instead of infinity. A
  // harmonic of 0.01 over an H1 of 1 gives -40 dB.
  if (!(std::abs(h) > 0) || !(std::abs(h1) > 0)) return kFloorDb;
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

std::string row3(double f, double d, double deg) {
  return fmt("%.4f", f) + " " + fmt("%.4f", d) + " " + fmt("%.4f", deg) + "\n";
}

}  // namespace

double sweep_deg(std::complex<double> h) {
  double d = std::atan2(h.imag(), h.real()) * 180.0 / std::numbers::pi;
  // An angle such as -179.99998 would print as "-180.0000"; adding 360 makes it print as
  // "180.0000", so one direction has one printed form.
  if (d < -179.99995) d += 360.0;
  return std::fabs(d) < 0.00005 ? 0.0 : d;  // no "-0.0000"
}

// Builds a mono file of 32-bit floats. r.ir starts at time 0, so whatever the linear response
// holds before 0 is not written.
std::string sweep_wav(const SweepPlan& p, const SweepResult& r) {
  const std::uint32_t n = static_cast<std::uint32_t>(r.ir.size());
  const std::uint32_t rate = static_cast<std::uint32_t>(std::lround(p.rate));
  const std::uint32_t data = n * 4;
  std::string s = "RIFF";
  // Counts all that follows this field: "WAVE", then the fmt, fact and data chunks with their
  // 8-byte headers. For 1000 samples data is 4000, this field 4050 and the whole file 4058 bytes.
  // A chunk added below must be added here too.
  put_u32(s, 4 + (8 + 18) + (8 + 4) + 8 + data);
  s += "WAVEfmt ";
  put_u32(s, 18);
  put_u16(s, 3);  // IEEE float samples
  put_u16(s, 1);
  put_u32(s, rate);
  put_u32(s, rate * 4);
  put_u16(s, 4);
  put_u16(s, 32);
  // The length of the format extension, which is empty; these two bytes make the fmt chunk 18
  // bytes long instead of 16.
  put_u16(s, 0);
  s += "fact";
  put_u32(s, 4);
  put_u32(s, n);
  s += "data";
  put_u32(s, data);
  for (float v : r.ir) put_f32(s, v);
  return s;
}

std::string sweep_frd(const SweepPlan& p, const SweepResult& r, const SweepInfo& info) {
  std::string s = comments(p, info, "fundamental H1; frequency (Hz), magnitude (dB), phase (degrees)");
  for (const SweepRow& row : r.rows) s += row3(row.f, db(row.h1), sweep_deg(row.h1));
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
    // A missing harmonic leaves an empty field, not a shorter line, so the columns stay under
    // their headings: K = 5 gives eight on each line.
    for (const auto& h : row.hk) s += "," + (h ? fmt("%.4f", db_rel(*h, row.h1)) : std::string());
    auto thd = row_thd(row);
    s += "," + (thd ? fmt("%.6g", *thd) : std::string()) + "\n";
  }
  return s;
}

std::string sweep_summary(const SweepPlan& p, const SweepResult& r, const SweepInfo& info) {
  std::string s;
  s += "sweep: " + fmt("%g", p.f1) + " Hz to " + fmt("%g", p.f2) + " Hz in " + fmt("%.3f", p.t) + " s at " +
       fmt("%g", p.rate) + " Hz, " + fmt("%g", p.level) + " V peak\n";
  s += std::string("level: channel ") + info.channel + " peaks at " + fmt("%.4g", r.peak_v) + " V (" +
       (r.peak_v > 0 ? fmt("%.2f", 20.0 * std::log10(r.peak_v)) : std::string("-inf")) + " dBV)\n";
  // The time is negative when the peak lies before sample 0; at 48000 Hz, sample 48 prints as
  // 1.000 ms.
  s += "IR peak: " + fmt("%.3f", 1000.0 * r.ir_peak / p.rate) + " ms (sample " + std::to_string(r.ir_peak) + ")\n";
  s += "THD at 1 kHz: " +
       (r.thd_1k ? fmt("%.4g", *r.thd_1k) + " %" : std::string("none (1 kHz and 2 kHz are not both in the sweep)")) +
       "\n";
  // sweep_analyse sets snr_db only when both the tail's variance and the signal energy are above
  // 0. Noise without an SNR therefore means that no energy was left once the noise's share was
  // taken off.
  if (r.snr_db)
    s += "SNR: " + fmt("%.1f", *r.snr_db) + " dB (noise " + fmt("%.3g", r.noise_rms) + " V RMS in the tail)\n";
  else if (r.noise_rms > 0)
    s += "SNR: none (no answer above the noise, " + fmt("%.3g", r.noise_rms) + " V RMS in the tail)\n";
  else
    s += "SNR: no noise in the tail\n";
  return s;
}
