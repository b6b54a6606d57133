// tyrax: the measurement program.
#include <cstdio>
#include <exception>

#include <string>

#include "app/tyxid.h"
#include "common/cli.h"
#include "common/program_end.h"
#include "gterm/gterm.h"
#include "measure/stimulus.h"
#include "pc/console.h"
#include "pc/session.h"
#include "pc/video.h"

namespace {

// What --help prints: the program takes no arguments (its settings are the
// variables and the setup file), so this is all the command line does.
const char* const kTyraxHelp =
    "usage: tyrax\n"
    "       tyrax --help | --version\n"
    "\n"
    "The interactive measurement program: menus on a two-line bar, one letter a command. It takes no\n"
    "arguments; any other than --help and --version are ignored. Its settings are the variables below\n"
    "and the setup file tyxdef.sav in the current directory.\n"
    "\n"
    "Options:\n"
    "  --help                this text, then exit 0\n"
    "  --version             the version of the suite, then exit 0\n"
    "\n"
    "Environment:\n"
    "  ESI                   display: orda, orb640, cga, ega, vga, herc or tech (required)\n"
    "  ESI_PS                on: plot file plt.out; any other value: the plot file's name\n"
    "  TMP                   directory of the scratch files (default the current directory)\n"
    "  TYRAX_UI              window or headless (default window when DISPLAY or WAYLAND_DISPLAY is set)\n"
    "  TYRAX_KEYS            a key-script file (headless default: standard input)\n"
    "  TYRAX_SHOTS           a directory for <Shot NAME> pictures and final.png\n"
    "  TYRAX_TRACE           a file: one line per text drawn and per console line\n"
    "  TYRAX_MOUSE           1: a mouse in headless mode\n"
    "  TYRAX_SCALE           window zoom, a positive integer (default the largest that fits)\n"
    "  TYRAX_ADC             loop (default), model or jack: the acquisition back end\n"
    "  TYRAX_DUT             the device of TYRAX_ADC=model (default a plain wire)\n"
    "  TYRAX_CAL_A, TYRAX_CAL_B  calibration files of the inputs\n"
    "  TYRAX_JACK_NAME, TYRAX_JACK_OUT, TYRAX_JACK_IN_A, TYRAX_JACK_IN_B, TYRAX_VFS  the JACK back end\n"
    "  SOURCE_DATE_EPOCH     a fixed clock, seconds since 1970 UTC\n"
    "\n"
    "Exit status:\n"
    "  0  Quit\n"
    "  1  a fatal program error\n"
    "  2  a usage or configuration error\n"
    "  3  key script exhausted\n"
    "  130  interrupted at the TMP notice\n"
    "\n"
    "Example:\n"
    "  printf ' mf<Esc>q' | TMP=/tmp ESI=vga TYRAX_UI=headless tyrax   # one frequency response, then Quit\n";

// --help and --version print and end; every other argument is ignored, as
// the program has always done.
int command_line(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "--version") {
      const std::string text = a == "--help" ? kTyraxHelp : cli::version_text("tyrax");
      return std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    }
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (int st = command_line(argc, argv); st >= 0) return st;
  int status = 0;
  try {
    try {
      pc::pc_start();
      choose_acquisition();  // a bad TYRAX_ADC or TYRAX_DUT ends the run before the banner
      TYXID();
    } catch (const BreakRestart&) {
      // A break before the restart entry exists (at the TMP notice) ends the
      // program, as Ctrl-C ends a command in the shell: status 128 + SIGINT.
      throw ProgramEnd{"Program interrupted.", 130};
    } catch (const std::exception& e) {
      throw ProgramEnd{e.what(), 1};
    }
  } catch (const ProgramEnd& end) {
    try {
      if (pc::in_graphics()) FINISH(0, 0);
      for (const std::string& line : end.earlier) pc::console_line(line);
      if (!end.message.empty()) pc::console_line(end.message);
    } catch (...) {
      for (const std::string& line : end.earlier) std::fprintf(stderr, "tyrax: %s\n", line.c_str());
      std::fprintf(stderr, "tyrax: %s\n", end.message.c_str());
    }
    status = end.status;
  }
  pc::pc_finish();
  return status;
}
