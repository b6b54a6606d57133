// TYXRDF and TYXWDF: the setup file "tyxdef.sav".
#include "files/setup.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/fmt.h"
#include "common/lines.h"
#include "common/program_end.h"
#include "gterm/gterm.h"
#include "pc/console.h"
#include "pc/read_file.h"
#include "pc/replace_file.h"
#include "pc/video.h"
#include "plot/colors.h"
#include "state/state.h"
#include "ui/limcheck.h"
#include "ui/ui.h"

namespace {

constexpr const char* kFile = "tyxdef.sav";

bool power_of_two_length(int n, AdMode mode) {
  for (int m = 64; m <= 16384; m *= 2)
    if (n == m) return length_allowed(n, mode);
  return false;
}

void colour_checks() {
  for (int i = 1; i <= 20; ++i) {
    if (i == 18) continue;
    int c = colors.icolmap(i) < 1 ? 1 : colors.icolmap(i);
    colors.icolmap(i) = static_cast<std::int16_t>(c < colors.ncolor ? c : colors.ncolor);
  }
  int b = colors.icolmap(kColorBack) < 0 ? 0 : colors.icolmap(kColorBack);
  colors.icolmap(kColorBack) = static_cast<std::int16_t>(b < colors.ncolor ? b : colors.ncolor);
  if (colors.icolmap(kColorFore) == colors.icolmap(kColorBack)) {
    colors.icolmap(kColorFore) = colors.icolmap(15);
    colors.icolmap(kColorBack) = 0;
  }
}

// The two lines of the read error, then the line that says what was wrong.
[[noreturn]] void unreadable(const std::string& why) {
  throw ProgramEnd{why, 1, {"Error in reading TYXDEF.SAV file.", "Delete old TYXDEF.SAV and rewrite default file."}};
}

// --- the line table: what each line of the file holds, for the writer and
// the reader alike.

// The settings a file holds, read into this copy before any is installed.
struct Setup {
  Paxes p;
  Nsgnl s;
  Plabel lab;
  Globals g;
  Colors col;
  bool lbell;
};

enum class Kind {
  fixed,    // an empty line or a heading: written as the label, not read
  title,    // the plot label, 75 columns
  logical,  // T or F in column 1
  real,     // one float, G12.5 in the 12 columns after the label
  ints,     // integers of w columns each after the label
};

struct Line {
  Kind kind;
  const char* label;  // written exactly, padded to lw columns
  int lw = 0;         // columns of the label: the value field starts at lw + 1
  int count = 0, w = 0;
  float& (*real)(Setup&) = nullptr;
  std::int16_t& (*integer)(Setup&, int i) = nullptr;  // the i-th (1-based) integer of the line
};

Line fixed(const char* text) { return {Kind::fixed, text}; }
Line real(const char* label, float& (*v)(Setup&)) { return {Kind::real, label, 10, 1, 12, v}; }
Line ints(const char* label, int lw, int count, int w, std::int16_t& (*v)(Setup&, int)) {
  return {Kind::ints, label, lw, count, w, nullptr, v};
}
Line one(const char* label, std::int16_t& (*v)(Setup&, int)) { return ints(label, 10, 1, 6, v); }

const std::vector<Line>& lines() {
  static const std::vector<Line> table = {
      {Kind::title, ""},
      {Kind::logical, ""},
      fixed(""),
      fixed("common paxes"),
      real("flo", [](Setup& s) -> float& { return s.p.flo; }),
      real("fhi", [](Setup& s) -> float& { return s.p.fhi; }),
      real("dmin", [](Setup& s) -> float& { return s.p.dmin; }),
      real("dmax", [](Setup& s) -> float& { return s.p.dmax; }),
      real("feemin", [](Setup& s) -> float& { return s.p.feemin; }),
      real("feemax", [](Setup& s) -> float& { return s.p.feemax; }),
      real("yh", [](Setup& s) -> float& { return s.p.yh; }),
      real("yl", [](Setup& s) -> float& { return s.p.yl; }),
      real("ayh", [](Setup& s) -> float& { return s.p.ayh; }),
      real("ayl", [](Setup& s) -> float& { return s.p.ayl; }),
      one("lgt", [](Setup& s, int) -> std::int16_t& { return s.p.lgt; }),
      one("ntics", [](Setup& s, int) -> std::int16_t& { return s.p.ntics; }),
      fixed(""),
      fixed("common nsgnl"),
      real("volt", [](Setup& s) -> float& { return s.s.volt; }),
      one("navg", [](Setup& s, int) -> std::int16_t& { return s.s.navg; }),
      one("iclk", [](Setup& s, int) -> std::int16_t& { return s.s.iclk; }),
      one("ichand", [](Setup& s, int) -> std::int16_t& { return s.s.ichand; }),
      real("tcor", [](Setup& s) -> float& { return s.s.tcor; }),
      fixed(""),
      fixed("general"),
      one("idb", [](Setup& s, int) -> std::int16_t& { return s.p.idb; }),
      real("dbref", [](Setup& s) -> float& { return s.p.dbref; }),
      ints("ig0,ig1", 10, 2, 6, [](Setup& s, int i) -> std::int16_t& { return i == 1 ? s.lab.ig0 : s.lab.ig1; }),
      ints("nfft", 8, 1, 6, [](Setup& s, int) -> std::int16_t& { return s.s.nfft; }),
      one("iffmt", [](Setup& s, int) -> std::int16_t& { return s.g.iffmt; }),
      ints("icolmap", 8, 20, 3, [](Setup& s, int i) -> std::int16_t& { return s.col.icolmap(i); }),
      one("isize", [](Setup& s, int) -> std::int16_t& { return s.g.isize; }),
      one("igrd", [](Setup& s, int) -> std::int16_t& { return s.g.igrd; }),
      one("iadflag", [](Setup& s, int) -> std::int16_t& { return s.s.iadflag; }),
  };
  return table;
}

Setup current() { return {paxes, nsgnl, plabel, globals, colors, flags.lbell}; }
void install(const Setup& st) {
  paxes = st.p;
  nsgnl = st.s;
  plabel = st.lab;
  globals = st.g;
  colors = st.col;
  flags.lbell = st.lbell;
}

std::string padded(const char* label, int width) {
  std::string s(label);
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}

std::string trimmed(std::string_view s) {
  std::size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

std::string at_line(int n, const Line& l) {
  std::string s = "Line " + std::to_string(n);
  if (*l.label) s += std::string(" (") + l.label + ")";
  return s + ": ";
}

// Reads one line into the copy; false with the reason when it is malformed.
bool read_line(int n, const Line& l, std::string_view rec, Setup& st, std::string& why) {
  switch (l.kind) {
    case Kind::fixed:
      return true;
    case Kind::title:
      st.lab.title = rec.substr(0, rec.size() < 75 ? rec.size() : 75);
      return true;
    case Kind::logical: {
      char c = rec.empty() ? ' ' : rec[0];
      if (c == 'T' || c == 't' || c == 'F' || c == 'f') {
        st.lbell = c == 'T' || c == 't';
        return true;
      }
      why = at_line(n, l) + "the bell switch is not T or F.";
      return false;
    }
    case Kind::real: {
      std::string f = fmt_field(rec, l.lw + 1, l.lw + l.w);
      std::optional<float> v = fmt_read_real(f);
      if (!v) {
        why = at_line(n, l) + "\"" + trimmed(f) + "\" is not a number the program can hold.";
        return false;
      }
      l.real(st) = *v;
      return true;
    }
    case Kind::ints:
      for (int i = 1; i <= l.count; ++i) {
        std::string f = fmt_field(rec, l.lw + 1 + (i - 1) * l.w, l.lw + i * l.w);
        std::optional<std::int16_t> v = fmt_read_int(f);
        if (!v) {
          why = at_line(n, l) + "\"" + trimmed(f) + "\" is not a whole number from -32768 to 32767.";
          return false;
        }
        l.integer(st, i) = *v;
      }
      return true;
  }
  return false;
}

// Values the program cannot work with: they would overrun a buffer, index
// past a table, divide by zero or overflow the 16-bit output samples.
bool holdable(const Setup& st, std::string& why) {
  auto refuse = [&](const char* text) {
    why = text;
    return false;
  };
  if (!power_of_two_length(st.s.nfft, AdMode::ChannelA))
    return refuse("Line 29 (nfft): the FFT length is not one of 64, 128, ... 16384.");
  if (!power_of_two_length(st.s.nfft, st.s.admode()))
    return refuse("Line 29 (nfft): the FFT length 16384 is for a/d mode 1 only (line 34).");
  if (st.s.iclk <= 0) return refuse("Line 21 (iclk): the clock period is not above 0.");
  // Num_avgs takes no count below one, and a data file saved with one could
  // not be read back.
  if (st.s.navg < 1) return refuse("Line 20 (navg): the number of averages is not above 0.");
  if (!is_admode(st.s.iadflag)) return refuse("Line 34 (iadflag): the a/d mode is not 1 to 5.");
  if (st.p.lgt < kScaleLinear || st.p.lgt > kScaleLogXY)
    return refuse("Line 15 (lgt): the axis scaling is not 0 to 3.");
  if (!(st.p.dbref > 0.0f)) return refuse("Line 27 (dbref): the reference voltage is not above 0.");
  if (!(std::fabs(st.s.volt) <= 10.0f)) return refuse("Line 19 (volt): the output level is beyond 10 V.");
  return true;
}

// A pair of limits that are equal, or that the next save would write alike,
// gives an empty axis: the pair's defaults are installed instead, and the
// console says so.
void equal_limits(Setup& st, std::vector<std::string>& notices) {
  const Grid g = grid_from_clock(st.s.iclk, st.s.nfft);  // the derived values of tyxdt
  const float fmax = g.fmax, df = g.df;
  struct Pair {
    float *lo, *hi;
    float dlo, dhi;
    const char* text;
  } pairs[] = {
      {&st.p.flo, &st.p.fhi, df, fmax, " tyxdef.sav: flo equals fhi; the default frequency limits are used."},
      {&st.p.yl, &st.p.yh, 1.0e-4f, 10.0f, " tyxdef.sav: yl equals yh; the default magnitude limits are used."},
      {&st.p.dmin, &st.p.dmax, 0.0f, 5.0f, " tyxdef.sav: dmin equals dmax; the default delay limits are used."},
      {&st.p.feemin, &st.p.feemax, -10.0f, 1.0f,
       " tyxdef.sav: feemin equals feemax; the default phase limits are used."},
  };
  for (Pair& q : pairs)
    if (!limits_apart(*q.lo, *q.hi)) {
      *q.lo = q.dlo;
      *q.hi = q.dhi;
      notices.push_back(q.text);
    }
}

// The file's text, read only when it can be a setup file at all.
enum class Opened { absent, refused, read };

Opened read_setup_text(const char* path, std::string& text, std::string& why) {
  pc::FileRead f = pc::read_regular_file(path, static_cast<std::size_t>(kSetupMaxBytes));
  switch (f.fault) {
    case pc::ReadFault::none:
      text = std::move(f.bytes);
      return Opened::read;
    case pc::ReadFault::cannot_open: return Opened::absent;
    case pc::ReadFault::not_regular:
      if (f.directory) return Opened::absent;
      why = "tyxdef.sav is not a regular file.";
      return Opened::refused;
    case pc::ReadFault::too_large:
      why = "tyxdef.sav is larger than 64 KiB: no setup file is that long.";
      return Opened::refused;
    case pc::ReadFault::read_error:
      why = "tyxdef.sav cannot be read.";
      return Opened::refused;
  }
  return Opened::absent;
}

}  // namespace

void rdfdef() {
  nsgnl.volt = 5.0f;
  nsgnl.nfft = 512;
  nsgnl.iclk = 20;
  tyxdt();
  paxes.flo = nsgnl.df;
  paxes.fhi = nsgnl.fmax;
  paxes.dmin = 0.0f;
  paxes.dmax = 5.0f;
  nsgnl.navg = 20;
  paxes.feemin = -10.0f;
  paxes.feemax = 1.0f;
  paxes.yh = 10.0f;
  paxes.yl = 1.0e-4f;
  paxes.ayh = 1.0f;
  paxes.ayl = 1.0f;
  paxes.lgt = kScaleLogXY;
  paxes.ntics = 10;
  nsgnl.ichand = 0;
  nsgnl.tcor = 0.0f;
  cmdst.cmd = Command::clear;
  paxes.idb = kMagVolts;
  paxes.dbref = 1.0f;
  plabel.ig0 = 0;
  plabel.ig1 = 0;
  for (int i = 1; i <= 18; ++i) {
    int c = (i - 1) % 15 + 1;
    if (c < 0) c = 0;
    colors.icolmap(i) = static_cast<std::int16_t>(c < colors.ncolor ? c : colors.ncolor);
  }
  colors.icolmap(kColorFore) = colors.icolmap(15);
  colors.icolmap(kColorBack) = 0;
  colors.icolmap(kColorMenuKey) = colors.icolmap(14);
  colors.icolmap(kColorPlot) = colors.icolmap(4);
  globals.iffmt = 0;
  globals.isize = 6;
  globals.igrd = 0;
  nsgnl.set_admode(AdMode::ChannelA);
  nsgnl.ich1 = 1;
  nsgnl.ich2 = 1;
}

std::string wdflines() {
  Setup st = current();
  std::string out;
  for (const Line& l : lines()) {
    switch (l.kind) {
      case Kind::fixed: out += l.label; break;
      case Kind::title: out += st.lab.title.view(); break;
      case Kind::logical: out += st.lbell ? "T" : "F"; break;
      case Kind::real: out += padded(l.label, l.lw) + fmt_G(l.real(st), l.w, 5); break;
      case Kind::ints:
        out += padded(l.label, l.lw);
        for (int i = 1; i <= l.count; ++i) out += fmt_I(l.integer(st, i), l.w);
        break;
    }
    out += "\r\n";
  }
  return out;
}

SetupRead rdflines(std::string_view text) {
  // One record a line; a CR before the LF (or a lone last line) is allowed.
  std::vector<std::string_view> rec;
  for (const TextLine& l : split_lines(text)) rec.push_back(l.text);
  SetupRead res;
  const std::vector<Line>& table = lines();
  if (rec.size() < table.size()) {
    res.why = "The file ends after line " + std::to_string(rec.size()) + "; a setup file has " +
              std::to_string(table.size()) + " lines.";
    return res;
  }
  // Everything is read into a copy first: a bad file changes nothing.
  Setup st = current();
  for (std::size_t k = 0; k < table.size(); ++k)
    if (!read_line(static_cast<int>(k + 1), table[k], rec[k], st, res.why)) return res;
  if (!holdable(st, res.why)) return res;
  equal_limits(st, res.notices);

  install(st);
  res.ok = true;
  return res;
}

std::int16_t setup_clock() {
  const Setup before = current();
  const Command cmd = cmdst.cmd;
  rdfdef();
  std::string text, why;
  if (read_setup_text(kFile, text, why) == Opened::read) (void)rdflines(text);
  const std::int16_t iclk = nsgnl.iclk;
  install(before);
  cmdst.cmd = cmd;
  return iclk;
}

pc::Saved wdfsave(const std::string& path) { return pc::replace_file(path, wdflines()); }

void TYXRDF() {
  rdfdef();
  std::string text, why;
  switch (read_setup_text(kFile, text, why)) {
    case Opened::absent: return;  // as a missing file: the defaults stay
    case Opened::refused: unreadable(why);
    case Opened::read: break;
  }
  SetupRead r = rdflines(text);
  if (!r.ok) unreadable(r.why);
  for (const std::string& n : r.notices) pc::console_line(n);
  colour_checks();
}

void TYXWDF() {
  SETCOLOR(colors.icolmap(kColorFore));
  pc::Saved saved = wdfsave(kFile);
  if (saved == pc::Saved::failed) saved = wdfsave(kFile);
  if (saved != pc::Saved::done) {
    // A write-protected file (or directory) is the user's, and a full disk
    // keeps the old file whole: either way it stays as it is, and so does the
    // work in memory; the user is told why, as every save tells it.
    anykey_with_reason(" tyxdef.sav open error", pc::last_save_error());
    CARTN();
    return;
  }
  TYXANYKEY(" parameters stored in tyxdef.sav");
  CARTN();
}

