// What tyxconv makes of a measurement data file: the transfer function of
// each stored channel and the file forms other programs read (frequency
// response and impedance text, impulse-response WAV, CSV, a PNG picture).
// Everything here works on bytes in memory; the program writes the result
// through the safe save, so a failure never leaves part of a file behind.
#pragma once
#include <complex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/datafile.h"
#include "chart/chart.h"

struct ConvChannel {
  char name = 'A';        // 'A' or 'B': the input it was measured on
  std::vector<float> h;   // packed H, nfft + 2 values (layout of FAST), DC and b[n+1] zero
};

struct Conversion {
  DataFile df;
  std::string source;               // the file name as given, for the comments
  std::vector<ConvChannel> ch;      // the stored channels in file order
  double fbin = 0;                  // bin spacing in Hz: 1 / (nfft * iclk us)
  int rate = 0;                     // samples per second, round(1e6 / iclk)
};

// The label as one printable line: the file's 75 characters without the
// trailing blanks, any byte that is not plain printable text shown as '?'.
std::string conv_label(const std::string& t);
// 20 log10 |re + i im|.
double conv_db(double re, double im);

// The a/d mode as the comment lines name it.
const char* conv_mode_name(int mode);

// The stored spectra as transfer functions: divided by volt in the modes
// that measure against the stimulus (1-3), as stored in the ratio modes and
// when volt is 0 (no division was made).
Conversion conv_from(const DataFile& df, const std::string& source);

// A bin is left out of the text forms when it carries no stimulus energy:
// the measurement divides by the stimulus spectrum plus 1e-30, so such a
// bin holds either nothing or a value no device gives.
bool conv_bin_empty(double re, double im);

// Channel picked by --channel ('a'/'b', or 0 for the default); nullptr with
// the reason in why when the file holds no such channel.
const ConvChannel* conv_channel(const Conversion& c, char want, std::string& why);

// Smoothing of every channel to 1/n_oct octave (1 <= n_oct <= 48): bin k
// gets the power average of |H| over the bins of k 2^(-1/2N) ... k 2^(1/2N)
// that carry an answer (1 ... nfft/2 - 1), on its own phase. Empty bins stay
// empty. Made for the text forms and the picture.
void conv_smooth(Conversion& c, int n_oct);

std::string conv_frd(const Conversion& c, const ConvChannel& ch);
// Impedance of the device behind the series resistor r: Z = r B / (A - B),
// for the bins 1 ... nfft/2 - 1 where A, B and Z carry a value. Needs a
// stereo file (the caller checks the mode).
struct ConvZ {
  int k;                    // bin
  double f;                 // Hz
  std::complex<double> z;   // ohms
};
std::vector<ConvZ> conv_impedance(const Conversion& c, double r);
std::string conv_zma(const Conversion& c, double r);
// The impulse responses (inverse transform of H), one channel per entry of
// chans, 32-bit float samples at c.rate; the bins without stimulus energy
// taken as zero.
std::string conv_wav(const Conversion& c, const std::vector<const ConvChannel*>& chans);
std::string conv_csv(const Conversion& c, const std::vector<const ConvChannel*>& chans);
// Magnitude (dB) above phase against log frequency, a curve a channel.
chart::Chart conv_chart(const Conversion& c, const std::vector<const ConvChannel*>& chans);
// Several measurements on one picture: one curve per entry on common axes
// (the frequency range and the dB window of them all, or ohms when every
// one is a ZMA), each in its own colour, the labels in the legend.
struct ConvText;
struct ConvCurve {
  const Conversion* c;    // a data file's channel ...
  const ConvChannel* ch;
  std::string label;
  const ConvText* t = nullptr;  // ... or, with c and ch null, a text response
};
constexpr int kOverlayMax = 8;
chart::Chart conv_chart_overlay(const std::vector<ConvCurve>& curves);

// A response read from a text file as other programs write it: FRD lines of
// `Hz dB degrees`, ZMA lines of `Hz ohms degrees` (the degrees may be left
// out in every line), the fields separated by blanks, tabs or a comma, lines
// whose first character (after blanks) is *, # or " taken as comments. The
// frequencies rise strictly, every number finite and in range.
struct ConvText {
  bool zma = false;            // ohms, not dB
  bool phase = true;           // a third column
  std::string source;          // the file name as given
  std::vector<double> f;       // Hz, rising
  std::vector<double> mag;     // dB (FRD) or ohms (ZMA)
  std::vector<double> deg;     // degrees as written (empty without a phase)
  int smoothed = 0;            // N of the 1/N-octave smoothing made, 0 for none
  // The magnitude as dB: FRD's own, ZMA's re 1 ohm.
  double db(std::size_t i) const;
};
constexpr std::size_t kTextMaxPoints = 1000000;
// Parses bytes as an FRD (or, zma, a ZMA) file into t; false with the reason
// in why ("line 7: "1e" is not a number", "no points"), and evident false
// when no line of it read as a response or a comment (so that the caller can say the
// file is neither a data file nor a text response).
bool conv_read_text(std::string_view bytes, bool zma, const std::string& source, ConvText& t, std::string& why,
                    bool& evident);
// 1/n_oct-octave smoothing of the magnitude: point i gets the power average
// of the points within f_i 2^(-1/2N) ... f_i 2^(1/2N), each point counting
// once, on its own phase.
void conv_smooth_text(ConvText& t, int n_oct);
// The text forms of a text response: FRD (of an FRD only), CSV.
std::string conv_frd_text(const ConvText& t);
std::string conv_csv_text(const ConvText& t);
// The picture of one text response: its magnitude (ZMA: in ohms) above its
// phase, the file name as the title.
chart::Chart conv_chart_text(const ConvText& t);

// One input of the command line: a data file (told by its second byte, 0 or
// 1 in either form of it, never in a text file) or else a text response
// (ZMA when the name ends in .zma, any case; FRD otherwise).
struct ConvInput {
  bool data = true;
  Conversion c;  // data
  ConvText t;    // !data
};
constexpr std::size_t kTextMaxBytes = 32u << 20;
// The input from its bytes; false with the one-line message (naming the file).
bool conv_read_input(const std::string& name, std::string_view bytes, ConvInput& in, std::string& msg);
