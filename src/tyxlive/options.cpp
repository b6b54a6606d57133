// tyxlive's command line (see options.h).
#include "tyxlive/options.h"

#include <cmath>
#include <vector>

#include "common/number.h"

// Holds the command line as a table and turns argv into a LiveOptions. cli::parse is given the
// table and fills a list of arguments; parse_live_options walks that list, converting and
// range-checking each value into a local copy. Checks that involve two options wait until the walk
// is over, and only then does the caller get the copy. Engine and generator options are kept as
// text too, in engine_args, which the page's server edits and puts through this same parser again.
// A new option therefore needs a row in the table and a branch in the parser.
const cli::Program kLiveCli{
    "tyxlive",
    {"[--fft N] [--avg off|exp:SECONDS|fifo:N] [--window hann|blackman-harris|flat-top] [--ref a|b]\n"
     "               [--gen off|pink|white|sine:HZ] [--level VOLTS] [--rate HZ] [--rta 1/N|fft] [--log]\n"
     "               [--delay off|auto|SAMPLES] [--pace real|free] [--json] [--seconds S]\n"
     "               [--serve [--port P] [--bind ADDR]]"},
    "A live two-channel analyser on the back end of TYRAX_ADC: the transfer function H1 from the\n"
    "reference channel (B unless --ref a) to the other, its coherence, the impulse response and the\n"
    "delay between them, each channel's bands and sound level meter (A, C, Z; F, S; Leq; peak), a\n"
    "frame at least 24 times a second. --json writes one JSON object per frame, a line each; without\n"
    "it a summary line. Controls on standard input, a line each: d (apply the found delay, or stop),\n"
    "r (reset the Leq), q (quit). --serve serves a live page of the frames on 127.0.0.1 (or --bind's\n"
    "address, then only with the access token in the URL it prints).",
    "",
    {
        {"--fft", "N", "16384", "the FFT size, a power of two from 1024 to 131072"},
        {"--avg", "off|exp:SECONDS|fifo:N", "exp:1", "averaging of the spectra: none, exponential, the last N frames"},
        {"--window", "hann|blackman-harris|flat-top", "hann", "the window of every frame"},
        {"--ref", "a|b", "b", "the reference channel"},
        {"--gen", "off|pink|white|sine:HZ", "pink", "the stimulus played (the noises periodic in the FFT size)"},
        {"--level", "VOLTS", "0.1", "the generator's RMS"},
        {"--rate", "HZ", "48000", "the stream's rate (JACK: the server's, no other)"},
        {"--rta", "1/N|fft", "1/3", "the analyser's bands: 1/1 .. 1/48 octave, or the FFT's bins"},
        {"--log", nullptr, "", "the transfer function on 48 points per octave, longer windows for the low bands"},
        {"--delay", "off|auto|SAMPLES", "off", "the delay taken off the phase"},
        {"--pace", "real|free", "real", "the loop and the model kept to the clock, or as fast as they go"},
        {"--json", nullptr, "", "the frames as JSON lines on standard output"},
        {"--seconds", "S", "", "stop after S seconds of the stream"},
        {"--serve", nullptr, "", "serve the live page and its frames over HTTP"},
        {"--port", "P", "8420", "the page's port (0: a free one)"},
        {"--bind", "ADDR", "127.0.0.1", "the address served; any other asks for a random access token"},
    },
    "TYRAX_ADC, TYRAX_DUT, TYRAX_JACK_*, TYRAX_CAL_A, TYRAX_CAL_B  the back end and its calibration",
    "0  done (Ctrl-C, q, --seconds, the reader gone)\n"
    "1  the back end failed\n"
    "2  a bad option or variable",
    "TYRAX_ADC=model TYRAX_DUT='lp=2000,0.707' tyxlive --json --seconds 2   # the low pass's frames",
};

namespace {

bool number(const std::string& s, double& v) { return whole_number(s, v); }

}  // namespace

bool parse_live_options(int argc, const char* const* argv, LiveOptions& opt, std::string& why) {
  LiveOptions o;
  std::vector<cli::Arg> args;
  o.how = cli::parse(kLiveCli, argc, argv, args, why);
  // Help and version are not failures: they return true with how set, and the caller finishes on
  // that instead of running. Only a parse error returns false here.
  if (o.how != cli::Parsed::run) {
    opt = o;
    return o.how != cli::Parsed::error;
  }
  for (const cli::Arg& arg : args) {
    if (!arg.opt) {
      why = "unexpected argument " + arg.value();
      opt.how = cli::Parsed::error;
      return false;
    }
    const std::string a = arg.name();
    if (a == "--json") {
      o.json = true;
      continue;
    }
    if (a == "--log") {
      o.engine.log = true;
      // Kept as the bare word, without "=": LiveServer::control() looks for both forms when it
      // replaces or drops an option.
      o.engine_args.push_back(a);
      continue;
    }
    if (a == "--serve") {
      o.serve = true;
      continue;
    }
    const std::string v = arg.value();
    double x = 0;
    // The five left out belong to the stream, the run or the server, which stay as they are while
    // the page changes the engine. The rest are stored as --name=value, the form control() matches
    // by its prefix.
    if (a != "--port" && a != "--bind" && a != "--seconds" && a != "--pace" && a != "--rate")
      o.engine_args.push_back(a + "=" + v);
    if (a == "--fft") {
      // The whole-number and range tests come before the casts to long, so the bit test sees an
      // exact value. A power of two shares no bit with its predecessor: 16384 & 16383 is 0, while
      // 1536 & 1535 is 1024 and is refused.
      if (!number(v, x) || x != std::floor(x) || x < 1024 || x > 131072 || (static_cast<long>(x) & (static_cast<long>(x) - 1))) {
        why = "--fft: wants a power of two from 1024 to 131072, not " + v;
        return false;
      }
      o.engine.fft = static_cast<int>(x);
    } else if (a == "--avg") {
      // rfind at position 0 tests for a prefix and the rest goes to number(): exp:2.5 sets avg_s
      // to 2.5, fifo:8 sets avg_n to 8. A fifo accepted here may still be refused after the loop,
      // when the FFT size is settled.
      if (v == "off") {
        o.engine.avg = LiveAvg::kOff;
      } else if (v.rfind("exp:", 0) == 0 && number(v.substr(4), x) && x > 0 && x <= 3600) {
        o.engine.avg = LiveAvg::kExp;
        o.engine.avg_s = x;
      } else if (v.rfind("fifo:", 0) == 0 && number(v.substr(5), x) && x == std::floor(x) && x >= 1 && x <= 1024) {
        o.engine.avg = LiveAvg::kFifo;
        o.engine.avg_n = static_cast<int>(x);
      } else {
        why = "--avg: wants off, exp:SECONDS (above 0, at most 3600) or fifo:N (1 to 1024), not " + v;
        return false;
      }
    } else if (a == "--window") {
      if (v == "hann") o.engine.window = LiveWindow::kHann;
      else if (v == "blackman-harris") o.engine.window = LiveWindow::kBlackmanHarris;
      else if (v == "flat-top") o.engine.window = LiveWindow::kFlatTop;
      else {
        why = "--window: wants hann, blackman-harris or flat-top, not " + v;
        return false;
      }
    } else if (a == "--ref") {
      if (v != "a" && v != "b" && v != "A" && v != "B") {
        why = "--ref: wants a or b, not " + v;
        return false;
      }
      // Setting bit 0x20 lowers an ASCII capital and leaves a small letter alone, so the engine
      // gets 'a' or 'b' whichever way it was typed.
      o.engine.ref = static_cast<char>(v[0] | 0x20);
    } else if (a == "--gen") {
      // The upper limit of a sine is half the rate, which can depend on the back end, so run()
      // tests it once the rate is settled.
      if (v == "off") o.gen.kind = GenConfig::kOff;
      else if (v == "pink") o.gen.kind = GenConfig::kPink;
      else if (v == "white") o.gen.kind = GenConfig::kWhite;
      else if (v.rfind("sine:", 0) == 0 && number(v.substr(5), x) && x > 0) {
        o.gen.kind = GenConfig::kSine;
        o.gen.hz = x;
      } else {
        why = "--gen: wants off, pink, white or sine:HZ (above 0 Hz), not " + v;
        return false;
      }
    } else if (a == "--level") {
      if (!number(v, x) || x < 0 || x > 1e6) {
        why = "--level: wants volts RMS from 0 to 1e6, not " + v;
        return false;
      }
      o.gen.level = x;
    } else if (a == "--rate") {
      if (!number(v, x) || x < 8000 || x > 768000) {
        why = "--rate: wants a rate from 8000 to 768000 Hz, not " + v;
        return false;
      }
      o.rate = x;
    } else if (a == "--rta") {
      // 0 stands for the FFT's own bins; otherwise the number after "1/" is kept, so 1/12 gives
      // 12. The list of exact strings comes first, so stoi gets nothing but digits.
      if (v == "fft") o.engine.rta = 0;
      else if (v == "1/1" || v == "1/3" || v == "1/6" || v == "1/12" || v == "1/24" || v == "1/48")
        o.engine.rta = std::stoi(v.substr(2));
      else {
        why = "--rta: wants 1/1, 1/3, 1/6, 1/12, 1/24, 1/48 or fft, not " + v;
        return false;
      }
    } else if (a == "--seconds") {
      // Written as !(x > 0) so that a NaN would be refused along with zero and negative values.
      if (!number(v, x) || !(x > 0) || x > 1e7) {
        why = "--seconds: wants seconds above 0, not " + v;
        return false;
      }
      o.seconds = x;
    } else if (a == "--delay") {
      // A fixed delay may be negative. This bound only keeps the cast in range; the one that
      // depends on the FFT size follows the loop.
      if (v == "off") o.engine.delay = LiveDelay::kOff;
      else if (v == "auto") o.engine.delay = LiveDelay::kAuto;
      else if (number(v, x) && x == std::floor(x) && std::fabs(x) <= 65536) {
        o.engine.delay = LiveDelay::kFixed;
        o.engine.delay_fixed = static_cast<long>(x);
      } else {
        why = "--delay: wants off, auto or a whole number of samples, not " + v;
        return false;
      }
    } else if (a == "--port") {
      if (!number(v, x) || x != std::floor(x) || x < 0 || x > 65535) {
        why = "--port: wants a port from 0 to 65535, not " + v;
        return false;
      }
      o.port = static_cast<int>(x);
    } else if (a == "--bind") {
      // Tests the characters only, which is enough to keep out host names such as localhost.
      // Whether the address can be bound shows in LiveServer::start().
      if (v.empty() || v.find_first_not_of("0123456789abcdefABCDEF.:") != std::string::npos) {
        why = "--bind: wants an IPv4 or IPv6 address, not " + v;
        return false;
      }
      o.bind = v;
    } else if (a == "--pace") {
      if (v != "real" && v != "free") {
        why = "--pace: wants real or free, not " + v;
        return false;
      }
      o.pace = v == "real";
    }
  }
  // Done after the loop because --delay may stand before --fft on the line. With --fft 1024 the
  // limit is 512 samples either way, so 600 and -600 are both refused.
  if (o.engine.delay == LiveDelay::kFixed && std::labs(o.engine.delay_fixed) > o.engine.fft / 2) {
    why = "--delay: " + std::to_string(o.engine.delay_fixed) + " samples is more than half the FFT size (" +
          std::to_string(o.engine.fft / 2) + ")";
    return false;
  }
  // live_fifo_most depends on the FFT size and on log mode, so this too needs all options read. A
  // page control that raises the FFT size can fail here because of a fifo set earlier.
  if (o.engine.avg == LiveAvg::kFifo && o.engine.avg_n > live_fifo_most(o.engine.fft, o.engine.log)) {
    why = "--avg: fifo:" + std::to_string(o.engine.avg_n) + " does not fit in memory at --fft " +
          std::to_string(o.engine.fft) + (o.engine.log ? " in log mode" : "") + " (at most fifo:" +
          std::to_string(live_fifo_most(o.engine.fft, o.engine.log)) + ")";
    return false;
  }
  // Judged by value, not by presence: naming the default port or address without --serve passes.
  if (!o.serve && (o.port != 8420 || o.bind != "127.0.0.1")) {
    why = "--port and --bind go with --serve";
    return false;
  }
  // The noises repeat with the FFT size, so the period is taken from the final value. A page
  // control that changes --fft comes through here as well and keeps the two equal.
  o.gen.period = o.engine.fft;
  // The caller's settings are replaced only now, so a value refused in the loop or by the checks
  // above leaves them as they were.
  opt = o;
  return true;
}
