// The run of tyxroom (see run.h): the options, the file read, the figures,
// the forms made and then written as one set.
#include "tyxroom/run.h"

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/cli.h"
#include "common/program_end.h"
#include "pc/replace_file.h"
#include "pc/session.h"
#include "pc/system.h"
#include "tyxroom/outputs.h"
#include "tyxroom/picture.h"
#include "tyxroom/room.h"
#include "tyxroom/wav.h"

// The value column tells parse() whether an option carries text: nullptr makes --reverse a plain
// flag. An option added here also needs a branch in parse(), whose chain has no final else and
// would pass over it silently.
const cli::Program kRoomCli{
    "tyxroom",
    {"[--bands 1|3] [--from HZ] [--to HZ] [--channel N] [--filters OUT] [--reverse] IR.wav [OUT]",
     "[--plot png|svg|pdf] [--theme light|dark] [--size WxH] [--title TEXT] [--range LO:HI] IR.wav OUT"},
    "Room-acoustic figures of an impulse response: EDT, T20, T30 (Schroeder's backward integral, the\n"
    "noise truncated and compensated after Lundeby et al.), C50, C80, D50 and Ts, per band and broadband,\n"
    "from the response's onset (its first sample 20 dB below the peak), on octave or third-octave\n"
    "filters of class 1. A figure not to be trusted is marked '*' with its reasons; one that cannot be\n"
    "computed is '-'.",
    "IR.wav          16/24/32-bit integer or 32/64-bit float WAV, any channels, 8000 Hz or more\n"
    "OUT             write OUT.room.csv, OUT.room.json and OUT.room.png (without it, the table alone)",
    {
        {"--bands", "1|3", "1", "octaves, 31.5 Hz .. 16 kHz, or third octaves, 25 Hz .. 20 kHz"},
        {"--from", "HZ", "all", "the lowest nominal midband kept, in Hz"},
        {"--to", "HZ", "all", "the highest nominal midband kept, in Hz"},
        {"--channel", "N", "1", "the channel analysed, from 1"},
        {"--filters", "OUT", "", "also write each band filter's magnitude and phase as OUT.<band>.frd"},
        {"--reverse", nullptr, "", "filter the time-reversed response (less filter ringing in short decays)"},
        {"--plot", "png|svg|pdf", "png", "the picture's form: OUT.room.png, OUT.room.svg or OUT.room.pdf"},
        {"--theme", "light|dark", "light", "the picture's colours"},
        {"--size", "WxH", "1200x800", "the picture's size in pixels (PDF: points)"},
        {"--title", "TEXT", "tyxroom IR.wav", "the picture's title"},
        {"--range", "LO:HI", "-80:5", "the picture's decay axis in dB"},
    },
    "",
    "0  done\n"
    "1  a file not written\n"
    "2  a bad option or input (nothing written)",
    "tyxroom --bands 3 hall.wav hall   # third-octave figures; hall.room.csv, .json, .png",
};

namespace {

// Returns the status for bad options or input, so that a caller can report and leave in one
// statement. It belongs before any file is staged, since status 2 promises that nothing was
// written.
int refuse(const std::string& why) {
  std::fprintf(stderr, "tyxroom: %s\n", why.c_str());
  return 2;
}

struct Options {
  RoomOptions room;
  std::string input, out, filters;
  chart::Look look;
  chart::Form form = chart::Form::png;
  std::string first_look;  // the first picture option given
};

// The whole text must be a number: an empty text or "100Hz" is refused. strtod also reads "nan"
// and "inf", and turns "1e999" into infinity, so the result must be finite as well. On false, v
// holds no usable value.
bool number(const std::string& opt, const char* text, double& v, std::string& why) {
  char* e = nullptr;
  v = std::strtod(text, &e);
  if (e == text || *e != '\0' || !std::isfinite(v)) {
    why = opt + ": " + text + " is not a number";
    return false;
  }
  return true;
}

// The options of argv into o; false with why for a usage error.
bool parse(int argc, const char* const* argv, Options& o, std::string& why, cli::Parsed& how) {
  std::vector<std::string> plain;
  std::vector<cli::Arg> args;
  how = cli::parse(kRoomCli, argc, argv, args, why);
  // True with how other than run means that there is nothing to analyse, as for a request for
  // help. The caller must therefore look at both the result and how.
  if (how != cli::Parsed::run) return how != cli::Parsed::error;
  for (const cli::Arg& arg : args) {
    if (!arg.opt) {
      plain.push_back(arg.value());
      continue;
    }
    const std::string a = arg.name();
    // Null for a flag. The branches below that read v belong to options with a value.
    const char* v = arg.opt->value ? arg.value().c_str() : nullptr;
    double x = 0;
    // The picture options are tried first: a negative result is a bad value with its reason in
    // why, 0 means that the option is not one of them, and a positive result that it was taken.
    if (int took = chart::look_value(a, arg.values.empty() ? nullptr : &arg.values.front(), o.look, why, &o.form);
        took != 0) {
      if (took < 0) return false;
      if (o.first_look.empty()) o.first_look = a;
    } else if (a == "--reverse") o.room.reverse = true;
    else if (a == "--bands") {
      if (std::string(v) != "1" && std::string(v) != "3") {
        why = "--bands: wants 1 (octaves) or 3 (third octaves), not " + std::string(v);
        return false;
      }
      // The test above leaves only "1" and "3", so the single digit converts directly.
      o.room.bands = v[0] - '0';
    } else if (a == "--from" || a == "--to") {
      if (!number(a, v, x, why)) return false;
      if (x <= 0) {
        why = a + ": the frequency must be above 0 Hz";
        return false;
      }
      (a == "--from" ? o.room.from : o.room.to) = x;
    } else if (a == "--channel") {
      if (!number(a, v, x, why)) return false;
      // The limits are tested before the cast to int, and 2.5 is refused as not whole. 65535 is
      // the most channels the 16-bit field of a WAV header can state; whether the file has channel
      // N is checked in analyse_room.
      if (x < 1 || x != std::floor(x) || x > 65535) {
        why = "--channel: wants a whole number from 1, not " + std::string(v);
        return false;
      }
      o.room.channel = static_cast<int>(x);
    } else if (a == "--filters") {
      o.filters = v;
      if (o.filters.empty()) {
        why = "--filters: the name is empty";
        return false;
      }
    }
  }
  if (plain.empty()) {
    why = "no impulse response named (see tyxroom --help)";
    return false;
  }
  if (plain.size() > 2) {
    why = plain[2] + ": one IR.wav and one OUT at most";
    return false;
  }
  o.input = plain[0];
  if (plain.size() == 2) o.out = plain[1];
  // Without OUT no picture is made, so a picture option would have no effect; the message names
  // the first one given. --filters has its own name and works without OUT.
  if (o.out.empty() && !o.first_look.empty()) {
    why = o.first_look + ": goes with OUT (the picture is OUT.room.png)";
    return false;
  }
  // Compared only after the loop, since the two options may come in either order. The defaults of
  // 0 and 1e9 let either one stand alone.
  if (o.room.from > o.room.to) {
    why = "--from: above --to";
    return false;
  }
  return true;
}

// Reads in binary so that no byte is translated. An empty file gives empty bytes and true, and
// parse_wav then names the reason.
bool read_whole(const std::string& name, std::string& bytes, std::string& why) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    why = "cannot be read";
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  // The input stream is asked, not s: inserting an empty buffer sets the fail bit of s, which
  // would turn an empty file into a read error.
  if (in.bad()) {
    why = "cannot be read";
    return false;
  }
  bytes = s.str();
  return true;
}

// Goes from options to bytes, samples, figures and finished texts, all in memory, and only then
// touches the disk. A refusal or a failed rendering on the way thus leaves the output files as
// they were.
int run(int argc, const char* const* argv) {
  Options o;
  std::string why;
  cli::Parsed how = cli::Parsed::run;
  if (!parse(argc, argv, o, why, how)) return refuse(why);
  // Reached with how other than run after help and the like; cli::finish then supplies the exit
  // status.
  if (how != cli::Parsed::run) return cli::finish(kRoomCli, how, why);
  std::string bytes;
  if (!read_whole(o.input, bytes, why)) return refuse(o.input + ": " + why);
  WavData wav;
  if (!parse_wav(bytes, wav, why)) return refuse(o.input + ": " + why);
  RoomResult res;
  if (!analyse_room(wav, o.room, res, why)) return refuse(o.input + ": " + why);

  // Pairs of file name and content, collected in full so that they can be staged as one set.
  std::vector<std::pair<std::string, std::string>> files;
  if (!o.out.empty()) {
    files.emplace_back(o.out + ".room.csv", room_csv(res));
    files.emplace_back(o.out + ".room.json", room_json(res, o.input));
    std::string pic, err;
    const std::string name = o.out + ".room" + chart::extension(o.form);
    // A picture that cannot be made ends the run here, before the CSV and JSON already in the list
    // are staged.
    if (!chart::render(room_chart(res, "tyxroom " + o.input), o.look, o.form, pic, err)) {
      std::fprintf(stderr, "tyxroom: %s: not written (%s)\n", name.c_str(), err.c_str());
      return 1;
    }
    files.emplace_back(name, std::move(pic));
  }
  if (!o.filters.empty())
    for (const BandFilter& f : res.filters)
      files.emplace_back(o.filters + "." + room_band_label(f.band) + ".frd", filter_frd(f));
  if (!files.empty()) {
    // Declared before set and so destroyed after it: hold is still in place while the set is
    // committed and cleaned up.
    pc::HoldBreak hold;
    pc::FileSet set;
    pc::Saved st = pc::Saved::done;
    // Staging stops at the first failure and commit runs only when every file was staged. st keeps
    // the failure for the message.
    for (const auto& [name, data] : files)
      if ((st = set.stage(name, data)) != pc::Saved::done) break;
    if (st == pc::Saved::done) st = set.commit();
    if (st != pc::Saved::done) {
      std::fprintf(stderr, "tyxroom: %s\n", pc::save_message(set.failed_name(), st).c_str());
      return 1;
    }
  }
  // The table comes last, so standard output stays empty when a file could not be written.
  std::fputs(room_table(res, o.input).c_str(), stdout);
  return 0;
}

}  // namespace

// Turns the two exceptions that can end a run early into a message and an exit status, so that
// main and the tests get a plain return value.
int tyxroom_main(int argc, const char* const* argv) {
  int status;
  try {
    status = run(argc, argv);
  } catch (const ProgramEnd& e) {
    status = e.status;
    std::fprintf(stderr, "tyxroom: %s\n", e.message.empty() ? "ended" : e.message.c_str());
  } catch (const BreakRestart&) {
    std::fputs("tyxroom: interrupted; nothing written\n", stderr);
    // 130 is the shell's convention for an end by Ctrl-C: 128 plus signal 2.
    status = 130;
  }
  // Placed after the try block so that it runs after a normal return and after either caught
  // exception.
  pc::pc_finish();
  return status;
}
