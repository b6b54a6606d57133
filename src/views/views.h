// The analysis views of the PROCESS menu and the cursor readout. The
// frequency-domain views: phase and minimum phase, group delay, impedance
// and third-octave bands; the time-domain views: the time response and
// stimulus view with its envelope (TYXTI), the waterfall (TYXWF), the
// time-response editor (TYXED); and the cursor readout that any plot starts
// from the command reader (TYXCUR). The computations behind them are each
// callable without a screen.
//
// Spectra are packed as FAST leaves them (x[2k], x[2k+1] = Re, Im of bin k,
// k = 0 .. n/2, bin k at k·df hertz).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/grid.h"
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

// ---- the computations ----

// Replaces the packed spectrum x (n + 2 values) by its minimum-phase
// counterpart by the folded real cepstrum, using w (n + 2 values) as work;
// w holds the result as well. DC and Nyquist take their neighbours'
// magnitudes; magnitudes are floored at 1e-35 before the logarithm.
void minphase(float* x, float* w, int n);

// Z = r·B/((A − B) + 1e-30) for bins 1 .. n/2 into z (packed); z[0] takes
// Re Z of bin 1. zmin, zmax: the smallest and largest |Z| of those bins.
void ezbins(const float* a, const float* b, float r, int n, float* z, float& zmin, float& zmax);

// The decade window around zmin .. zmax: zlo the largest of 1, 0.1 .. 1e-9
// strictly below zmin, zhi the smallest of 10, 100 .. 1e10 strictly above
// zmax; a bound without a candidate keeps the value it comes in with.
void ezwindow(float zmin, float zmax, float& zlo, float& zhi);

// The x grid count of the linear frequency axis: one line per 100 Hz, per
// 1000 Hz once that would exceed 50.
int eznx(float flo, float fhi);
// The y grid count of the impedance view's phase graph: floor(feemax - feemin),
// or -1 (the axis's own ticks) for a span that no frame could show line by line.
int ez_phase_steps(float feemin, float feemax);

// Third-octave band edges F(1..42), Hz, single precision, F(1) = 0.
using Bands = std::array<float, 42>;  // index i - 1 holds F(i), G(i) or N(i)
Bands octedges();
// The first band wider than the bin spacing df from which on all are (klo)
// and the band holding fmax (khi).
void octrange(const Bands& f, float df, float fmax, int& klo, int& khi);
// RMS of the bin magnitudes per band klo .. khi of the packed spectrum x
// (n points, bin spacing df); a bin on an edge counts in the lower band.
// Bands outside klo .. khi stay 0. cnt(k): bins counted in band k.
void octlevels(const float* x, int n, float df, const Bands& f, int klo, int khi, Bands& g,
               std::array<int, 42>& cnt);

// ---- shared by the two-panel views (phase, group delay) ----

// The channel question of stereo data (asked until a or b, A offered each
// time; Escape takes it); the channel of the other a/d modes (the ratio
// modes keep it in A). 1 = A, 2 = B.
int askchan(std::string_view prompt);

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

// The time view's own settings, kept between uses of the view. Times in
// seconds, values in buffer units (volts times fscal); index 0 is channel A.
struct Tview {
  float tmin[2] = {}, tmax[2] = {};  // shown time range per channel, s
  float ymin[2] = {}, ymax[2] = {};  // shown value range per channel, buffer units
  bool lauto[2] = {true, true};      // the value range follows the data
  bool llog = true;                  // logarithmic value axis (kept between uses)
  bool lenv = false;                 // the envelope is shown
  bool ldb = false;                  // values shown in dB
  bool ltime = true;                 // Time_resp (true) or stimUlus (false)
  Command cmd = Command::none;       // the command that opened the view: Time_resp or stimUlus
  TermState state[2];                // saved terminal state of each channel's plot
};
extern Tview tview;
void reset_views_state();  // back to the program-start settings

// Times as the time-domain views' questions show them: seconds to and from
// milliseconds.
inline float to_ms(float s) { return 1000.0f * s; }
inline float from_ms(float ms) { return ms / 1000.0f; }

// Command routines (the command reader's table and TYXCHR call these).
Command TYXTI(Command cmd);  // Time_resp or stimUlus; Clear follows
void TYXTIWIN(int ch, float& ymin_shown, float& ymax_shown);
void TYXTIPL();
void TYXWF(float* x, bool ltime);
void TYXED(float* x, float* work, bool ltime);
void PL4FR();
void TYXCUR();

// ---- the computations behind the views ----

// The time signals the view shows, computed in place: the responses of xa
// (and xb in stereo) inverted for Time_resp (B mono: xb's into xa), the
// stimulus in xa for stimUlus.
void time_record(bool ltime);

// Replaces x(1..nfft) by its envelope, the magnitude of the analytic signal;
// w (8194 values, or nfft + 2 when larger) is the work buffer and ends
// holding the quadrature signal.
void envelope(float* x, int nfft, float* w);

// Sample index (1-based) of sample j of waterfall window iw, s = w div 4:
// the record is circular, so the first windows start in its tail.
int wf_index(int iw, int j, int s, int nfft);
// The spectrum of window iw in z (1026 values): its w samples less the
// offset a, Hamming-windowed, at the start of a 1024-point transform.
void wf_spectrum(const float* x, int iw, int w, int s, int nfft, float a, float* z);
// Number of windows for window size w, and whether it had to be cut to 100.
int wf_windows(int nfft, int w, bool& cut);

// One waterfall curve drawn along the horizon h (pixel columns, screen y):
// pts are the curve's screen points in bin order; the routine raises h
// where the curve lies above it and calls draw(ix, iy) for every pen
// position, so a curve below the horizon only retraces it.
struct WfPt {
  int ix, iy;
};
template <class Draw>
void wf_horizon(std::int16_t* h, int xscale, int ixa, int iya, const WfPt* pts, int n, Draw draw);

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

// Gate indices from two marker times (either order): i1 <= i2, within 1..nfft.
void ed_gate(float t1, float t2, float dt, int nfft, int& i1, int& i2);

// The readout text of the cursor for plot kind iplot at plot point (x, y),
// padded to 70 characters.
std::string cur_text(int iplot, float x, float y, int idb, float dbref, float fscal);
// The editor's readout at (t, v), padded to 60 characters.
std::string ed_text(float t, float v, float fscal);
// The cursor step at a start of the readout: 8 pixels more.
int cur_grow(int isize, int ixpix);
// The cursor step after key ('+' or '-'): two units ixpix more or less, never
// below one (the readout steps by pixels of width ixpix, the editor by 1).
int cur_step(int isize, char key, int ixpix);

// ---- templates ----

inline int wf_nint(double v) { return v >= 0 ? static_cast<int>(v + 0.5) : -static_cast<int>(-v + 0.5); }

template <class Draw>
void wf_horizon(std::int16_t* h, int xscale, int ixa, int iya, const WfPt* pts, int n, Draw draw) {
  auto raise = [&](int px, int iy) {
    if (iy > h[px]) h[px] = static_cast<std::int16_t>(iy);
    return int{h[px]};
  };
  int ixp = 0, iyp = 0;
  for (int k = 0; k < n; ++k) {
    int ix = pts[k].ix, iy = pts[k].iy, px = ix / xscale;
    if (k == 0) {
      raise(px, iy);
      draw(ixa, int{h[ixa / xscale]});
      draw(ix, int{h[px]});
    } else if (ix == ixp) {
      draw(ix, raise(px, iy));
    } else {
      int slope = wf_nint(static_cast<double>(iy - iyp) / (ix - ixp));
      for (int xx = ixp; xx <= ix; xx += xscale) {
        int yy = wf_nint(iyp + static_cast<double>(xx - ixp) * slope);
        draw(xx, raise(xx / xscale, yy));
      }
    }
    ixp = ix;
    iyp = iy;
  }
  if (n > 0) draw(ixp, iya);
}
