// The forms of the room figures (see outputs.h). A figure that was not
// computed is an empty CSV cell, null in JSON and "-" in the table; one not
// trusted is marked in each, with its reasons in JSON and below the table.
#include "tyxroom/outputs.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

// The result is cut at 63 characters, so longer text is joined from several calls. The value
// travels as a double whatever the caller passed, which is why the integer filter order prints
// with %g.
std::string num(const char* f, double v) {
  char s[64];
  std::snprintf(s, sizeof s, f, v);
  return s;
}

// A computed figure that isn't trusted still gives its number here; in the CSV the mark sits in
// the *_valid columns instead.
std::string cell(const Figure& f, const char* form, double scale = 1.0) {
  return f.computed ? num(form, f.value * scale) : std::string();
}

// Three states: empty for not computed, 0 for computed but not trusted, 1 for trusted.
std::string valid_cell(const Figure& f) { return f.computed ? (f.valid ? "1" : "0") : ""; }

std::string json_string(const std::string& s) {
  std::string o = "\"";
  // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, don't turn negative and pass
  // the control character test; they are copied unchanged.
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') o += '\\', o += static_cast<char>(c);
    else if (c < 0x20) o += num("\\u%04x", c);
    else o += static_cast<char>(c);
  }
  return o + "\"";
}

// JSON has no spelling for infinity or NaN, so either becomes null and the document still parses.
std::string json_num(double v, const char* f = "%.6g") { return std::isfinite(v) ? num(f, v) : "null"; }

struct Named {
  const char* name;
  // A pointer to member, applied as row.*(n.fig), lets one loop visit the same figures of any row.
  const Figure RoomRow::*fig;
  const char* form;
};
// The order here is the order of the CSV's figure columns and must match the header written in
// room_csv. The names are also the JSON keys and the labels under the table; the formats serve the
// CSV alone. Nothing is scaled on the way out, so each value must already be in the unit its name
// ends with.
const Named kFigures[] = {
    {"edt_s", &RoomRow::edt, "%.4f"},   {"t20_s", &RoomRow::t20, "%.4f"}, {"t30_s", &RoomRow::t30, "%.4f"},
    {"c50_db", &RoomRow::c50, "%.3f"},  {"c80_db", &RoomRow::c80, "%.3f"}, {"d50", &RoomRow::d50, "%.4f"},
    {"ts_ms", &RoomRow::ts, "%.2f"},
};

}  // namespace

std::string room_band_label(const Band& band) { return num("%g", band.nominal); }
std::string room_band_label(const RoomRow& row) { return row.broadband ? "broadband" : room_band_label(row.band); }

std::string room_csv(const RoomResult& r) {
  std::string s =
      "band_hz,fm_hz,edt_s,t20_s,t30_s,c50_db,c80_db,d50,ts_ms,edt_valid,t20_valid,t30_valid,energy_valid,"
      "range_db,r_edt,r_t20,r_t30\n";
  for (const RoomRow& row : r.rows) {
    s += room_band_label(row) + "," + (row.broadband ? std::string() : num("%.3f", row.band.fm));
    for (const Named& n : kFigures) s += "," + cell(row.*(n.fig), n.form);
    // The single energy_valid column takes its state from C80 alone.
    s += "," + valid_cell(row.edt) + "," + valid_cell(row.t20) + "," + valid_cell(row.t30) + "," + valid_cell(row.c80);
    s += "," + (row.decay.found ? num("%.1f", row.decay.range_db) : std::string());
    // A correlation is written only beside a computed decay time; otherwise the cell stays empty
    // but its comma remains, keeping the 17 columns aligned.
    s += "," + (row.edt.computed ? num("%.5f", row.r_edt) : std::string());
    s += "," + (row.t20.computed ? num("%.5f", row.r_t20) : std::string());
    s += "," + (row.t30.computed ? num("%.5f", row.r_t30) : std::string());
    s += "\n";
  }
  return s;
}

std::string room_json(const RoomResult& r, const std::string& input) {
  std::string s = "{\n  \"file\": " + json_string(input) + ",\n";
  s += "  \"rate_hz\": " + json_num(r.fs) + ",\n  \"channel\": " + std::to_string(r.opt.channel) + ",\n";
  s += "  \"onset_sample\": " + std::to_string(r.onset) + ",\n";
  s += std::string("  \"bands\": \"") + (r.opt.bands == 1 ? "octave" : "third-octave") + "\",\n";
  s += std::string("  \"filtering\": \"") + (r.opt.reverse ? "reverse" : "forward") + "\",\n";
  s += "  \"left_out\": [";
  for (std::size_t i = 0; i < r.left.size(); ++i)
    s += std::string(i ? ", " : "") + "{\"band_hz\": " + json_num(r.left[i].nominal) +
         ", \"why\": " + json_string(r.left[i].why) + "}";
  s += "],\n  \"rows\": [\n";
  for (std::size_t k = 0; k < r.rows.size(); ++k) {
    const RoomRow& row = r.rows[k];
    // band_hz is a string for the broadband row and a number for the others, so a reader must
    // accept both types.
    s += "    {\"band_hz\": " + (row.broadband ? std::string("\"broadband\"") : json_num(row.band.nominal));
    if (!row.broadband) s += ", \"fm_hz\": " + json_num(row.band.fm);
    // Without a decay these three keys are absent rather than null. The noise is a power per
    // sample, hence 10 lg: 1e-6 gives -60.00.
    if (row.decay.found) {
      s += ", \"range_db\": " + json_num(row.decay.range_db, "%.2f") +
           ", \"noise_db\": " + json_num(10.0 * std::log10(row.decay.noise), "%.2f") +
           ", \"crosspoint_s\": " + json_num(row.decay.cross_s, "%.4f");
    }
    for (const Named& n : kFigures) {
      const Figure& f = row.*(n.fig);
      s += ",\n     " + json_string(n.name) + ": {\"value\": " + (f.computed ? json_num(f.value, "%.6g") : "null") +
           ", \"valid\": " + (f.valid ? "true" : "false");
      // Comparing the member pointers finds the correlation that belongs to this figure; the
      // energy figures have none, and the null pointer drops the key.
      const double* rr = n.fig == &RoomRow::edt ? &row.r_edt : n.fig == &RoomRow::t20 ? &row.r_t20
                         : n.fig == &RoomRow::t30 ? &row.r_t30 : nullptr;
      if (rr && f.computed) s += ", \"r\": " + json_num(*rr, "%.6f");
      s += ", \"why\": [";
      for (std::size_t i = 0; i < f.why.size(); ++i) s += std::string(i ? ", " : "") + json_string(f.why[i]);
      s += "]}";
    }
    s += k + 1 < r.rows.size() ? "},\n" : "}\n";
  }
  s += "  ]\n}\n";
  return s;
}

std::string room_table(const RoomResult& r, const std::string& input) {
  std::string s = input + ": " + num("%g Hz", r.fs) + ", channel " + std::to_string(r.opt.channel) + ", onset at sample " +
                  std::to_string(r.onset) + ", " + (r.opt.bands == 1 ? "octaves" : "third octaves") + ", " +
                  (r.opt.reverse ? "reversed" : "forward") + " filtering\n";
  // A row is 79 characters and a newline when the cells fit. The widths are minimums, so a longer
  // cell shifts the rest of its row instead of being cut.
  char line[200];
  std::snprintf(line, sizeof line, "%10s %8s %8s %8s %8s %8s %7s %8s %6s\n", "band Hz", "EDT s", "T20 s", "T30 s",
                "C50 dB", "C80 dB", "D50", "Ts ms", "range");
  s += line;
  auto f = [](const Figure& g, const char* form, double scale = 1.0) {
    if (!g.computed) return std::string("-");
    std::string v = num(form, g.value * scale);
    return g.valid ? v : v + "*";
  };
  bool marked = false;
  for (const RoomRow& row : r.rows) {
    std::snprintf(line, sizeof line, "%10s %8s %8s %8s %8s %8s %7s %8s %6s\n", room_band_label(row).c_str(),
                  f(row.edt, "%.3f").c_str(), f(row.t20, "%.3f").c_str(), f(row.t30, "%.3f").c_str(),
                  f(row.c50, "%.2f").c_str(), f(row.c80, "%.2f").c_str(), f(row.d50, "%.3f").c_str(),
                  f(row.ts, "%.1f").c_str(), row.decay.found ? num("%.1f", row.decay.range_db).c_str() : "-");
    s += line;
    // Figures that were not computed count too: they show "-" without an asterisk, yet are listed
    // with their reasons below if not valid.
    for (const Figure* g : {&row.edt, &row.t20, &row.t30, &row.c50, &row.c80, &row.d50, &row.ts})
      if (!g->valid) marked = true;
  }
  if (marked) {
    s += "* not to be trusted:\n";
    for (const RoomRow& row : r.rows)
      for (const Named& n : kFigures) {
        const Figure& g = row.*(n.fig);
        if (g.valid) continue;
        std::string reasons;
        for (const std::string& w : g.why) reasons += (reasons.empty() ? "" : "; ") + w;
        s += "  " + room_band_label(row) + " " + n.name + ": " + reasons + "\n";
      }
  }
  // The reason is appended outside num, whose buffer could cut it short.
  for (const LeftOut& l : r.left) s += num("left out: %g Hz: ", l.nominal) + l.why + "\n";
  return s;
}

std::string filter_frd(const BandFilter& f) {
  std::string s = num("* tyxroom band filter, midband %g Hz", f.band.nominal) + num(" (exact %.4f Hz)", f.band.fm) +
                  num(", rate %g Hz", f.fs) +
                  num(", Butterworth band-pass of order %g\n", f.order) + "* frequency (Hz), magnitude (dB), phase (degrees)\n";
  // 96 points to the octave from 1 Hz to just below the Nyquist frequency.
  for (double fr = 1.0; fr < 0.5 * f.fs; fr *= std::pow(2.0, 1.0 / 96.0)) {
    // The steps are equal ratios, so the points lie evenly on a log axis: at 48000 Hz about 1400
    // lines, ending below 24000 Hz.
    std::complex<double> h = f.response(fr);
    double mag = std::abs(h);
    char l[96];
    // A magnitude of exactly 0 has no logarithm and is written as -400 dB. The phase is wrapped to
    // -180..180 degrees, so it can jump between neighbouring lines.
    std::snprintf(l, sizeof l, "%.4f %.4f %.4f\n", fr, mag > 0 ? 20.0 * std::log10(mag) : -400.0,
                  std::atan2(h.imag(), h.real()) * 180.0 / std::numbers::pi);
    s += l;
  }
  return s;
}
