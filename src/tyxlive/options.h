// tyxlive's command line.
#pragma once
#include <optional>
#include <string>

#include "tyxlive/engine.h"
#include "tyxlive/generator.h"

struct LiveOptions {
  LiveConfig engine;
  GenConfig gen;
  std::optional<double> rate;   // --rate: the back end's own when not given (48000 for the loop and model)
  bool json = false;
  std::optional<double> seconds;
  bool pace = true;             // the loop and the model kept to the clock
  bool help = false;
};

constexpr const char* kLiveUsage =
    "usage: tyxlive [--fft N] [--avg off|exp:SECONDS|fifo:N] [--window hann|blackman-harris|flat-top]\n"
    "               [--ref a|b] [--gen off|pink|white|sine:HZ] [--level VOLTS] [--rate HZ]\n"
    "               [--rta 1/N|fft] [--log] [--delay off|auto|SAMPLES] [--pace real|free]\n"
    "               [--json] [--seconds S]\n"
    "A live two-channel analyser on the back end of TYRAX_ADC: the transfer function from the\n"
    "reference channel (B unless --ref a) to the other, its coherence, the delay between them,\n"
    "each channel's bands and sound level meter. --json writes one JSON object per frame.\n"
    "Controls on standard input, one a line: d (apply the found delay, or stop), r (reset the\n"
    "Leq), q (quit).\n";

// The words of the command line (argv[1..]) into opt; false with a line
// that names the option.
bool parse_live_options(int argc, const char* const* argv, LiveOptions& opt, std::string& why);
