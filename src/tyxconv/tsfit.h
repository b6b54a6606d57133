// The loudspeaker parameters an impedance measurement holds: the curve of a
// stereo file behind its series resistor fitted to
//   Z = Re + j w Le + Res / (1 + j Qms (f/fs - fs/f)),
// with Qes = Qms Re / Res and Qts = Qms Qes / (Qms + Qes), and the forms in
// which tyxconv prints them.
#pragma once
#include <optional>
#include <string>

#include "tyxconv/convert.h"

struct TsFit {
  double re = 0;    // ohms: the voice coil's resistance
  double le = 0;    // henry: its inductance
  double fs = 0;    // Hz: the resonance
  double qms = 0;   // the mechanical Q
  double res = 0;   // ohms: the motional resistance at fs
  double qes = 0;   // the electrical Q, Qms Re / Res
  double qts = 0;   // the total Q, Qms Qes / (Qms + Qes)
  int bins = 0;             // bins fitted
  double f_lo = 0, f_hi = 0;  // Hz: the first and last of them
  double rms_err = 0;       // rms of |Zfit - Z| / |Z| over those bins
  int iterations = 0;       // Levenberg-Marquardt steps taken
};

// The fit of the impedance of a stereo file behind r ohms (the caller checks
// the mode): a start read off the curve (Re the floor of its real part, fs
// the peak of the real part, Qms from the -3 dB points of the motional part,
// Le from the reactance at the top bin), then complex least squares by
// Levenberg-Marquardt, each octave weighing alike and each bin's error
// taken relative to |Z|. Nothing, with the reason in why, when the curve
// holds no resonance to fit or the fit ends outside its data.
std::optional<TsFit> conv_ts(const Conversion& c, double r, std::string& why);

// Printed forms: lines of "name value unit", and one JSON object (keys and
// units in the top README).
std::string conv_ts_text(const Conversion& c, double r, const TsFit& t);
std::string conv_ts_json(const Conversion& c, double r, const TsFit& t);
