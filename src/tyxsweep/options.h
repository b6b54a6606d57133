// The command line of tyxsweep: what was asked (parse), then checked against
// the back end and made into a plan (settle). Every refusal is one line that
// names the option.
#pragma once
#include <optional>
#include <string>

#include "chart/chart.h"
#include "common/cli.h"
#include "tyxsweep/sweep.h"

struct SweepOptions {
  std::optional<double> from, to, seconds, level, rate, tail;  // as given
  std::optional<double> gate, pre;                             // ms, as given
  std::optional<int> harmonics;                                // K as given (default 5, cut to what fits)
  bool ref_b = false;                                          // --ref b
  char channel = 'a';                                          // --channel
  std::string out;                                             // OUT
  bool help = false;                                           // --help
  bool version = false;                                        // --version
  chart::Form plot = chart::Form::png;                         // --plot: OUT.png, OUT.svg or OUT.pdf
  chart::Look look;                                            // --theme, --size, --title, --range
  bool percent = false;                                        // --percent: the picture's harmonics in %
};

// The options: the parser, --help, the manual page and the tests read them.
extern const cli::Program kSweepCli;

// The words of the command line (argv[1..]) into opt; false with the reason.
// Numbers are decimal only (digits, a point, an exponent): no hexadecimal,
// no infinity.
bool parse_sweep_options(int argc, const char* const* argv, SweepOptions& opt, std::string& why);

// The options with the defaults filled in (the back end's rate when it has
// one, else 48000 Hz; 20 Hz to 20 kHz, the top held at 0.45 of the rate; 2 s;
// 1 V, or the full scale when that is less; a 0.5 s tail; K = 5, or as many
// as the band holds, down to none) and checked against the back end's rate and full
// scale, as a plan; false with the reason. resamples: the back end takes
// another rate than its own (converting both ways), so --rate may differ
// from native_rate; without it a back end with a rate of its own takes only that.
bool settle_sweep_options(const SweepOptions& opt, double native_rate, double full_scale, SweepPlan& plan,
                          std::string& why, bool resamples = false);
