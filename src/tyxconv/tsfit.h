// The loudspeaker parameters an impedance measurement holds: the curve of a
// stereo file behind its series resistor fitted to
//   Z = Re + Zcoil + Res / (1 + j Qms (f/fs - fs/f)),
// with Qes = Qms Re / Res and Qts = Qms Qes / (Qms + Qes), the voice coil
// Zcoil one of three forms (a plain inductance j w Le, a lossy one K (j w)^n,
// or Le in series with L2 parallel R2), the one the curve asks for taken;
// the mechanical parameters from a second measurement with a known mass
// added or in a closed box; and the forms in which tyxconv prints them.
#pragma once
#include <optional>
#include <string>

#include "tyxconv/convert.h"

// The voice coil's forms, simplest first.
enum class TsCoil { le, semi, l2r2 };
constexpr int kTsCoils = 3;

struct TsOptions {
  double f_lo = 0, f_hi = 0;  // Hz: the bins fitted; f_hi 0: up to the last bin
  double re = 0;              // ohms: Re measured and held in the fit; 0: fitted
};

struct TsFit {
  TsCoil coil = TsCoil::le;  // the form chosen
  double re = 0;    // ohms: the voice coil's resistance
  bool re_given = false;  // Re held at TsOptions::re
  double le = 0;    // henry: its inductance (le and l2r2)
  double ke = 0;    // ohms s^n: the lossy coil's K (semi)
  double ne = 0;    // its exponent n, 0 < n <= 1 (semi)
  double l2 = 0;    // henry: L2 (l2r2)
  double r2 = 0;    // ohms: R2 (l2r2)
  double fs = 0;    // Hz: the resonance
  double qms = 0;   // the mechanical Q
  double res = 0;   // ohms: the motional resistance at fs
  double qes = 0;   // the electrical Q, Qms Re / Res
  double qts = 0;   // the total Q, Qms Qes / (Qms + Qes)
  int bins = 0;             // bins fitted
  double f_lo = 0, f_hi = 0;  // Hz: the first and last of them
  double rms_err = 0;       // rms of |Zfit - Z| / |Z| over those bins
  double rms_of[kTsCoils] = {};  // the same for the best fit of each coil form
  int iterations = 0;       // Levenberg-Marquardt steps taken by the chosen form
};

// The rms error above which tyxconv warns that the model does not follow the curve.
constexpr double kTsWarnRms = 0.03;

// The fit of the impedance of a stereo file behind r ohms (the caller checks
// the mode), over the bins of o's band: a start read off the curve (Re the
// floor of its real part, fs the peak of the real part, Qms from the -3 dB
// points of the motional part, the inductance from the reactance at the top
// bin), then complex least squares by Levenberg-Marquardt for each coil
// form, each bin weighted by the inverse of the noise its Z carries (see
// tsfit.cpp), and the form whose residual its extra parameters earn.
// Nothing, with the reason in why, when the band holds too few bins, the
// curve holds no resonance to fit or the fit ends outside its data.
std::optional<TsFit> conv_ts(const Conversion& c, double r, std::string& why, const TsOptions& o = {});

// The second measurement of the mechanical parameters.
enum class TsSecond { none, added_mass, box };

// Air at 20 degrees C: density (kg/m^3) and speed of sound (m/s).
constexpr double kTsRho = 1.18, kTsC = 345.0;

struct TsMech {
  TsSecond method = TsSecond::none;
  double amount = 0;    // grams added, or the box's litres
  double sd = 0;        // m^2: the cone's effective area
  TsFit second;         // the fit of the second measurement
  double mms = 0;       // kg: the moving mass
  double cms = 0;       // m/N: the suspension's compliance
  double rms = 0;       // kg/s: its mechanical resistance
  double bl = 0;        // T m: the force factor
  double vas = 0;       // m^3: the air volume of the compliance
};

// The mechanical parameters from the free-air fit and the second one: added
// mass M (kg): Mms = M / ((fs/fs')^2 - 1), Cms = 1 / ((2 pi fs)^2 Mms),
// Vas = rho c^2 Sd^2 Cms; a closed box Vb: Vas = Vb ((fc Qec)/(fs Qes) - 1),
// Cms = Vas / (rho c^2 Sd^2), Mms from Cms; then Bl = sqrt(2 pi fs Mms Re / Qes)
// and Rms = 2 pi fs Mms / Qms for both. False with the reason in why when the
// second resonance does not move the way the method needs.
bool conv_ts_mech(const TsFit& free, TsMech& m, std::string& why);

// Printed forms: lines of "name value unit", and one JSON object (keys and
// units in the top README); m nullptr without a second measurement.
std::string conv_ts_text(const Conversion& c, double r, const TsFit& t, const TsMech* m = nullptr);
std::string conv_ts_json(const Conversion& c, double r, const TsFit& t, const TsMech* m = nullptr);
// The warning lines for standard error: one for each fit whose rms error
// is above kTsWarnRms; empty when both follow their curves.
std::string conv_ts_warnings(const TsFit& t, const TsMech* m = nullptr);

// The measured impedance in ohms with its phase, and the fit's model drawn
// over it (dashed), on the measurement's frequency span.
chart::Chart conv_chart_ts(const Conversion& c, double r, const TsFit& fit);
