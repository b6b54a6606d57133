// tyxconv: a Tyrax data file into the forms other programs read.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/program_end.h"
#include "files/datafile.h"
#include "pc/replace_file.h"
#include "pc/video.h"
#include "tyxconv/convert.h"

namespace {

const char* const kUsage =
    "usage: tyxconv FILE --frd OUT | --zma OUT | --wav OUT | --csv OUT | --png OUT [--channel a|b] [--r OHMS]\n";

const char* const kHelp =
    "Converts a Tyrax data file (binary or ascii) into one output file:\n"
    "  --frd OUT      frequency response: Hz, dB, degrees per bin (one channel)\n"
    "  --zma OUT      impedance of a stereo file: Hz, ohms, degrees; Z = R*B/(A-B)\n"
    "  --wav OUT      impulse response, 32-bit float, one channel per stored channel\n"
    "  --csv OUT      Hz, then Re, Im, dB, degrees of each channel\n"
    "  --png OUT      magnitude and phase plot, 1200x800\n"
    "  --channel a|b  only this channel (default: the first stored; all for WAV, CSV, PNG)\n"
    "  --r OHMS       series resistor for --zma (default 1000)\n"
    "Exit status: 0 done, 1 the file cannot be converted or written, 2 usage.\n";

int usage(const std::string& why) {
  std::fprintf(stderr, "tyxconv: %s\n%s", why.c_str(), kUsage);
  return 2;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "tyxconv: %s\n", what.c_str());
  return 1;
}

int run(int argc, char** argv) {
  std::string file, form, out;
  char chan = 0;
  double r = 1000.0;
  bool have_file = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    if (a == "--frd" || a == "--zma" || a == "--wav" || a == "--csv" || a == "--png") {
      if (!form.empty()) return usage("one output at a time");
      form = a.substr(2);
      if (!value(out) || out.empty()) return usage(a + " wants a file name");
    } else if (a == "--channel") {
      std::string v;
      if (!value(v) || (v != "a" && v != "b" && v != "A" && v != "B")) return usage("--channel wants a or b");
      chan = static_cast<char>(v[0] | 0x20);
    } else if (a == "--r") {
      std::string v;
      if (!value(v)) return usage("--r wants a resistance in ohms");
      char* end = nullptr;
      r = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !std::isfinite(r) || !(r > 0)) return usage("--r wants a resistance above 0 ohms");
    } else if (a.size() > 1 && a[0] == '-') {
      return usage("unknown option " + a);
    } else if (!have_file) {
      file = a;
      have_file = true;
    } else {
      return usage("more than one input file");
    }
  }
  if (!have_file) return usage("no input file");
  if (form.empty()) return usage("no output chosen");

  // An output named like the input (or a link to it) would replace the
  // measurement by its conversion.
  struct stat si, so;
  if (::stat(file.c_str(), &si) == 0 && ::stat(out.c_str(), &so) == 0 && si.st_dev == so.st_dev &&
      si.st_ino == so.st_ino)
    return fail(out + ": is the input file; not written");

  std::string bytes;
  switch (df_load(file, bytes)) {
    case DfLoad::cannot: return fail(file + ": cannot be read as a file");
    case DfLoad::too_big: return fail(file + ": too large for a data file");
    case DfLoad::ok: break;
  }
  DataFile df;
  int iffmt = 0;
  // The longest record a measurement makes; the read's own checks do the rest.
  switch (df_read(bytes, 16384, df, iffmt)) {
    case DfStatus::mode: return fail(file + ": not a data file (a/d mode " + std::to_string(df.h.mode) + ")");
    case DfStatus::format: return fail(file + ": not a data file (wrong format)");
    case DfStatus::ok: break;
  }
  Conversion c = conv_from(df, file);

  std::vector<const ConvChannel*> chans;
  std::string why;
  if (chan) {
    const ConvChannel* ch = conv_channel(c, chan, why);
    if (!ch) return fail(file + ": " + why);
    chans.push_back(ch);
  } else {
    for (const ConvChannel& ch : c.ch) chans.push_back(&ch);
  }

  if (form == "png") {
    pc::Image img = conv_png(c, chans);
    std::string err;
    if (!pc::write_png(out, img, &err)) return fail(out + ": not written" + (err.empty() ? "" : " (" + err + ")"));
    return 0;
  }
  std::string text;
  if (form == "frd") text = conv_frd(c, *chans.front());
  else if (form == "zma") {
    if (df.h.admode() != AdMode::Stereo)
      return fail(file + ": an impedance needs a stereo file; this one is a/d mode " + std::to_string(df.h.mode) + " (" +
                  conv_mode_name(df.h.mode) + ")");
    text = conv_zma(c, r);
  } else if (form == "wav") text = conv_wav(c, chans);
  else text = conv_csv(c, chans);

  switch (pc::replace_file(out, text)) {
    case pc::Saved::done: return 0;
    case pc::Saved::refused: return fail(out + ": not written (write-protected)");
    case pc::Saved::failed: return fail(out + ": not written (no such directory, not a file, or no room)");
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const ProgramEnd& e) {
    return fail(e.message.empty() ? "internal error" : e.message);
  }
}
