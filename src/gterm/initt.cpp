// Opening and closing the terminal.
#include <string>

#include "common/program_end.h"
#include "gterm/display.h"
#include "gterm/gterm.h"
#include "gterm/module.h"
#include "pc/console.h"
#include "pc/system.h"
#include "pc/video.h"

namespace {

// The explanation shown when ESI names no display; the program then ends
// without entering graphics, as for any other configuration error (status 2).
[[noreturn]] void INITT_device_error() {
  static const char* const lines[] = {
      "DOS environment variable \"ESI\" is not correctly set !! ",
      "Introduce the appropriate command in your autoexec.bat ",
      " USE LOWER CASE ONLY!!",
      "",
      "  COMMAND\t   SYSTEM\t   RESOLUTION",
      "___________________________________________________",
      "set esi=orb640\tOrda PC ORB640\t(640x400, 16 color)",
      "set esi=orda\tOrda PC ORB\t(640x400, B&W)",
      "set esi=herc\tHercules\t(720x348, B&W)",
      "set esi=cga\tIBM PC with CGA\t(640x200, B&W)",
      "set esi=ega\tIBM PC with EGA\t(640x350, 16 color)",
      "set esi=vga\tIBM PC with VGA\t(640x480, 16 color)",
      "set esi=tech\tTechmar\t\t(640x400, 16 color)",
  };
  for (const char* l : lines) pc::console_line(l);
  // Thrown rather than exiting here, so the stack unwinds to whoever catches ProgramEnd. INITT
  // relies on this call not returning: it uses the table entry right after its null check.
  throw ProgramEnd{"", 2};
}

struct Keyword {
  const char* name;
  int idev, icol;
};
// Names are compared exactly, case included: "vga" selects the VGA entry, "VGA" matches nothing
// and ends the program. Each entry also gives the drawing colour the terminal starts with.
constexpr Keyword kKeywords[] = {
    {"orda", pc::kModeOrda, 1}, {"orb640", pc::kModeOrb640, 7}, {"cga", pc::kModeCga, 1},
    {"ega", pc::kModeEga, 7},   {"vga", pc::kModeVga, 7},       {"herc", pc::kModeHerc, 1},
    {"tech", pc::kModeTech, 1},
};

}  // namespace

void INITT(int /*ibaud*/) {
  std::string esi = pc::env("ESI").value_or("").substr(0, 120);
  while (!esi.empty() && esi.back() == ' ') esi.pop_back();
  if (esi.empty()) INITT_device_error();

  gterm.icol = 1;
  gterm.icol2 = 0;
  gterm.ibkcol = 0;
  const Keyword* dev = nullptr;
  for (const Keyword& k : kKeywords)
    if (esi == k.name) {
      dev = &k;
      break;
    }
  if (!dev) INITT_device_error();
  gterm.idev = static_cast<std::int16_t>(dev->idev);
  gterm.icol = static_cast<std::int16_t>(dev->icol);
  disp_init(gterm.idev);

  // The mode has to be read before disp_set_mode below changes it, and only on the first call. A
  // later INITT could find a graphics mode here, and FINITT would then restore that instead of the
  // starting mode.
  if (gtmod.first) {
    gtmod.ivmode0 = static_cast<std::int16_t>(disp_get_mode());
    gtmod.first = false;
  }
  disp_set_mode(gterm.idev, gterm.icol2, gterm.ibkcol);
  disp_font_load("IBMROM", 0);  // refused after the first time; nothing to do then
  // Needs gterm.idev already set, since the units per pixel come from that device's resolution.
  RSET();

  if (gterm.ipson == 0) {
    std::string ps = pc::env("ESI_PS").value_or("");
    while (!ps.empty() && ps.back() == ' ') ps.pop_back();
    // "on" and "ON" select the default name; any other non-empty value, "On" included, is itself
    // the file name.
    gtmod.psname = ps == "on" || ps == "ON" ? "plt.out" : ps;
    if (!gtmod.psname.empty()) {
      DKON();
    }
  }
  // Tested afresh because DKON puts ipson back to 0 when the file cannot be started. These records
  // precede the first move, which HOME writes.
  if (gterm.ipson == 1) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%6d%6d%6d%6d  page_size", gterm.isxmin, gterm.isxmax, 0, gterm.isymax);
    ps_line(buf);
    std::snprintf(buf, sizeof buf, "%6d%6d  font_size", gterm.ichw, gterm.ichh);
    ps_line(buf);
  }
  HOME();
}

// Resets windows, scales and pixel units but leaves colours, ipson, mode and dash style as they
// were.
void RSET() {
  gterm.vxmin = 0;
  gterm.vymin = 0;
  gterm.vxmax = 16383;
  gterm.vymax = 16383;
  gterm.vxlast = 0;
  gterm.vylast = 0;
  gterm.xfac = 1.0f;
  gterm.yfac = 1.0f;
  gterm.logkey = 0.0f;
  gterm.itrans = 1;
  gterm.iclpok = 0;
  gterm.ibaud = 0;
  gterm.ivis = 0;
  gterm.isxmin = 0;
  gterm.isxmax = 16383;
  gterm.isymax = 16383;
  gterm.icsize = 4;
  gterm.itxmin = 0;
  gterm.itymin = 0;
  gterm.itxmax = 16383;
  gterm.itymax = 16383;
  gterm.ipsunit = 29;

  pc::ModeInfo m = pc::mode_info(gterm.idev);
  if (m.width > 1 && m.height > 1) {
    // Rounding up keeps the largest unit on the screen: for 640 pixels, 16383 / 639 + 1 = 26, and
    // 16383 / 26 = 630, within 0..639.
    gterm.ixpix = static_cast<std::int16_t>(16383 / (m.width - 1) + 1);
    gterm.iypix = static_cast<std::int16_t>(16383 / (m.height - 1) + 1);
  }
  if (gterm.ixpix > 0 && gterm.iypix > 0) {
    disp_clip_rect(gterm.itxmin / gterm.ixpix, gterm.itymin / gterm.iypix,
                   gterm.itxmax / gterm.ixpix, gterm.itymax / gterm.iypix);
    disp_clip_on();
  }
  int w, h;
  CSIZE(w, h);
  gterm.iycur = gterm.isymax;
}

void FINITT(int /*ix*/, int /*iy*/) {
  // ipson stays 1 after the close, so a later record reopens the file and appends to it.
  if (gterm.ipson == 1) {
    ps_line("showgraf");
    ps_close();
  }
  // A terminal that is not in graphics (never entered, or already closed)
  // leaves the text screen as it is, so a message written there stays readable.
  if (disp.mode != 0 && !pc::is_text_mode(disp.mode)) disp_set_mode(gtmod.ivmode0, 0, 0);
}

void FINISH(int ix, int iy) { FINITT(ix, iy); }
