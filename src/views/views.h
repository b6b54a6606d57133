// The frequency-domain views of the PROCESS menu: phase and minimum phase,
// group delay, impedance and third-octave bands; and the computations behind
// them, each callable without a screen.
//
// Spectra are packed as FAST leaves them (x[2k], x[2k+1] = Re, Im of bin k,
// k = 0 .. n/2, bin k at k·df hertz).
#pragma once
#include <array>
#include <string_view>

void TYXPH();   // phasE: magnitude and phase/pi of one channel, the PHASE menu
void TYXGD();   // Group_dly: magnitude and group delay of one channel, the GROUP DELAY menu
void TYXEZ();   // Impedance: Z from a stereo measurement behind a series resistor
void TYXOCT();  // 3rd_Octave: band levels of the channels drawn over the plot on screen

// One staircase of band levels g(1..42) over band edges f(1..42), drawn into
// the plot on screen (its data window), for a record of sample period dt.
void PLTOCT(const float* g, const float* f, float dt);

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

// The channel question of stereo data (repeated until a or b); the channel
// of the other a/d modes (the ratio modes keep it in A). 1 = A, 2 = B.
int askchan(std::string_view prompt);

// Asks for a pair of axis limits (Escape at the first leaves both, at the
// second keeps the first answer). A pair of equal limits would give a window
// of no height, which the terminal cannot map: it is refused, both stay as
// they were, with a message. The pair is one the setup file keeps, so a pair
// it would write alike is refused as well. Returns false when the first
// question was cancelled.
bool limpair(std::string_view plo, std::string_view phi, float& lo, float& hi);
// The same check on limits already typed, restoring lo0, hi0 when refused;
// saved: the setup file keeps the pair.
bool limapart(float& lo, float& hi, float lo0, float hi0, bool saved);
inline constexpr const char* kLimitsEqual = " ERROR: min. and max. are equal. Limits not changed.";

// The upper panel of the phase and group-delay views: the magnitude of x in
// dB or volts on the axis code lmag, grid labelled ydb or ylin.
void magpanel(const float* x, int lmag, std::string_view ydb, std::string_view ylin);
