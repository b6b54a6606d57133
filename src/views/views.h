// The entry routines of the analysis views of the PROCESS menu and the
// cursor readout. The frequency-domain views: phase and minimum phase, group
// delay, impedance and third-octave bands; the time-domain views: the time
// response and stimulus view with its envelope (TYXTI), the waterfall
// (TYXWF), the time-response editor (TYXED); and the cursor readout that any
// plot starts from the command reader (TYXCUR). The computations behind them
// are in views/compute.h, callable without a screen; the time view's
// settings in views/tview.h.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/grid.h"
#include "common/modes.h"
#include "common/text.h"
#include "gterm/gterm.h"
#include "state/command.h"
#include "ui/ask.h"

void TYXPH();   // phasE: magnitude and phase/pi of one channel, the PHASE menu
void TYXGD();   // Group_dly: magnitude and group delay of one channel, the GROUP DELAY menu
Command TYXEZ();  // Impedance: Z from a stereo measurement behind a series resistor; the command that follows
void TYXOCT();  // 3rd_Octave: band levels of the channels drawn over the plot on screen

// One staircase of band levels g(1..42) over band edges f(1..42), drawn into
// the plot on screen (its data window), for a record whose highest frequency
// is fmax.
void PLTOCT(const float* g, const float* f, float fmax);

// ---- shared by the two-panel views (phase, group delay) ----

// The channel question of stereo data (asked until a or b, A offered each
// time; Escape takes it); the channel of the other a/d modes (the ratio
// modes keep it in A). 1 = A, 2 = B.
int askchan(std::string_view prompt, AdMode mode);

// The limit pair of a view's panel: each question on a cleared prompt line;
// either order; a pair of equal limits would give a window of no height,
// which the terminal cannot map: it is refused with kLimitsEqual and both
// stay as they were (saved: the setup file keeps the pair, so one it would
// write alike is refused as well). Escape at the first leaves both, at the
// second keeps the first answer.
LimitQuestion panel_limits(std::string_view plo, std::string_view phi, float& lo, float& hi, bool saved);
// Asks the saved pair of a two-panel view. False when the first question
// was cancelled.
bool limpair(std::string_view plo, std::string_view phi, float& lo, float& hi);
inline constexpr const char* kLimitsEqual = " ERROR: min. and max. are equal. Limits not changed.";

// ==== the time-domain views and the cursor readout ====

// Command routines (the command reader's table and TYXCHR call these).
Command TYXTI(Command cmd);  // Time_resp or stimUlus; Clear follows
void TYXTIWIN(int ch, float& ymin_shown, float& ymax_shown);
void TYXTIPL();
void TYXWF(float* x, bool ltime);
void TYXED(float* x, float* work, bool ltime);
void PL4FR();
void TYXCUR();

// The spectrum frame of the editor and the waterfall: the frequency-response
// plot's limits and axis types, kept to the bins of a grid and numbered in
// kHz; the curve is drawn in Hz and volts on the same span.
struct Spfr {
  float fa = 0, fb = 0;      // frequency range, Hz
  float fak = 0, fbk = 0;    // the same in kHz (the frame is numbered in kHz)
  float fylo = 0, fyhi = 0;  // value range of the frame (dB or volts)
  int kframe = 0, kcurve = 0;  // LOGTRN codes of the frame and the curve
  Text<15> ylabel;

  void frame_window() const;  // the terminal's window and transform for the frame
  void curve_window() const;  // and for the curve
};
// The frame for the bins df .. fmax of grid g.
Spfr spectrum_frame(const Grid& g);
extern Spfr spfr;  // the editor's, prepared by PL4FR on the record's grid
// The y label of a spectrum frame: dB re dbref, or the unit of the buffer.
std::string spectrum_ylabel();

