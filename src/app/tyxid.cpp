// TYXID: start-up, the command loop and its chain of tests, and the restart
// entry that Ctrl-C and Ctrl-Break lead to.
#include "app/tyxid.h"

#include <string>
#include <string_view>

#include "app/commands.h"
#include "common/program_end.h"
#include "files/setup.h"
#include "files/tyxsa.h"
#include "gterm/gterm.h"
#include "macro/tyxmac.h"
#include "measure/freq_rsp.h"
#include "measure/scratch.h"
#include "measure/stimulus.h"
#include "measure/tones.h"
#include "pc/console.h"
#include "pc/keyboard.h"
#include "state/state.h"
#include "ui/ui.h"
#include "views/tyxnm.h"
#include "views/views.h"

namespace {

// The setup entry: from the setup file to the empty frame (rD_setup comes
// here as well as the start-up).
void setup_entry() {
  TYXRDF();
  tyxdt();
  paxes.ftone = 1000.0f;
  if (nsgnl.admode() == AdMode::ChannelB) nsgnl.ich1 = 2;
  if (has_b(nsgnl.admode())) nsgnl.ich2 = 2;
  make_chirp();
  INITT(0);
  SETCLR(colors.icolmap(kColorFore), 0, colors.icolmap(kColorBack));
  tyxlines();
  TYXAX();
}

// A measurement and its end: in continuous mode the same record is played
// again until a key is pressed; that key only stops the repetition.
void measure(bool lfr) {
  for (;;) {
    frpass(lfr);
    UNWAIT_PLS();
    if (!flags.lcont) return;
    if (pc::key_waiting()) {
      pc::read_whole_key();
      return;
    }
    WAIT_PLS();
  }
}

template <void (*f)()>
bool call() {
  f();
  return true;
}

// The chain of tests, in order: every entry whose code matches cmd runs its
// routine, and later entries see cmd as the earlier routines left it (Db/lin
// goes on to Replot; a routine may change cmd). A code lists its alternatives
// separated by '|'; "h*" is any code that begins with h. A routine returns
// false on Quit. An entry that ends the pass leaves the rest untested.
struct Command {
  std::string_view code;
  bool (*run)();
  bool ends_pass = false;
};

bool matches(std::string_view code) {
  std::string_view cmd = cmdst.cmd.view();
  for (std::size_t at = 0;;) {
    std::size_t bar = code.find('|', at);
    std::string_view alt = code.substr(at, bar == std::string_view::npos ? bar : bar - at);
    if (!alt.empty() && alt.back() == '*' ? cmd.starts_with(alt.substr(0, alt.size() - 1)) : cmd == alt)
      return true;
    if (bar == std::string_view::npos) return false;
    at = bar + 1;
  }
}

const Command chain[] = {
    {"mf", call<maxfrq>},
    {"pl", call<limits>},
    {"sc", call<TYXSC>},
    {"tl", call<fftlen>},
    {"de", call<delayc>},
    {"vo", call<voltge>},
    {"na", call<numavg>},
    {"db", call<dblin>},
    {"rp|db", call<replot>},
    {"qu",
     [] {
       FINISH(0, 0);
       scratch_close(kUnitChirp);
       return false;
     }},
    {"be",
     [] {
       flags.lbell = !flags.lbell;
       return true;
     }},
    {"cm",
     [] {
       flags.lcont = !flags.lcont;
       TYXHEAD();
       return true;
     }},
    {"ez", call<TYXEZ>},
    {"fr",
     [] {
       frstim();
       measure(true);
       return true;
     },
     true},
    {"h*",
     [] {
       TYXHLP(cmdst.cmd);
       return true;
     }},
    {"gd", call<TYXGD>},
    {"im",
     [] {
       if (imodul()) measure(false);
       return true;
     },
     true},
    {"nf", call<TYXNF>},
    {"nm", call<TYXNM>},
    {"oc", call<TYXOCT>},
    {"ph", call<TYXPH>},
    {"sa", call<TYXSA>},
    {"ti", call<TYXTI>},
    {"to",
     [] {
       if (tone()) measure(false);
       return true;
     },
     true},
    {"ts", call<TYXTI>},
    {"di", call<TYXDI>},
    {"re", call<TYXRE>},
    {"wd", call<TYXWDF>},
    {"rd",
     [] {
       // Data measured on another sampling grid are no longer valid.
       std::int16_t nfft0 = nsgnl.nfft, iclk0 = nsgnl.iclk;
       setup_entry();
       if (nsgnl.nfft != nfft0 || nsgnl.iclk != iclk0) drop_data();
       return true;
     },
     true},
    {"co", call<label>},
    {"ax", call<TYXAX>},
    {"sh", call<dosshl>},
    {"ud",
     [] {
       TYXANYKEY(" Sorry.  This option has not been implemented yet. ");
       return true;
     }},
};

// One pass of the chain. Returns false on Quit.
bool dispatch() {
  for (const Command& c : chain) {
    if (!matches(c.code)) continue;
    if (!c.run()) return false;
    if (c.ends_pass) return true;
  }
  return true;
}

}  // namespace

void install_reader_hooks() {
  reader_hooks.cursor_readout = TYXCUR;
  reader_hooks.macro_play = [] { TYXMAC_RUN(1); };
  reader_hooks.macro_record = [] {
    if (macst.lmacrec) TYXMAC_OFF();
    else TYXMAC_ON();
  };
  reader_hooks.function_key = [](int k) {
    TYXMAC_KEYS(k);
    if (k != 0) TYXMAC_RUN(2);
  };
}

void start_once() {
  install_reader_hooks();
  globals.nfftmax = 16384;
  TYXTMP();
  // From here on a break (BreakRestart from any keyboard poll) comes back to
  // the restart entry of TYXID.
  plabel.title = std::string(75, ' ');
  answers_init();
  globals.inoise = 1;
  TYXMAC_INIT();
  if (!scratch_open(kUnitChirp)) throw ProgramEnd{"cannot create the stimulus scratch file", 1};
}

void start_frame() {
  pc::console_clear();
  pc::console_set_cursor(0, 0);
  TYXINIT();
  setup_entry();
}

void TYXID() {
  start_once();
  bool restart = false;
  for (;;) {
    try {
      if (restart) {
        FINISH(0, 0);
        TYXMAC_INIT();
      }
      start_frame();
      for (;;) {
        TYXCHR();
        if (!dispatch()) return;
      }
    } catch (const BreakRestart&) {
      restart = true;
    }
  }
}

void tyxlines() {
  int ichw = 0, ichh = 0, ix = 0, iy = 0;
  CSIZE(ichw, ichh);
  HOME();
  SEELOC(ix, iy);
  txtpos.iyline2 = static_cast<std::int16_t>(iy - ichh);
  txtpos.iyline3 = static_cast<std::int16_t>(iy - 2 * ichh);
  txtpos.iyline4 = static_cast<std::int16_t>(iy - 3 * ichh);
}
