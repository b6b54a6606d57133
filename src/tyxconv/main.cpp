// tyxconv: a Tyrax data file into the forms other programs read.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/cli.h"
#include "common/number.h"
#include "common/program_end.h"
#include "files/datafile.h"
#include "pc/read_file.h"
#include "pc/replace_file.h"
#include "tyxconv/cli.h"
#include "tyxconv/convert.h"
#include "tyxconv/tsfit.h"

namespace {

int usage(const std::string& why) {
  std::fprintf(stderr, "tyxconv: %s\n", why.c_str());
  return 2;
}

// The fraction of an octave of --smooth: "1/N", N from 1 to 48; 0 otherwise.
int smooth_of(const std::string& v) {
  // Three or four characters leave room for one or two digits, so n cannot overflow; 1/3 gives 3,
  // while 1/0 and 1/49 give 0.
  if (v.size() < 3 || v.size() > 4 || v.compare(0, 2, "1/") != 0) return 0;
  int n = 0;
  for (std::size_t i = 2; i < v.size(); ++i) {
    if (v[i] < '0' || v[i] > '9') return 0;
    n = n * 10 + (v[i] - '0');
  }
  return n >= 1 && n <= 48 ? n : 0;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "tyxconv: %s\n", what.c_str());
  return 1;
}

// OUT through the safe save; when it is not done, the system's reason
// (No space left on device, Read-only file system, Permission denied), or
// for a name the save takes for no file at all, what it is.
int save(const std::string& out, const std::string& bytes) {
  const pc::Saved st = pc::replace_file(out, bytes);
  if (st == pc::Saved::done) return 0;
  std::string reason = pc::save_reason(pc::last_save_error());
  if (reason.empty()) reason = st == pc::Saved::refused ? "write-protected" : "not a regular file";
  return fail(out + ": not written (" + reason + ")");
}

// The picture's file and how it looks.
struct Picture {
  std::string out;
  chart::Form form = chart::Form::png;
  chart::Look look;
  std::string first_look;  // the first of --theme, --size, --title, --range given
};

// A picture drawn in memory, then saved as every file is.
int save_picture(const Picture& p, const chart::Chart& c) {
  std::string bytes, err;
  if (!chart::render(c, p.look, p.form, bytes, err)) return fail(p.out + ": not written (" + err + ")");
  return save(p.out, bytes);
}

std::string mode_text(const DataFile& df) {
  return "a/d mode " + std::to_string(df.h.mode) + " (" + conv_mode_name(df.h.mode) + ")";
}

// A data file read as the conversions read it; 0 with the conversion in c,
// else the status of a fail, its message printed.
int read_input(const std::string& file, Conversion& c) {
  pc::FileRead rd = pc::read_regular_file(file, kTextMaxBytes);
  if (rd.fault == pc::ReadFault::too_large) return fail(file + ": too large for a data file");
  if (!rd) return fail(file + ": cannot be read as a file");
  ConvInput in;
  std::string msg;
  if (!conv_read_input(file, rd.bytes, in, msg)) return fail(msg);
  if (!in.data) return fail(file + ": needs a data file; this is " + (in.t.zma ? "a ZMA" : "an FRD") + " file (a text response)");
  c = std::move(in.c);
  return 0;
}

// The options of --ts beyond --r and --json.
struct TsArgs {
  std::string first;  // the first of them given, for "goes with --ts"
  TsOptions fit;
  TsSecond second = TsSecond::none;
  double amount = 0;  // grams or litres
  std::string file2;
  double sd_cm2 = 0;
};

// A plain decimal number (no hexadecimal, infinity or not-a-number).
bool decimal(const std::string& v, double& x) {
  return v.find_first_not_of("0123456789.+-eE") == std::string::npos && whole_number(v, x);
}

// One of --ts's own options: 1 when taken, 0 when arg is none of them, -1
// with why for a usage error.
int ts_option(const cli::Arg& arg, TsArgs& t, std::string& why) {
  const std::string a = arg.name();
  if (a != "--band" && a != "--re" && a != "--added-mass" && a != "--box" && a != "--sd") return 0;
  if (t.first.empty()) t.first = a;
  std::size_t at = 0;
  auto value = [&](std::string& v) {
    if (at >= arg.values.size()) return false;
    v = arg.values[at++];
    return true;
  };
  auto bad = [&](const std::string& w) {
    why = w;
    return -1;
  };
  std::string v;
  if (a == "--band") {
    std::size_t colon;
    double lo = 0, hi = 0;
    if (!value(v) || (colon = v.find(':')) == std::string::npos || !decimal(v.substr(0, colon), lo) ||
        !decimal(v.substr(colon + 1), hi) || lo < 0 || !(hi > lo))
      return bad("--band wants LO:HI in Hz, 0 <= LO < HI");
    t.fit.f_lo = lo, t.fit.f_hi = hi;
  } else if (a == "--re") {
    if (!value(v) || !decimal(v, t.fit.re) || !(t.fit.re > 0)) return bad("--re wants a resistance above 0 ohms");
  } else if (a == "--sd") {
    if (!value(v) || !decimal(v, t.sd_cm2) || !(t.sd_cm2 > 0)) return bad("--sd wants an area above 0 cm2");
  } else {
    const bool mass = a == "--added-mass";
    if (t.second != TsSecond::none) return bad("one of --added-mass and --box, once");
    t.second = mass ? TsSecond::added_mass : TsSecond::box;
    if (!value(v) || !decimal(v, t.amount) || !(t.amount > 0))
      return bad(mass ? "--added-mass wants G FILE2, a mass above 0 grams" : "--box wants LITRES FILE2, a volume above 0 litres");
    if (!value(t.file2) || t.file2.empty()) return bad(a + " wants the second measurement's file after " + v);
  }
  return 1;
}

// The --ts options that need each other.
bool ts_check(const TsArgs& t, std::string& why) {
  if (t.second != TsSecond::none && !(t.sd_cm2 > 0)) {
    why = std::string(t.second == TsSecond::added_mass ? "--added-mass" : "--box") +
          " wants --sd CM2, the cone's effective area";
    return false;
  }
  if (t.second == TsSecond::none && t.sd_cm2 > 0) {
    why = "--sd goes with --added-mass or --box";
    return false;
  }
  return true;
}

// --ts: the fit of c (and of the second measurement), printed; the warnings
// of a fit that does not follow its curve on standard error.
int run_ts(const Conversion& c, const std::string& file, double r, bool json, const TsArgs& ts, const Picture& pic) {
  if (c.df.h.admode() != AdMode::Stereo)
    return fail(file + ": loudspeaker parameters need a stereo file; this one is " + mode_text(c.df));
  std::string why;
  std::optional<TsFit> t = conv_ts(c, r, why, ts.fit);
  if (!t) return fail(file + ": " + why);
  std::optional<TsMech> mech;
  if (ts.second != TsSecond::none) {
    Conversion c2;
    if (int st = read_input(ts.file2, c2)) return st;
    if (c2.df.h.admode() != AdMode::Stereo)
      return fail(ts.file2 + ": loudspeaker parameters need a stereo file; this one is " + mode_text(c2.df));
    std::optional<TsFit> t2 = conv_ts(c2, r, why, ts.fit);
    if (!t2) return fail(ts.file2 + ": " + why);
    mech.emplace();
    mech->method = ts.second;
    mech->amount = ts.amount;
    mech->sd = ts.sd_cm2 * 1e-4;
    mech->second = *t2;
    if (!conv_ts_mech(*t, *mech, why)) return fail(ts.file2 + ": " + why);
  }
  const TsMech* m = mech ? &*mech : nullptr;
  if (!pic.out.empty())
    if (int st = save_picture(pic, conv_chart_ts(c, r, *t))) return st;
  std::string text = json ? conv_ts_json(c, r, *t, m) : conv_ts_text(c, r, *t, m);
  if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) return fail("standard output: not written");
  std::string warn = conv_ts_warnings(*t, m);
  std::size_t at = 0;
  for (std::size_t nl; (nl = warn.find('\n', at)) != std::string::npos; at = nl + 1)
    std::fprintf(stderr, "tyxconv: %s\n", warn.substr(at, nl - at).c_str());
  return 0;
}

int run(int argc, char** argv) {
  std::vector<std::string> files;
  std::string form, out;
  char chan = 0;
  double r = 0;
  bool have_r = false, json = false;
  int smooth = 0;
  TsArgs ts;
  Picture pic;
  std::string why;
  std::vector<cli::Arg> args;
  const cli::Parsed how = cli::parse(kConvCli, argc, argv, args, why, true);
  if (how != cli::Parsed::run) return cli::finish(kConvCli, how, why);
  for (const cli::Arg& arg : args) {
    if (!arg.opt) {
      files.push_back(arg.value());
      continue;
    }
    const std::string a = arg.name();
    auto value = [&](std::string& v) {
      if (arg.values.empty()) return false;
      v = arg.values.front();
      return true;
    };
    if (a == "--frd" || a == "--zma" || a == "--wav" || a == "--csv") {
      if (!form.empty() || !pic.out.empty()) return usage("one output at a time");
      form = a.substr(2);
      if (!value(out) || out.empty()) return usage(a + " wants a file name");
    } else if (a == "--png" || a == "--plot") {
      // A picture, alone or beside the parameters of --ts.
      if ((!form.empty() && form != "ts") || !pic.out.empty()) return usage("one output at a time");
      if (!value(pic.out) || pic.out.empty()) return usage(a + " wants a file name");
      if (a == "--plot" && !chart::form_of_name(pic.out, pic.form))
        return usage("--plot wants a file name ending in .png, .svg or .pdf");
      if (form.empty()) form = "png";
      out = pic.out;
    } else if (a == "--ts") {
      if (!form.empty() && !(form == "png" && !pic.out.empty())) return usage("one output at a time");
      form = "ts";
    } else if (int took = chart::look_value(a, arg.values.empty() ? nullptr : &arg.values.front(), pic.look, why);
               took != 0) {
      if (took < 0) return usage(why);
      if (pic.first_look.empty()) pic.first_look = a;
    } else if (a == "--json") {
      json = true;
    } else if (a == "--smooth") {
      std::string v;
      if (!value(v) || (smooth = smooth_of(v)) == 0) return usage("--smooth wants 1/N, N from 1 to 48");
    } else if (a == "--channel") {
      std::string v;
      if (!value(v) || (v != "a" && v != "b" && v != "A" && v != "B")) return usage("--channel wants a or b");
      chan = static_cast<char>(v[0] | 0x20);
    } else if (a == "--r") {
      std::string v;
      if (!value(v)) return usage("--r wants a resistance in ohms");
      if (!whole_number(v, r) || !(r > 0)) return usage("--r wants a resistance above 0 ohms");
      have_r = true;
    } else if (int got = ts_option(arg, ts, why); got < 0) {
      return usage(why);
    }
  }
  if (files.empty()) return usage("no input file");
  if (form.empty()) return usage("no output chosen");
  if (files.size() > 1 && form != "png") return usage("several input files make only a picture (--png)");
  if (files.size() > static_cast<std::size_t>(kOverlayMax))
    return usage("at most " + std::to_string(kOverlayMax) + " input files on one picture");
  if (json && form != "ts") return usage("--json goes with --ts");
  if (!pic.first_look.empty() && pic.out.empty()) return usage(pic.first_look + " goes with a picture (--plot, --png)");
  if (form == "ts" && !ts_check(ts, why)) return usage(why);
  if (!ts.first.empty() && form != "ts") return usage(ts.first + " goes with --ts");
  if (smooth && form != "frd" && form != "csv" && form != "png") return usage("--smooth goes with --frd, --csv and --png");
  // The resistor is the scale of every ohm of the result: it is asked for,
  // never assumed (a load behind 10 ohms read with 1000 comes out 100 times too high).
  if ((form == "zma" || form == "ts") && !have_r) return usage("--" + form + " wants --r OHMS, the series resistor");

  std::vector<ConvInput> ins(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    // An output named like an input (or a link to it) would replace the
    // measurement by its conversion.
    struct stat si, so;
    if (!out.empty() && ::stat(file.c_str(), &si) == 0 && ::stat(out.c_str(), &so) == 0 && si.st_dev == so.st_dev &&
        si.st_ino == so.st_ino)
      return fail(out + ": is the input file; not written");

    pc::FileRead rd = pc::read_regular_file(file, kTextMaxBytes);
    if (rd.fault == pc::ReadFault::too_large) return fail(file + ": too large for a data file or a text response");
    if (!rd) return fail(file + ": cannot be read as a file");
    std::string msg;
    if (!conv_read_input(file, rd.bytes, ins[i], msg)) return fail(msg);
    // A text response makes the text forms and the picture; the rest are
    // made of a measurement's spectra.
    if (!ins[i].data && form != "png" && form != "csv" && !(form == "frd" && !ins[i].t.zma))
      return fail(file + ": --" + form + (form == "frd" ? " needs a data file or an FRD file" : " needs a data file") +
                  "; this is " + (ins[i].t.zma ? "a ZMA" : "an FRD") + " file (a text response)");
    if (smooth && ins[i].data) conv_smooth(ins[i].c, smooth);
    if (smooth && !ins[i].data) conv_smooth_text(ins[i].t, smooth);
  }
  const Conversion& c = ins.front().c;
  const std::string& file = files.front();

  if (!ins.front().data && ins.size() == 1) {
    const ConvText& t = ins.front().t;
    if (form == "png") return save_picture(pic, conv_chart_text(t));
    return save(out, form == "frd" ? conv_frd_text(t) : conv_csv_text(t));
  }

  if (form == "ts") {
    if (c.df.h.admode() != AdMode::Stereo)
      return fail(file + ": loudspeaker parameters need a stereo file; this one is " + mode_text(c.df));
    return run_ts(c, file, r, json, ts, pic);
  }

  if (form == "png" && ins.size() > 1) {
    // One curve a file: the channel asked for, else the first stored; a
    // text response is one curve, labelled with its file's name.
    std::vector<ConvCurve> curves;
    for (std::size_t i = 0; i < ins.size(); ++i) {
      if (!ins[i].data) {
        curves.push_back({nullptr, nullptr, conv_label(files[i]), &ins[i].t});
        continue;
      }
      const ConvChannel* ch = conv_channel(ins[i].c, chan, why);
      if (!ch) return fail(files[i] + ": " + why);
      std::string label = conv_label(ins[i].c.df.title);
      curves.push_back({&ins[i].c, ch, label.empty() ? conv_label(files[i]) : label});
    }
    return save_picture(pic, conv_chart_overlay(curves));
  }

  std::vector<const ConvChannel*> chans;
  if (chan) {
    const ConvChannel* ch = conv_channel(c, chan, why);
    if (!ch) return fail(file + ": " + why);
    chans.push_back(ch);
  } else {
    for (const ConvChannel& ch : c.ch) chans.push_back(&ch);
  }

  if (form == "png") return save_picture(pic, conv_chart(c, chans));
  std::string text;
  if (form == "frd") text = conv_frd(c, *chans.front());
  else if (form == "zma") {
    if (c.df.h.admode() != AdMode::Stereo) return fail(file + ": an impedance needs a stereo file; this one is " + mode_text(c.df));
    text = conv_zma(c, r);
  } else if (form == "wav") text = conv_wav(c, chans);
  else text = conv_csv(c, chans);

  return save(out, text);
}

}  // namespace

// The program as a routine, for the fuzz target of the command line, which
// builds this file without main.
int tyxconv_main(int argc, char** argv) {
  try {
    return run(argc, argv);
  } catch (const ProgramEnd& e) {
    return fail(e.message.empty() ? "internal error" : e.message);
  }
}

#ifndef TYXCONV_NO_MAIN
int main(int argc, char** argv) { return tyxconv_main(argc, argv); }
#endif
