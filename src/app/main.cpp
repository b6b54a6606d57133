// tyrax: the measurement program.
#include <cstdio>
#include <exception>

#include "app/tyxid.h"
#include "common/program_end.h"
#include "gterm/gterm.h"
#include "measure/stimulus.h"
#include "pc/console.h"
#include "pc/session.h"
#include "pc/video.h"

int main() {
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
