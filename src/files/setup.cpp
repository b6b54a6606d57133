// TYXRDF and TYXWDF: the setup file "tyxdef.sav".
#include "files/setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "app/state.h"
#include "app/ui.h"
#include "common/fmt.h"
#include "common/program_end.h"
#include "gterm/gterm.h"
#include "pc/console.h"
#include "pc/video.h"
#include "plot/colors.h"

namespace {

constexpr const char* kFile = "tyxdef.sav";

// --- number fields as a formatted read takes them: blanks do not count, an
// all-blank field is zero, a short line is blank on the right.

std::string field(std::string_view line, int from, int to) {  // columns from..to, 1-based
  std::string f;
  for (int c = from; c <= to; ++c) {
    std::size_t k = static_cast<std::size_t>(c - 1);
    f += k < line.size() ? line[k] : ' ';
  }
  return f;
}

std::string squeeze(const std::string& f) {
  std::string s;
  for (char c : f)
    if (c != ' ' && c != '\t') s += c;
  return s;
}

bool digits(std::string_view s, std::size_t& k) {
  std::size_t k0 = k;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
  return k > k0;
}

std::optional<std::int16_t> read_int(std::string_view line, int from, int to) {
  std::string s = squeeze(field(line, from, to));
  if (s.empty()) return 0;
  std::size_t k = 0;
  if (s[0] == '+' || s[0] == '-') ++k;
  if (!digits(s, k) || k != s.size()) return std::nullopt;
  long v = std::strtol(s.c_str(), nullptr, 10);
  if (v < -32768 || v > 32767) return std::nullopt;
  return static_cast<std::int16_t>(v);
}

// Sign, digits with an optional point, and an optional exponent introduced by
// E or D (either case) or by its sign alone.
std::optional<float> read_real(std::string_view line, int from, int to) {
  std::string s = squeeze(field(line, from, to));
  if (s.empty()) return 0.0f;
  std::string num;
  std::size_t k = 0;
  if (s[k] == '+' || s[k] == '-') num += s[k++];
  std::size_t m0 = k;
  bool whole = digits(s, k);
  num.append(s, m0, k - m0);
  bool frac = false;
  if (k < s.size() && s[k] == '.') {
    num += s[k++];
    std::size_t f0 = k;
    frac = digits(s, k);
    num.append(s, f0, k - f0);
  }
  if (!whole && !frac) return std::nullopt;
  if (k < s.size()) {
    char c = s[k];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') ++k;
    else if (c != '+' && c != '-') return std::nullopt;
    num += 'e';
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) num += s[k++];
    std::size_t e0 = k;
    if (!digits(s, k) || k != s.size()) return std::nullopt;
    num.append(s, e0, k - e0);
  }
  double v = std::strtod(num.c_str(), nullptr);
  if (!std::isfinite(v) || std::fabs(v) > FLT_MAX) return std::nullopt;
  return static_cast<float>(v);
}

// L1: T or F in column 1.
std::optional<bool> read_logical(std::string_view line) {
  char c = line.empty() ? ' ' : line[0];
  if (c == 'T' || c == 't') return true;
  if (c == 'F' || c == 'f') return false;
  return std::nullopt;
}

bool power_of_two_length(int n, int iadflag) {
  for (int m = 64; m <= 16384; m *= 2)
    if (n == m) return m < 16384 || iadflag == 1;
  return false;
}

void colour_checks() {
  for (int i = 1; i <= 20; ++i) {
    if (i == 18) continue;
    int c = colors.icolmap(i) < 1 ? 1 : colors.icolmap(i);
    colors.icolmap(i) = static_cast<std::int16_t>(c < colors.ncolor ? c : colors.ncolor);
  }
  int b = colors.icolmap(18) < 0 ? 0 : colors.icolmap(18);
  colors.icolmap(18) = static_cast<std::int16_t>(b < colors.ncolor ? b : colors.ncolor);
  if (colors.icolmap(17) == colors.icolmap(18)) {
    colors.icolmap(17) = colors.icolmap(15);
    colors.icolmap(18) = 0;
  }
}

[[noreturn]] void unreadable() {
  throw ProgramEnd{"Delete old TYXDEF.SAV and rewrite default file.", 1, {"Error in reading TYXDEF.SAV file."}};
}

std::string label(const char* name, int width) {
  std::string s(name);
  s.resize(static_cast<std::size_t>(width), ' ');
  return s;
}
std::string real_line(const char* name, float v) { return label(name, 10) + fmt_G(v, 12, 5); }
std::string int_line(const char* name, int v) { return label(name, 10) + fmt_I(v, 6); }

}  // namespace

void RDFDEF() {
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
  paxes.lgt = 3;
  paxes.ntics = 10;
  nsgnl.ichand = 0;
  nsgnl.tcor = 0.0f;
  cmdst.cmd = "ax";
  paxes.idb = -1;
  paxes.dbref = 1.0f;
  plabel.ig0 = 0;
  plabel.ig1 = 0;
  for (int i = 1; i <= 18; ++i) {
    int c = (i - 1) % 15 + 1;
    if (c < 0) c = 0;
    colors.icolmap(i) = static_cast<std::int16_t>(c < colors.ncolor ? c : colors.ncolor);
  }
  colors.icolmap(17) = colors.icolmap(15);
  colors.icolmap(18) = 0;
  colors.icolmap(19) = colors.icolmap(14);
  colors.icolmap(20) = colors.icolmap(4);
  globals.iffmt = 0;
  globals.isize = 6;
  globals.igrd = 0;
  nsgnl.iadflag = 1;
  nsgnl.ich1 = 1;
  nsgnl.ich2 = 1;
}

std::string WDFLINES() {
  std::vector<std::string> l;
  l.push_back(std::string(plabel.title.view()));
  l.push_back(flags.lbell ? "T" : "F");
  l.push_back("");
  l.push_back("common paxes");
  l.push_back(real_line("flo", paxes.flo));
  l.push_back(real_line("fhi", paxes.fhi));
  l.push_back(real_line("dmin", paxes.dmin));
  l.push_back(real_line("dmax", paxes.dmax));
  l.push_back(real_line("feemin", paxes.feemin));
  l.push_back(real_line("feemax", paxes.feemax));
  l.push_back(real_line("yh", paxes.yh));
  l.push_back(real_line("yl", paxes.yl));
  l.push_back(real_line("ayh", paxes.ayh));
  l.push_back(real_line("ayl", paxes.ayl));
  l.push_back(int_line("lgt", paxes.lgt));
  l.push_back(int_line("ntics", paxes.ntics));
  l.push_back("");
  l.push_back("common nsgnl");
  l.push_back(real_line("volt", nsgnl.volt));
  l.push_back(int_line("navg", nsgnl.navg));
  l.push_back(int_line("iclk", nsgnl.iclk));
  l.push_back(int_line("ichand", nsgnl.ichand));
  l.push_back(real_line("tcor", nsgnl.tcor));
  l.push_back("");
  l.push_back("general");
  l.push_back(int_line("idb", paxes.idb));
  l.push_back(real_line("dbref", paxes.dbref));
  l.push_back(label("ig0,ig1", 10) + fmt_I(plabel.ig0, 6) + fmt_I(plabel.ig1, 6));
  l.push_back(label("nfft", 8) + fmt_I(nsgnl.nfft, 6));
  l.push_back(int_line("iffmt", globals.iffmt));
  std::string cm = label("icolmap", 8);
  for (int i = 1; i <= 20; ++i) cm += fmt_I(colors.icolmap(i), 3);
  l.push_back(cm);
  l.push_back(int_line("isize", globals.isize));
  l.push_back(int_line("igrd", globals.igrd));
  l.push_back(int_line("iadflag", nsgnl.iadflag));
  std::string out;
  for (const std::string& s : l) out += s + "\r\n";
  return out;
}

bool RDFLINES(std::string_view text) {
  // Split into records; a CR before the LF (or a lone last line) is allowed.
  std::vector<std::string_view> rec;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    std::size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view r = text.substr(at, end - at);
    if (!r.empty() && r.back() == '\r') r.remove_suffix(1);
    rec.push_back(r);
    at = end + 1;
  }
  if (rec.size() < 34) return false;
  auto L = [&](int n) { return rec[static_cast<std::size_t>(n - 1)]; };

  // Everything is read into a copy first: a bad file changes nothing.
  Paxes p = paxes;
  Nsgnl s = nsgnl;
  Plabel lab = plabel;
  Globals g = globals;
  Colors col = colors;
  bool lbell = false;

  lab.title = L(1).substr(0, L(1).size() < 75 ? L(1).size() : 75);
  auto bell = read_logical(L(2));
  if (!bell) return false;
  lbell = *bell;

  struct R { int line; float* v; };
  const R reals[] = {{5, &p.flo},  {6, &p.fhi},  {7, &p.dmin},  {8, &p.dmax},  {9, &p.feemin},
                     {10, &p.feemax}, {11, &p.yh}, {12, &p.yl}, {13, &p.ayh}, {14, &p.ayl},
                     {19, &s.volt}, {23, &s.tcor}, {27, &p.dbref}};
  for (const R& r : reals) {
    auto v = read_real(L(r.line), 11, 22);
    if (!v) return false;
    *r.v = *v;
  }
  struct I { int line, from, to; std::int16_t* v; };
  const I ints[] = {{15, 11, 16, &p.lgt},    {16, 11, 16, &p.ntics},  {20, 11, 16, &s.navg},
                    {21, 11, 16, &s.iclk},   {22, 11, 16, &s.ichand}, {26, 11, 16, &p.idb},
                    {28, 11, 16, &lab.ig0},  {28, 17, 22, &lab.ig1},  {29, 9, 14, &s.nfft},
                    {30, 11, 16, &g.iffmt},  {32, 11, 16, &g.isize},  {33, 11, 16, &g.igrd},
                    {34, 11, 16, &s.iadflag}};
  for (const I& i : ints) {
    auto v = read_int(L(i.line), i.from, i.to);
    if (!v) return false;
    *i.v = *v;
  }
  for (int i = 1; i <= 20; ++i) {
    auto v = read_int(L(31), 9 + 3 * (i - 1), 11 + 3 * (i - 1));
    if (!v) return false;
    col.icolmap(i) = *v;
  }

  // Values the program cannot work with: they would overrun a buffer, index
  // past a table, divide by zero or give an empty window.
  if (!power_of_two_length(s.nfft, s.iadflag)) return false;
  if (s.iclk <= 0 || s.iadflag < 1 || s.iadflag > 5) return false;
  if (p.lgt < 0 || p.lgt > 3 || !(p.dbref > 0.0f)) return false;
  if (p.flo == p.fhi || p.yl == p.yh || p.dmin == p.dmax || p.feemin == p.feemax) return false;

  paxes = p;
  nsgnl = s;
  plabel = lab;
  globals = g;
  colors = col;
  flags.lbell = lbell;
  return true;
}

bool WDFSAVE(const std::string& path) {
  std::string text = WDFLINES();
  // The new file is written beside the old one and renamed over it, so that a
  // failed write leaves the former setup as it was.
  std::string tmpl = path + ".XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    ssize_t w = ::write(fd, text.data() + done, text.size() - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) ok = false;
    else done += static_cast<std::size_t>(w);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(name.data(), path.c_str()) != 0) ok = false;
  if (!ok) ::unlink(name.data());
  return ok;
}

void TYXRDF() {
  RDFDEF();
  std::ifstream in(kFile, std::ios::binary);
  if (!in) return;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad() || !RDFLINES(text.str())) unreadable();
  colour_checks();
}

void TYXWDF() {
  SETCOLOR(colors.icolmap(17));
  if (!WDFSAVE(kFile) && !WDFSAVE(kFile)) {
    TYXANYKEY(" tyxdef.sav open error");
    throw ProgramEnd{"tyxwdf err", 1};
  }
  TYXANYKEY(" parameters stored in tyxdef.sav");
  CARTN();
}
