// What one take of the sweep gives: the deconvolved record, the linear
// impulse response, the responses of the fundamental and of the harmonics on
// a logarithmic grid of frequencies, and the figures of the summary.
#pragma once
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "tyxsweep/sweep.h"

// The excitation frequencies of the text forms: kGridPerOctave to the octave
// from f1, up to f2.
constexpr int kGridPerOctave = 48;
std::vector<double> sweep_grid(double f1, double f2);

struct SweepRow {
  double f = 0;                                // excitation frequency, Hz
  std::complex<double> h1;                     // the fundamental H1(f)
  std::vector<std::optional<std::complex<double>>> hk;  // H2(2f) .. HK(Kf); none where k f lies above f2
};

struct SweepResult {
  std::vector<float> r;          // the deconvolved record, nrec samples (sample 0 at index 0)
  std::vector<SweepWindow> win;  // H1, H2 .. HK
  // The linear impulse response as H1 is made from it: H1's window applied,
  // from its first sample (or from 0 when that comes later, zeros up to it)
  // to its last; time 0 at index ir_zero.
  std::vector<float> ir;
  int ir_zero = 0;
  std::vector<SweepRow> rows;    // on sweep_grid
  double peak_v = 0;             // the largest |sample| channel A recorded, volts
  int ir_peak = 0;               // sample of the linear response's largest |value| (negative: before 0)
  int latency = 0;               // samples: where the windows were placed (the first pass's peak)
  int kept = 0;                  // samples of the response H1's window keeps after the latency
  std::string fault;             // not empty: the record cannot hold the response (nothing else is set)
  double noise_rms = 0;          // the tail's noise, volts RMS
  double signal_energy = 0;      // the response's energy less the noise's, V^2 samples
  std::optional<double> snr_db;  // none without noise in the tail or without a response above it
  std::optional<double> thd_1k;  // THD at 1 kHz, percent (none when 2 kHz lies above f2 or 1 kHz below f1)
};

// The noise of a record, from the last half of its tail (where a device's
// answer has died away): volts RMS, the mean of the samples taken off.
double tail_noise(const std::vector<float>& y, const SweepPlan& plan);

// Processes a take: y the channel measured, ref the divisor (the stimulus
// itself, or channel B as recorded), nrec samples each. A first pass finds
// the response's latency (its largest sample, when it stands clear of the
// rest); the windows and the tail's noise are then placed around it. A
// latency that leaves less than half the tail after the answer to the sweep
// is a fault, with the --tail that holds it. Each harmonic is divided by
// what the same analysis reads from the sweep's own k-th harmonic
// (sweep_harmonic_signal): 1 in mid-band, and at the band's ends what the
// fades do to it; where the neighbours' responses reach into its window
// (the bottom of a short sweep), it is solved for together with them.
SweepResult sweep_analyse(const SweepPlan& plan, const std::vector<float>& y, const std::vector<float>& ref);

// THD at the excitation frequency of a row, percent: the root sum of the
// squares of the harmonics there (those at or below f2) over the fundamental;
// none when no harmonic is.
std::optional<double> row_thd(const SweepRow& row);
