// The computations behind the analysis views, each callable without a
// screen: they take the sampling values and records as parameters.
//
// Spectra are packed as FAST leaves them (x[2k], x[2k+1] = Re, Im of bin k,
// k = 0 .. n/2, bin k at k·df hertz).
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "state/sampling.h"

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

// The time signals the view shows, computed in place in the records r of
// settings s: the responses of xa (and xb in stereo) inverted for Time_resp
// (B mono: xb's into xa), the output record in volts (times fscal) in xa
// for stimUlus.
void time_record(const Sampling& s, Records& r, bool ltime);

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
