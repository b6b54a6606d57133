// The synchronized exponential sweep and what it measures.
//
// The sweep runs from f1 to f2 Hz as x(t) = A sin(2 pi f1 L (e^(t/L) - 1)),
// 0 <= t < T, with L = round(f1 T'/ln(f2/f1))/f1 for the asked duration T'
// and T = L ln(f2/f1). With f1 L a whole number, x(t + L ln k) = A sin(k phi(t)):
// the k-th harmonic of the sweep is the sweep itself, advanced by L ln k. The
// deconvolution of a device's answer by the sweep therefore puts the linear
// impulse response at 0 and the k-th harmonic's at -L ln k, each with the
// harmonic's true phase. The sweep fades in over its first three cycles and
// out over its last three (half a Hann window each); the record runs on in
// silence for the tail.
#pragma once
#include <complex>
#include <string>
#include <vector>

struct SweepPlan {
  double f1 = 20, f2 = 20000;  // Hz
  double rate = 48000;         // samples per second
  double level = 1;            // volts peak (A)
  double l = 0;                // L, seconds
  double t = 0;                // T = L ln(f2/f1), seconds
  int nsweep = 0;              // samples of the sweep: ceil(T rate)
  int ntail = 0;               // samples of silence asked for after it
  int nrec = 0;                // the record: the power of two >= nsweep + ntail
  int harmonics = 5;           // K: H2 .. HK are measured

  // The k-th harmonic's advance in samples, L ln k rate.
  double advance(int k) const;
};

// The plan for the asked duration seconds and tail (both in seconds), or an
// empty string with the reason in why (the option it concerns named): L of 0
// (a sweep too short for f1), a record above 2^20 samples, harmonics that do
// not fit (K f1 at or above f2, or a window for HK narrower than 32 samples).
bool sweep_plan(double f1, double f2, double seconds, double tail, double rate, double level, int harmonics,
                SweepPlan& plan, std::string& why);

// The stimulus: nrec samples in volts, the sweep then zeros.
std::vector<float> sweep_signal(const SweepPlan& plan);

// The fade of the sweep at sample j (0..1).
double sweep_fade(const SweepPlan& plan, int j);

// One time window of the deconvolved record: the samples j (an index on the
// circle, negative for the times before 0) from lo to hi, around centre c,
// flat over the inner half of each side and tapered by half a Hann window
// over the outer half.
struct SweepWindow {
  int lo = 0, hi = 0;  // first and last sample, -nrec < lo <= hi < nrec
  double c = 0;        // the response's time in samples (0, or -L ln k rate)
  double at(int j) const;
};

// The windows of H1 (from halfway to H2's advance to the end of the tail) and
// of H2 .. HK (halfway to the advances on either side), in that order; they
// do not overlap.
std::vector<SweepWindow> sweep_windows(const SweepPlan& plan);

// The windowed samples w(j) r[j mod nrec], j = lo .. hi.
std::vector<double> window_samples(const std::vector<float>& r, const SweepWindow& w);
// The response they hold at f Hz: the sum of w(j) r[j] e^(-2 pi i f (j - c)/rate).
std::complex<double> window_response(const std::vector<double>& wr, const SweepWindow& w, double rate, double f);
