// The program's state blocks: they exist for the whole run, every routine
// uses them by name (nsgnl.nfft, paxes.flo, colors.icolmap(kColorFore) ...).
// Integer fields are int16_t, real ones float, flags bool, texts of n characters Text<n>.
#pragma once
#include <cstdint>

#include "common/array.h"
#include "common/grid.h"
#include "common/modes.h"
#include "common/text.h"
#include "state/command.h"
#include "state/menu.h"
#include "state/sampling.h"

// The axis kinds of paxes.lgt, as LOGTRN takes them: log x adds 1, log y 2.
enum AxisScale : std::int16_t { kScaleLinear = 0, kScaleLogX = 1, kScaleLogY = 2, kScaleLogXY = 3 };
inline bool log_x(int lgt) { return lgt == kScaleLogX || lgt == kScaleLogXY; }

// The magnitude axis of paxes.idb: Db/lin turns it over by the sign, and a
// setup file may carry any number, so the tests are on the sign.
enum MagAxis : std::int16_t { kMagVolts = -1, kMagDb = 1 };
inline bool in_db(int idb) { return idb > 0; }
inline bool in_volts(int idb) { return idb < 0; }

// Plot axes.
struct Paxes {
  float ftone;          // Tone frequency, Hz (1000.0 at start)
  float flo, fhi;       // frequency axis limits, Hz
  float dmin, dmax;     // group-delay axis, ms
  float feemin, feemax; // phase axis, units of pi
  float yh, yl;         // magnitude axis, volts
  float ayh, ayl;       // magnitude axis in dB (computed by TYXAX)
  std::int16_t lgt;     // an AxisScale: 0 lin, 1 log x, 2 log y, 3 both
  std::int16_t ntics;   // tick-interval control of the grid routines
  std::int16_t idb;     // a MagAxis: +1 dB, -1 volts
  float dbref;          // voltage of 0 dB
};
extern Paxes paxes;

// Signal and acquisition settings.
struct Nsgnl {
  float volt;             // stimulus level, V (0 < volt <= 10)
  std::int16_t navg;      // averages
  std::int16_t iclk;      // sample clock period, us
  std::int16_t ichand;    // carried by the setup file only
  float tcor;             // delay correction, ms
  std::int16_t nfft;      // FFT length 64..16384
  std::int16_t iadflag;   // an AdMode: 1 A, 2 B, 3 stereo, 4 A/B, 5 B/A
  float fscal;            // spectrum scale of the data; 0 = no data
  std::int16_t nfftold;   // FFT length when the FFT LENGTH menu was entered
  float cpeak;            // peak of the unscaled chirp (DFSWEEP)
  std::int16_t ich1, ich2;  // first and last input channel of the a/d mode
  float df, fmax, dt;     // derived: Hz, Hz, s

  AdMode admode() const { return static_cast<AdMode>(iadflag); }
  void set_admode(AdMode m) { iadflag = static_cast<std::int16_t>(m); }
};
extern Nsgnl nsgnl;

// Text-line positions (screen y of the 2nd, 3rd and 4th text line).
struct Txtpos {
  std::int16_t iyline2, iyline3, iyline4;
};
extern Txtpos txtpos;

// Command state.
struct Cmdst {
  Command cmd, cmdold;            // the command chosen last (none: none yet), and the one before it
  std::int16_t imenu, imenuold;   // menu on the menu bar, a Menu
};
extern Cmdst cmdst;

// Plot label.
struct Plabel {
  std::int16_t ig0, ig1;  // carried by the setup file only
  Text<75> title;         // the Label command's text
};
extern Plabel plabel;

struct Flags {
  bool lbell;   // bell after each command
  bool lmouse;  // a mouse driver is present
  bool lkeys;   // the command reader handles arrows, mouse and function keys
  bool lcont;   // continuous mode
};
extern Flags flags;

// What the plot on the screen shows (pltst.iplot); the cursor readout
// chooses its units by it. The distortion page has the frequency-response
// axes and reads out like it.
enum Plot : std::int16_t {
  kPlotFreqRsp = 1,     // hertz and volts or dB
  kPlotPhase = 2,       // hertz and units of pi
  kPlotTime = 3,        // seconds and volts
  kPlotGroupDelay = 4,  // hertz and milliseconds
  kPlotImpedance = 6,   // hertz and ohms
  kPlotTimeDb = 10,     // seconds and dB (the envelope in dB)
  kPlotDistortion = kPlotFreqRsp,
};

struct Pltst {
  std::int16_t iplot;  // a Plot code
};
extern Pltst pltst;

// The entries of the colour map after the sixteen curve colours.
enum ColorRole : int {
  kColorFore = 17,     // texts, frames and the menu bar
  kColorBack = 18,     // the page
  kColorMenuKey = 19,  // the key letters of the menu lines
  kColorPlot = 20,     // the default colour of the views' plots
};

struct Colors {
  Arr<std::int16_t, 20> icolmap;  // 1..16 curves, then the roles of ColorRole
  std::int16_t ncolor;            // highest colour number of the display
  std::int16_t icurve;            // index of the next curve colour
};
extern Colors colors;

// Macro state.
struct Macst {
  bool lmacrec, lmacrun;  // recording, playback
  Text<40> macfile;       // macro file name
  bool lfkeys;            // a function-key table is loaded
};
extern Macst macst;

// Scratch files.
struct Scrdir {
  std::int16_t ltmp;          // length of the directory prefix; 0 = current directory
  Text<17> tmpdir;            // TMP cut to 16, plus a separator
  Arr<Text<16>, 3> tmpname;   // "$$$$$$$1.tmp" ... NUL-ended, blank padded
};
extern Scrdir scrdir;

// Signal arrays, laid out one after another: xa runs on into xb, xb into xs.
// xs has room for a whole 16384-point spectrum (16386 values) of its own, so
// the stimulus of the longest record never spills into the output records.
constexpr long kNbuf = 8194;
constexpr long kNbig = 16386;  // nfft 16384 + 2
struct Sigbuf {
  float store[2 * kNbuf + kNbig];        // xa | xb | xs
  std::int16_t idac2_store[16384];
  std::int16_t idac_store[16384];
  float xchirp_store[kNbig];

  Vec<float> xa{store, 2 * kNbuf + kNbig};  // may run on into xb and xs
  Vec<float> xb{store + kNbuf, kNbuf + kNbig};
  Vec<float> xs{store + 2 * kNbuf, kNbig};
  Vec<std::int16_t> idac2{idac2_store, 16384};
  Vec<std::int16_t> idac{idac_store, 16384};
  Vec<float> xchirp{xchirp_store, kNbig};
};
extern Sigbuf sigbuf;

// Single variables shared by several routines.
struct Globals {
  Text<20> fname;        // current data file name
  std::int16_t iffmt;    // last data file form: 0 binary, 1 ascii
  std::int16_t igrd;     // grid type 0..4
  std::int16_t isize;    // cursor step, screen units
  std::int16_t inoise;   // Freq_rsp noise: 1 chirp, 2 impulse
  std::int16_t nfftmax;  // largest FFT length offered (16384)
};
extern Globals globals;

// The answers that commands remember from one call to the next, offered as
// the defaults of their questions. Blank at program start; TYXID sets the
// first offers (answers_init).
struct Answers {
  Text<1> xans;  // Limits: " x-axis linear:  " (Y/y/N/n)
  Text<1> yans;  // Limits: " y-axis linear:  " (Y/y/N/n)
  float f1, f2;   // I_modulation: the two frequencies, Hz (0: not chosen yet)
  float a1, a2;   // I_modulation: the two amplitudes, V peak (0: not chosen yet)
};
extern Answers answers;

// The derived sampling values dt, fmax, df of nsgnl from iclk and nfft
// (grid_from_clock); returns the grid put there.
Grid tyxdt();
// Puts grid g into nsgnl's dt, fmax and df.
void install_grid(const Grid& g);

// The sampling settings and the records of the state blocks (nsgnl, sigbuf),
// taken by an entry routine and handed on as parameters.
Sampling sampling_now();
Records records_now();

// The data in the buffers are no longer valid: fscal = 0 (no data) and xa,
// and xb unless keep_b, cleared for nfft values. The FFT length change keeps
// xb in a/d mode A, where it holds no data of the record.
void drop_data(bool keep_b = false);

// Puts every block of this header back to its program-start (zero) state.
// The whole program's reset (these blocks and the other folders' own state)
// is reset_program_state, app/reset.h.
void reset_state_blocks();
