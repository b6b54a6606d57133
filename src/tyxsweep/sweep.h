// The synchronized exponential sweep and what it measures.
//
// The sweep runs from f1 to f2 Hz in the asked duration T as
// x(t) = A sin(phi(t)), phi(t) = 2 pi (f1 L e^((t - P)/L) - c), with
// L = T/ln(f2/f1), c a whole number and P the lead-in below f1. Since c is
// whole, k phi(t) = phi(t + L ln k) on the circle: the k-th harmonic of the
// sweep is the sweep itself, advanced by L ln k. The deconvolution of a
// device's answer by the sweep therefore puts the linear impulse response at
// 0 and the k-th harmonic's at -L ln k, each with the harmonic's true phase.
// The sweep starts an octave below f1 (f0 = f1/2, P = L ln 2), or an eighth
// of the band's octaves when that is less (P = T/8), and fades in over that
// lead-in (half a Hann window in time), so that it is at its full level from
// f1 up: a fade scales the k-th harmonic by its k-th power, H1 by its first.
// It fades out over its last three cycles; the record runs on in silence for
// the tail.
#pragma once
#include <complex>
#include <string>
#include <vector>

struct SweepPlan {
  double f1 = 20, f2 = 20000;  // Hz
  double rate = 48000;         // samples per second
  double level = 1;            // volts peak (A)
  double l = 0;                // L = T/ln(f2/f1), seconds
  double t = 0;                // T, seconds from f1 to f2
  double f0 = 0;               // Hz, where the fade-in starts (below f1)
  double lead = 0;             // P = L ln(f1/f0), seconds of the fade-in from f0 to f1
  int nsweep = 0;              // samples of the sweep: ceil((P + T) rate)
  int ntail = 0;               // samples of silence asked for after it
  int nrec = 0;                // the record: the power of two >= nsweep + ntail
  int harmonics = 5;           // K: H2 .. HK are measured (1: none)
  int harmonics_cut_from = 0;  // the default K when it was cut to what the band holds, else 0
  double gate = 0;             // --gate: seconds of H1's response kept after its peak, 0 for no gate
  double pre = 0;              // --pre: seconds before the peak the gate rises over

  // The k-th harmonic's advance in samples, L ln k rate.
  double advance(int k) const;
};

// The plan for the asked duration seconds and tail (both in seconds), or an
// empty string with the reason in why (the option it concerns named): a
// sweep whose f1 L is less than half a cycle, a record above 2^20 samples (the
// longer of sweep and tail named),
// harmonics that do not fit (K f1 at or above f2, or a window for HK
// narrower than 32 samples). harmonics 1 (no harmonic) is taken here for
// the default K cut to what fits (sweep_fit_harmonics).
bool sweep_plan(double f1, double f2, double seconds, double tail, double rate, double level, int harmonics,
                SweepPlan& plan, std::string& why);

// The largest K from harmonics down to 1 that the band and the sweep's length
// hold (K f1 below f2, HK's window wide enough).
int sweep_fit_harmonics(double f1, double f2, double seconds, double tail, double rate, int harmonics);

// The stimulus: nrec samples in volts, the sweep then zeros.
std::vector<float> sweep_signal(const SweepPlan& plan);
// The sweep's own k-th harmonic as a memoryless device of unit gain would
// give it: A fade^k sin(k phi), nrec samples (k = 1: the stimulus).
std::vector<float> sweep_harmonic_signal(const SweepPlan& plan, int k);
// The harmonics 1 .. k together (element j - 1 is harmonic j), the same
// samples as sweep_harmonic_signal's, in one pass.
std::vector<std::vector<float>> sweep_harmonic_signals(const SweepPlan& plan, int k);

// The fade of the sweep at sample j (0..1).
double sweep_fade(const SweepPlan& plan, int j);

// One time window of the deconvolved record: the samples j (an index on the
// circle, negative for the times before 0) from lo to hi, around centre c,
// flat over the inner half of each side and tapered by half a Hann window
// over the outer half. Its response's phase is taken from time origin.
struct SweepWindow {
  int lo = 0, hi = 0;  // first and last sample, -nrec < lo <= hi < nrec
  double c = 0;        // the window's centre in samples (the latency, less L ln k rate for Hk)
  double origin = 0;   // the response's own time zero in samples (0, or -L ln k rate)
  // A gate instead: half a Hann window rising over the rise samples from lo,
  // flat, half a Hann falling over the last fall samples to hi (rise -1: none).
  int rise = -1, fall = 0;
  double at(int j) const;
};

// The windows of H1 (from halfway to H2's advance to keep samples after the
// centre) and of H2 .. HK (halfway to the advances on either side), in that
// order, all moved by latency samples; they do not overlap. Without
// latency and keep: none, and the tail.
std::vector<SweepWindow> sweep_windows(const SweepPlan& plan, int latency = 0, int keep = 0);

// The windowed samples w(j) r[j mod nrec], j = lo .. hi.
std::vector<double> window_samples(const std::vector<float>& r, const SweepWindow& w);
// The response they hold at f Hz: the sum of w(j) r[j] e^(-2 pi i f (j - c)/rate).
std::complex<double> window_response(const std::vector<double>& wr, const SweepWindow& w, double rate, double f);
// The same at every frequency of fs at once: the sums run across the
// frequencies, which the processor's vectors take several at a time (the
// same steps for each as window_response's, so the same values to the last
// few bits).
std::vector<std::complex<double>> window_responses(const std::vector<double>& wr, const SweepWindow& w, double rate,
                                                   const std::vector<double>& fs);
