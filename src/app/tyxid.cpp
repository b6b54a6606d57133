// TYXID: start-up, the command loop and its chain of tests, and the restart
// entry that Ctrl-C and Ctrl-Break lead to.
#include "app/tyxid.h"

#include <cmath>
#include <string>

#include "app/commands.h"
#include "app/state.h"
#include "app/ui.h"
#include "common/program_end.h"
#include "files/setup.h"
#include "gterm/gterm.h"
#include "measure/freq_rsp.h"
#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "pc/system.h"
#include "plot/axes.h"

namespace {

// The setup entry: from the setup file to the empty frame (rD_setup comes
// here as well as the start-up).
void setup_entry() {
  TYXRDF();
  TYXDT();
  paxes.ftone = 1000.0f;
  if (nsgnl.iadflag == 2) nsgnl.ich1 = 2;
  if (nsgnl.iadflag == 2 || nsgnl.iadflag == 3) nsgnl.ich2 = 2;
  make_chirp();
  INITT(0);
  SETCLR(colors.icolmap(17), 0, colors.icolmap(18));
  TYXLINES();
  TYXAX();
}

// A measurement and its end: in continuous mode the same record is played
// again until a key is pressed; that key only stops the repetition.
void measure(bool lfr) {
  for (;;) {
    FRPASS(lfr);
    UNWAIT_PLS();
    if (!flags.lcont) return;
    if (pc::key_waiting()) {
      // The whole key: an extended key's scan code would otherwise be read
      // as a command letter.
      if (pc::read_key() == 0) pc::read_key();
      return;
    }
    WAIT_PLS();
  }
}

// Commands whose routines this build does not have yet. A view that opened
// its own menu on the bar hands the bar back to the menu it came from.
void not_yet(const char* what) {
  TYXANYKEY(std::string(" Sorry.  ") + what + " is not available yet. ");
  if (cmdst.imenu >= 7 && cmdst.imenu <= 14) cmdst.imenu = cmdst.imenuold;
}

// One pass of the chain of tests. Later tests see cmd as earlier actions
// left it. Returns false on Quit.
bool dispatch() {
  auto is = [](const char* code) { return cmdst.cmd == code; };

  if (is("mf")) MAXFRQ();
  if (is("pl")) LIMITS();
  if (is("sc")) TYXSC();
  if (is("tl")) FFTLEN();
  if (is("de")) DELAYC();
  if (is("vo")) VOLTGE();
  if (is("na")) NUMAVG();
  if (is("db")) DBLIN();
  if (is("rp") || is("db")) REPLOT();
  if (is("qu")) {
    FINISH(0, 0);
    scratch_close(kUnitChirp);
    return false;
  }
  if (is("be")) flags.lbell = !flags.lbell;
  if (is("cm")) {
    flags.lcont = !flags.lcont;
    TYXHEAD();
  }
  if (is("ez")) not_yet("Impedance");
  if (is("fr")) {
    FRSTIM();
    measure(true);
    return true;
  }
  if (cmdst.cmd(1) == 'h') TYXHLP(cmdst.cmd);
  if (is("gd")) not_yet("Group_dly");
  if (is("im")) {
    not_yet("I_modulation");
    return true;
  }
  if (is("nf")) not_yet("Noise_flr");
  if (is("nm")) not_yet("Normalize");
  if (is("oc")) not_yet("3rd_Octave");
  if (is("ph")) not_yet("phasE");
  if (is("sa")) not_yet("Sv_data");
  if (is("ti")) not_yet("Time_resp");
  if (is("to")) {
    not_yet("Tone");
    return true;
  }
  if (is("ts")) not_yet("stimUlus");
  if (is("di")) not_yet("Distortion");
  if (is("re")) not_yet("Rd_data");
  if (is("wd")) TYXWDF();
  if (is("rd")) {
    // Data measured on another sampling grid are no longer valid.
    std::int16_t nfft0 = nsgnl.nfft, iclk0 = nsgnl.iclk;
    setup_entry();
    if (nsgnl.nfft != nfft0 || nsgnl.iclk != iclk0) {
      nsgnl.fscal = 0.0f;
      ZERO(sigbuf.xa.data(), nsgnl.nfft);
      ZERO(sigbuf.xb.data(), nsgnl.nfft);
    }
    return true;
  }
  if (is("co")) LABEL();
  if (is("ax")) TYXAX();
  if (is("sh")) DOSSHL();
  if (is("ud")) TYXANYKEY(" Sorry.  This option has not been implemented yet. ");
  return true;
}

}  // namespace

void TYXID() {
  globals.nfftmax = 16384;
  TYXTMP();
  // From here on a break (BreakRestart from any keyboard poll) comes back to
  // the restart entry below.
  plabel.title = std::string(75, ' ');
  TYXPARM_INIT();
  globals.inoise = 1;
  TYXMAC_INIT();
  if (!scratch_open(kUnitChirp)) throw ProgramEnd{"cannot create the stimulus scratch file", 1};

  bool restart = false;
  for (;;) {
    try {
      if (restart) {
        FINISH(0, 0);
        TYXMAC_INIT();
      }
      pc::console_clear();
      pc::console_set_cursor(0, 0);
      TYXINIT();
      setup_entry();
      for (;;) {
        TYXCHR();
        if (!dispatch()) return;
      }
    } catch (const BreakRestart&) {
      restart = true;
    }
  }
}

void TYXLINES() {
  int ichw = 0, ichh = 0, ix = 0, iy = 0;
  CSIZE(ichw, ichh);
  HOME();
  SEELOC(ix, iy);
  txtpos.iyline2 = static_cast<std::int16_t>(iy - ichh);
  txtpos.iyline3 = static_cast<std::int16_t>(iy - 2 * ichh);
  txtpos.iyline4 = static_cast<std::int16_t>(iy - 3 * ichh);
}
