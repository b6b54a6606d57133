// The files of a sweep's measurement as bytes, and its summary as text.
// The program writes each through the safe save, and only once all of them
// are made, so that a failure or a break leaves none of them half done.
#pragma once
#include <string>

#include "tyxsweep/analysis.h"

// What the comment lines of the text forms say of the measurement.
struct SweepInfo {
  std::string out;      // OUT as given
  std::string backend;  // TYRAX_ADC's choice
  char channel = 'A';   // the channel measured
  bool ref_b = false;   // divided by channel B instead of the stimulus
  double full_scale = 10;     // the input's, volts (the back end's)
  double raw_peak = 0;        // the measured channel's largest sample before calibration, volts
  bool pascals = false;       // the channel is calibrated with a sensitivity: it reads pascals
};

// OUT.ir.wav: the linear impulse response as H1 is made from it (r.ir), one
// channel of 32-bit floats at the rate, its time 0 (r.ir_zero) the sample of
// its one cue point. Its chunks are written by one helper, so that another
// can join them.
std::string sweep_wav(const SweepPlan& p, const SweepResult& r);
// The lowest frequency a gate resolves, Hz: one period in the gate, 1/gate.
inline double sweep_gate_lowest(const SweepPlan& p) { return 1.0 / p.gate; }
// OUT.frd: the fundamental, "Hz dB degrees" per grid frequency (with a gate,
// from the lowest frequency it resolves).
std::string sweep_frd(const SweepPlan& p, const SweepResult& r, const SweepInfo& info);
// OUT.hk.frd: harmonic k (2..K) in dB relative to the fundamental at the same
// excitation frequency, and its own phase (Hk at k f), for f up to f2/k.
std::string sweep_harmonic_frd(const SweepPlan& p, const SweepResult& r, const SweepInfo& info, int k);
// OUT.csv: per grid frequency H1 dB and degrees, H2 .. HK dB relative (nan
// above f2/k), THD percent (nan where no harmonic is). No form holds a
// non-finite number anywhere else: a value that is not finite is written as
// the floor of -400 dB at 0 degrees.
std::string sweep_csv(const SweepPlan& p, const SweepResult& r);
// The summary lines of standard output.
std::string sweep_summary(const SweepPlan& p, const SweepResult& r, const SweepInfo& info);

// The file name of the set (by its ending: .frd, .csv, .wav, .png, .svg, .pdf) with
// its bytes marked by the run's id at their start and at their end, so that
// a reader can tell a set whose members come from different runs, and a
// member torn by a kill during a rewrite in place (its two marks differ or
// one is missing): FRD "* run: ID" first and "* end of run: ID" last; CSV
// "# run: ID" after the header row and "# end of run: ID" last; WAV an INFO
// comment "run: ID" first and "end of run: ID" last (LIST chunks); PNG a tEXt "run" after the
// header and a tEXt "end of run" before the end; SVG a comment "run: ID" after the XML
// declaration and "end of run: ID" after the root; PDF a comment line "%run: ID" after the
// header (the cross-reference offsets moved by it) and "%end of run: ID" after %%EOF.
std::string sweep_mark_run(const std::string& name, std::string bytes, const std::string& run);

// Phase in degrees in (-180, 180], as the FRD forms print it.
double sweep_deg(std::complex<double> h);
