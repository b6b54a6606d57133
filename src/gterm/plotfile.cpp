// The PostScript plot file: a copy of the prolog "header.ps"
// followed by one record per drawing step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gterm/display.h"
#include "gterm/gterm.h"
#include "gterm/module.h"
#include "pc/console.h"
#include "pc/system.h"
#include "pc/trace.h"

namespace {

// The plot file opened for writing, at its start (fresh) or at
// its end. Only a regular file is ever written: the check is made on what was
// opened, so nothing else that stands at the name is truncated or written to,
// and a pipe cannot hold the program up. `follow`: the name may be a link.
std::FILE* ps_open_regular(const std::string& name, bool fresh, bool follow) {
  int how = O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (!fresh) how |= O_APPEND;
  if (!follow) how |= O_NOFOLLOW;
  int fd = ::open(name.c_str(), how, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (fresh && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, fresh ? "wb" : "ab");
  if (!f) ::close(fd);
  return f;
}

// What stands at the plot file's name: nothing yet or a regular file (it may
// be replaced), a symbolic link to a regular file (its target is replaced, as
// the user named it), or anything else (a directory, a device, a pipe, a link
// to one of them or to nothing), which is never touched.
enum class PsName { refused, plain, link };
PsName ps_name_kind(const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0) return errno == ENOENT ? PsName::plain : PsName::refused;
  if (S_ISREG(st.st_mode)) return PsName::plain;
  if (S_ISLNK(st.st_mode) && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return PsName::link;
  return PsName::refused;
}

// The next record goes here; after FINITT closed the file, the plot goes on
// at its end.
std::FILE* ps_stream() {
  if (!gtmod.psfile && !gtmod.psname.empty() && pc::file_exists(gtmod.psname))
    gtmod.psfile = ps_open_regular(gtmod.psname, false, true);
  if (!gtmod.psfile) gterm.ipson = 0;  // no file begun with the prolog: output stays off
  return gtmod.psfile;
}

void ps_xy(int ix, int iy, const char* op) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%6d%6d %s", ix, iy, op);
  ps_line(buf);
}

// "header.ps" in the current directory, else along PATH, else in the
// installed data folder (share/tyrax).
std::string ps_find_header() {
  if (pc::file_exists("header.ps")) return "header.ps";
  std::string path = pc::env("PATH").value_or("");
  std::size_t b = 0;
  while (b <= path.size()) {
    std::size_t e = path.find(':', b);
    if (e == std::string::npos) e = path.size();
    std::string dir = path.substr(b, e - b);
    if (!dir.empty()) {
      std::string f = dir + (dir.back() == '/' ? "" : "/") + "header.ps";
      if (pc::file_exists(f)) return f;
    }
    b = e + 1;
  }
  for (const std::string& dir : pc::data_dirs())
    if (pc::file_exists(dir + "/header.ps")) return dir + "/header.ps";
  return "";
}

// A fresh plot file that starts with the prolog, open for writing.
std::FILE* ps_begin(const std::string& header, const std::string& name, bool follow) {
  std::FILE* in = std::fopen(header.c_str(), "rb");
  if (!in) return nullptr;
  std::FILE* out = ps_open_regular(name, true, follow);
  if (!out) {
    std::fclose(in);
    return nullptr;
  }
  char buf[8192];
  std::size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
    if (std::fwrite(buf, 1, n, out) != n) ok = false;
  if (std::ferror(in) || std::fflush(out) != 0) ok = false;
  std::fclose(in);
  if (!ok) {
    std::fclose(out);
    return nullptr;
  }
  return out;
}

// The refusal is shown on the screen only, over a cleared box, at the home
// position.
void ps_refusal(std::string_view text) {
  int wp = gterm.ichw / gterm.ixpix, hp = gterm.ichh / gterm.iypix;
  int px = gterm.ixcur / gterm.ixpix, py = (gterm.isymax - gterm.iycur) / gterm.iypix + 1;
  disp_box(px, py - (hp - hp / 4), wp * static_cast<int>(text.size()), hp - hp / 4, 0);
  ANMODE();
  pc::trace_graphics(gterm.ixcur, gterm.iycur, text);
  disp_text(0, text, 0, gterm.icol, 0);
  MOVABS(gterm.ixcur + static_cast<int>(text.size()) * gterm.ichw, gterm.iycur);
}

}  // namespace

void ps_line(const char* text) {
  std::FILE* f = ps_stream();
  if (!f) return;
  std::fputs(text, f);
  std::fputc('\n', f);
}

void ps_move(int ix, int iy) { ps_xy(ix, iy, "m"); }
void ps_draw(int ix, int iy) { ps_xy(ix, iy, "d"); }
void ps_point(int ix, int iy) { ps_xy(ix, iy, "pntabs"); }

std::string ps_dash_list(int l, int ixpix) {
  char digits[8];
  if (l == 0)
    std::snprintf(digits, sizeof digits, "01  ");
  else if (l == 1)
    std::snprintf(digits, sizeof digits, "    ");
  else if (l == 2)
    std::snprintf(digits, sizeof digits, "22  ");
  else if (l == 3)
    std::snprintf(digits, sizeof digits, "13  ");
  else
    std::snprintf(digits, sizeof digits, "%4d", std::min(std::abs(l), 9999));
  std::string list;
  for (int i = 0; i < 4; ++i) {
    int d = digits[i] == ' ' ? 0 : digits[i] - '0';
    if (d * ixpix != 0) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%4d ", d * ixpix);
      list += buf;
    }
  }
  while (!list.empty() && list.back() == ' ') list.pop_back();
  return "[" + list + "] linetype";
}

void ps_dash_style(int l) { ps_line(ps_dash_list(l, gterm.ixpix).c_str()); }

void ps_point_style() {
  char buf[48];
  std::snprintf(buf, sizeof buf, "[ %4d%4d ] linetype", gterm.ixpix, gterm.ixpix);
  ps_line(buf);
}

// Parentheses and backslashes are escaped, and bytes outside printable ASCII
// written as octal escapes, so a record stays one valid PostScript string
// whatever the text holds.
void ps_text(std::string_view text, const char* op) {
  std::string s = "(";
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '(' || c == ')' || c == '\\') {
      s += '\\';
      s += ch;
    } else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      s += buf;
    } else {
      s += ch;
    }
  }
  s += ") ";
  s += op;
  ps_line(s.c_str());
}

void ps_close() {
  if (gtmod.psfile) std::fclose(gtmod.psfile);
  gtmod.psfile = nullptr;
}

bool ps_open() { return gtmod.psfile != nullptr; }

void DKON() {
  if (gterm.ipson == 1) return;
  gterm.ipson = 1;
  if (gtmod.psfile) return;  // output was only suspended
  // The name is used whole; what stands there is replaced only when it is a
  // file, and only by a plot that has its prolog.
  const std::string& name = gtmod.psname;
  std::string header = ps_find_header();
  if (header.empty())
    pc::console_line("\"header.ps\" cannot be found");
  else if (PsName kind = ps_name_kind(name); kind != PsName::refused)
    gtmod.psfile = ps_begin(header, name, kind == PsName::link);
  if (!gtmod.psfile) {
    gterm.ipson = 0;
    HOME();
    ps_refusal("Could not open file defined by \"ESI_PS=...\"");
    gterm.ipson = 0;
  }
}

void DKOFF() { gterm.ipson = 0; }
