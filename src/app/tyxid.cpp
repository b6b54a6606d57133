// TYXID: start-up, the command loop and its table of commands, and the
// restart entry that Ctrl-C and Ctrl-Break lead to.
#include "app/tyxid.h"

#include "app/commands.h"
#include "app/menus.h"
#include "common/program_end.h"
#include "daq/backend.h"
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
  make_chirp(nsgnl.nfft, sigbuf.xchirp, nsgnl.cpeak);
  INITT(0);
  SETCLR(colors.icolmap(kColorFore), 0, colors.icolmap(kColorBack));
  tyxlines();
  TYXAX();
}

// A measurement and its end: in continuous mode the same record is played
// again until a key is pressed; that key only stops the repetition. A lost
// pass (given up, or the sound server gone) ends it; when no pass completed,
// the data on hand of before the command are put back.
void measure(bool lfr, const KeptData& kept) {
  const Sampling s = sampling_now();
  Records r = records_now();
  for (bool done = false;; done = true) {
    if (!frpass(s, r, lfr)) {
      UNWAIT_PLS();
      if (!done) kept.restore();
      return;
    }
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
Command call() {
  f();
  return Command::none;
}

Command quit() {
  FINISH(0, 0);
  scratch_close(kUnitChirp);
  return Command::none;
}

// The impedance view's menu has no Escape of its own: Escape takes the bar to
// MAIN, and the command then chosen in any menu ends the view and runs after
// it, except these, which are lost (the bar stays where the key left it).
// A new FFT length is not among them: the menu has already set it, so the
// rest of the change (data cleared, bin spacing, the chirp and its scratch
// record) must follow, or the next chirp reads a record of the old length.
constexpr Command kLostAfterImpedance[] = {
    Command::max_freq, Command::plot_limits, Command::set_color, Command::delay,  Command::voltage,
    Command::num_avgs, Command::db_lin,      Command::replot,    Command::quit,   Command::bell,
    Command::cont_mode, Command::impedance,
};

Command after_impedance(Command next) {
  for (Command c : kLostAfterImpedance)
    if (c == next) return Command::none;
  return next;
}

struct Route {
  Command cmd;
  CommandRoutine run;
};

const Route routes[] = {
    {Command::max_freq, maxfrq},
    {Command::plot_limits, limits},
    {Command::set_color, call<TYXSC>},
    {Command::fft_length, call<fftlen>},
    {Command::delay, delayc},
    {Command::voltage, call<voltge>},
    {Command::num_avgs, call<numavg>},
    {Command::db_lin, dblin},
    {Command::replot, call<replot>},
    {Command::quit, quit},
    {Command::bell,
     [] {
       flags.lbell = !flags.lbell;
       return Command::none;
     }},
    {Command::cont_mode,
     [] {
       flags.lcont = !flags.lcont;
       TYXHEAD();
       return Command::none;
     }},
    {Command::impedance, [] { return after_impedance(TYXEZ()); }},
    {Command::freq_rsp,
     [] {
       KeptData kept(sampling_now(), records_now());
       frstim();
       measure(true, kept);
       return Command::none;
     }},
    {Command::help,
     [] {
       TYXHLP(Command::help);
       return Command::none;
     }},
    {Command::group_delay, call<TYXGD>},
    {Command::i_modulation,
     [] {
       KeptData kept(sampling_now(), records_now());
       if (imodul()) measure(false, kept);
       return Command::none;
     }},
    {Command::noise_floor, TYXNF},
    {Command::normalize, call<TYXNM>},
    {Command::third_octave, call<TYXOCT>},
    {Command::phase, call<TYXPH>},
    {Command::save_data, call<TYXSA>},
    {Command::time_resp, [] { return TYXTI(Command::time_resp); }},
    {Command::tone,
     [] {
       KeptData kept(sampling_now(), records_now());
       if (tone()) measure(false, kept);
       return Command::none;
     }},
    {Command::stimulus, [] { return TYXTI(Command::stimulus); }},
    {Command::distortion, call<TYXDI>},
    {Command::read_data, call<TYXRE>},
    {Command::write_setup, call<TYXWDF>},
    {Command::read_setup,
     [] {
       // Data measured on another sampling grid are no longer valid.
       std::int16_t nfft0 = nsgnl.nfft, iclk0 = nsgnl.iclk;
       setup_entry();
       if (nsgnl.nfft != nfft0 || nsgnl.iclk != iclk0) drop_data();
       return Command::none;
     }},
    {Command::label, call<label>},
    {Command::clear, call<TYXAX>},
    {Command::dos, call<dosshl>},
    {Command::not_done,
     [] {
       TYXANYKEY(" Sorry.  This option has not been implemented yet. ");
       return Command::none;
     }},
};

// The command in cmdst.cmd and those it hands on to, each held in cmdst.cmd
// while it runs. Returns false on Quit.
bool dispatch() {
  for (Command c = cmdst.cmd; c != Command::none;) {
    CommandRoutine run = command_routine(c);
    if (!run) return true;
    cmdst.cmd = c;
    Command next = run();
    if (c == Command::quit) return false;
    c = next;
  }
  return true;
}

}  // namespace

CommandRoutine command_routine(Command c) {
  for (const Route& r : routes)
    if (r.cmd == c) return r.run;
  return nullptr;
}

void install_reader_hooks() {
  reader_hooks.menus = program_menus();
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
  acq_backend().start_iclk = setup_clock();  // for the start-up notice
  scratch_remove_stale();  // what a run killed in the moment of a scratch file's making left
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
