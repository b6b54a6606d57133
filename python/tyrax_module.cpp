// The Python module tyrax: the suite's files, its FFT, the sweep's plan and
// analysis, calibration files, the loudspeaker fit, the room figures and the
// directivity curves, on numpy arrays. Every routine is the programs' own,
// so the numbers are their bits; a refusal is the programs' one-line message
// as ValueError (OSError for a file that cannot be read or written).
#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/cli.h"
#include "common/program_end.h"
#include "daq/calfile.h"
#include "dsp/fft.h"
#include "files/datafile.h"
#include "pc/read_file.h"
#include "pc/replace_file.h"
#include "tyxconv/convert.h"
#include "tyxconv/tsfit.h"
#include "tyxsweep/analysis.h"
#include "tyxsweep/options.h"
#include "tyxroom/outputs.h"
#include "tyxroom/room.h"
#include "tyxroom/wav.h"
#include "tyxsweep/outputs.h"
#include "tyxspin/outputs.h"
#include "tyxspin/spin.h"

namespace py = pybind11;

namespace {

using F32 = py::array_t<float, py::array::c_style | py::array::forcecast>;
using C64 = py::array_t<std::complex<float>, py::array::c_style | py::array::forcecast>;

// pybind11 turns the thrown py::value_error into Python's ValueError with m as its text. Callers
// use it as the last word of a failed check, so the code after a check may rely on the condition
// having held.
[[noreturn]] void value_error(const std::string& m) { throw py::value_error(m); }

// Ends in OSError. The interpreter's error has to be set first: error_already_set takes over
// whatever error is pending when it is constructed, so the two lines cannot change places.
[[noreturn]] void os_error(const std::string& m) {
  PyErr_SetString(PyExc_OSError, m.c_str());
  throw py::error_already_set();
}

// A file read whole as the programs read theirs, or OSError.
std::string read_bytes(const std::string& path, long limit) {
  // The size fault is asked for before the general one, so a file over the limit ends as
  // ValueError while the other read failures end as OSError. The limit is in bytes and comes from
  // the caller.
  pc::FileRead rd = pc::read_regular_file(path, limit);
  if (rd.fault == pc::ReadFault::too_large) value_error(path + ": too large for a data file or a text response");
  if (!rd) os_error(path + ": cannot be read as a file");
  return rd.bytes;
}

// A packed spectrum of nfft + 2 floats as nfft/2 + 1 complex bins (the same bytes).
C64 complex_of(const std::vector<float>& packed) {
  // The float count must be even, since two floats make one bin: an nfft of 64 comes as 66 floats
  // and gives 33 bins. An odd count would make the copy below longer than the array.
  C64 out(static_cast<py::ssize_t>(packed.size() / 2));
  // std::complex<float> is laid out as its real part followed by its imaginary part, so
  // interleaved floats can be copied without a loop. The result owns its storage and outlives
  // packed.
  std::memcpy(static_cast<void*>(out.mutable_data()), packed.data(), packed.size() * sizeof(float));
  return out;
}

// The way back from complex_of: 33 bins give 66 floats. The single block copy is right because C64
// asks pybind11 for a contiguous C-order array of complex64, converting the caller's array where
// it is something else. The result is a copy, so the in-place transform in irfft does not touch
// the caller's data.
std::vector<float> packed_of(const C64& bins) {
  std::vector<float> v(static_cast<std::size_t>(bins.size()) * 2);
  std::memcpy(v.data(), static_cast<const void*>(bins.data()), v.size() * sizeof(float));
  return v;
}

// n & (n - 1) clears the lowest set bit, which leaves 0 only for a power of two: 64 & 63 is 0,
// while 96 & 95 is 64. The lower bound refuses 1, 0 and negative numbers, which write_data and
// irfft can produce from too few bins (one bin gives 0, none gives -2).
bool power_of_two(long n) { return n >= 2 && (n & (n - 1)) == 0; }

// --- data files ---------------------------------------------------------------

struct PyData {
  // Runs parallel to channel_names, with a before b when both are there. write_data takes its
  // channels in the same order.
  std::vector<C64> channels;
  std::vector<std::string> channel_names;
  int clock_us = 0, nfft = 0, ad_mode = 0, navg = 1;
  double volt = 0, delay_ms = 0, rate = 0, df = 0;
  // date stays empty when the file's status cannot be read after its contents were.
  std::string label, form, date;
};

// Gathers one data file into a PyData. The bytes are read once and parsed by conv_read_input; path
// is used again only for messages and for the time of the last write.
PyData read_data(const std::string& path) {
  const std::string bytes = read_bytes(path, kTextMaxBytes);
  ConvInput in;
  std::string msg;
  if (!conv_read_input(path, bytes, in, msg)) value_error(msg);
  // conv_read_input also succeeds on FRD and ZMA texts, so its success alone does not mean that
  // in.c holds a measurement.
  if (!in.data)
    value_error(path + ": needs a data file; this is " + (in.t.zma ? "a ZMA" : "an FRD") +
                " file (a text response; tyrax.read_frd reads it)");
  const DataFile& df = in.c.df;
  PyData d;
  // The mode decides which spectra are taken, not whether the vectors happen to be filled, so
  // names and arrays stay in step.
  if (df_has_a(df.h.mode)) {
    d.channels.push_back(complex_of(df.a));
    d.channel_names.push_back("a");
  }
  if (df_has_b(df.h.mode)) {
    d.channels.push_back(complex_of(df.b));
    d.channel_names.push_back("b");
  }
  d.clock_us = df.h.iclk;
  d.nfft = df.h.nfft;
  d.ad_mode = df.h.mode;
  d.navg = df.h.navg;
  d.volt = df.h.volt;
  d.delay_ms = df.h.tcor;
  // iclk is the sample period in microseconds: 20 gives 50000 samples per second. The constant is
  // a double, so the quotient keeps its fraction.
  d.rate = 1e6 / df.h.iclk;
  d.df = in.c.fbin;
  d.label = df.title;
  while (!d.label.empty() && (d.label.back() == ' ' || d.label.back() == '\0')) d.label.pop_back();
  // The form is found from the raw bytes, because in has only the parsed contents.
  d.form = df_form(bytes) == 1 ? "ascii" : "binary";
  // The file holds no date of its own: the time it was last written.
  struct stat st;
  // A failure here is no error: the measurement has already been read, and only date is left
  // empty.
  if (::stat(path.c_str(), &st) == 0) {
    char buf[32];
    // gmtime_r fills this local struct instead of the C library's shared one. With a four-digit
    // year the text is 20 characters and its terminator, well inside buf.
    std::tm tm{};
    gmtime_r(&st.st_mtime, &tm);
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    d.date = buf;
  }
  return d;
}

// Works in three stages: check the arguments, build the bytes in memory and read them back, then
// replace the file. An error in the first two stages leaves whatever is at path untouched.
void write_data(const std::string& path, const std::vector<C64>& channels, int clock_us, int ad_mode,
                const std::string& label, double volt, int navg, double delay_ms, const std::string& form) {
  if (ad_mode < 1 || ad_mode > 5) value_error("ad_mode: wants 1 to 5, not " + std::to_string(ad_mode));
  // One or two channels, by the mode. This has to match before channels.front() is used below, as
  // an empty list has no front.
  const std::size_t want = (df_has_a(ad_mode) ? 1 : 0) + (df_has_b(ad_mode) ? 1 : 0);
  if (channels.size() != want)
    value_error("channels: a/d mode " + std::to_string(ad_mode) + " carries " + std::to_string(want) +
                (want == 1 ? " channel, not " : " channels, not ") + std::to_string(channels.size()));
  const long bins = static_cast<long>(channels.front().size());
  // The inverse of nfft/2 + 1: 33 bins mean 64 and 8193 mean 16384, while 32 bins would mean 62
  // and are refused. The upper bound also keeps nfft within the header's 16-bit field.
  const long nfft = 2 * (bins - 1);
  if (!power_of_two(nfft) || nfft < 64 || nfft > 16384)
    value_error("channels: wants nfft/2 + 1 bins for an nfft of 64 to 16384, a power of two, not " + std::to_string(bins) + " bins");
  // nfft was worked out from the first channel alone and the header has one nfft for the whole
  // file, so a second channel must have the same number of bins.
  for (const C64& c : channels)
    if (c.size() != bins) value_error("channels: of different lengths");
  if (clock_us < kClockShortest || clock_us > kClockLongest)
    value_error("clock_us: wants 20 to 500 microseconds, not " + std::to_string(clock_us));
  // 32767 is the largest value of the 16-bit field that navg is narrowed to below.
  if (navg < 1 || navg > 32767) value_error("navg: wants 1 to 32767, not " + std::to_string(navg));
  if (form != "binary" && form != "ascii") value_error("form: wants binary or ascii, not " + form);
  // The padding further down subtracts this size from 75 in unsigned arithmetic, so a longer label
  // must not get past here. size() counts bytes, and a character outside ASCII takes more than one
  // in UTF-8.
  if (label.size() > 75) value_error("label: at most 75 characters");
  DataFile df;
  df.h.mode = static_cast<std::int16_t>(ad_mode);
  df.h.nfft = static_cast<std::int16_t>(nfft);
  df.h.iclk = static_cast<std::int16_t>(clock_us);
  df.h.navg = static_cast<std::int16_t>(navg);
  // The header keeps volt and delay as single-precision floats, so a value read back may differ
  // from the double passed in by its rounding.
  df.h.volt = static_cast<float>(volt);
  df.h.tcor = static_cast<float>(delay_ms);
  // at steps through the list only when a spectrum is taken. In a mode with b alone, channels[0]
  // therefore goes to df.b; with both, channels[0] is a and channels[1] is b.
  std::size_t at = 0;
  if (df_has_a(ad_mode)) df.a = packed_of(channels[at++]);
  if (df_has_b(ad_mode)) df.b = packed_of(channels[at++]);
  // The title is filled with blanks to 75 bytes: a label of 5 gets 70 of them. read_data strips
  // them again, and with them any blanks the caller put at the end.
  df.title = label + std::string(75 - label.size(), ' ');
  const std::string bytes = form == "ascii" ? df_ascii(df) : df_binary(df);
  // What tyrax's reader would refuse is not written.
  DataFile back;
  // The read-back runs on the bytes in memory, before path is touched. back and iffmt are needed
  // only for the call; the status is what counts.
  int iffmt = 0;
  if (df_read(bytes, 16384, back, iffmt) != DfStatus::ok) value_error(path + ": values tyrax cannot read back (not finite?)");
  const pc::Saved st = pc::replace_file(path, bytes);
  if (st != pc::Saved::done) {
    // The reason of the failed save comes first. Where it has no text, the status chooses the
    // wording: refused gives write-protected, any other gives not a regular file.
    std::string reason = pc::save_reason(pc::last_save_error());
    if (reason.empty()) reason = st == pc::Saved::refused ? "write-protected" : "not a regular file";
    os_error(path + ": not written (" + reason + ")");
  }
}

// The counterpart of read_data for texts, through the same conv_read_input. The three arrays have
// one entry per line of the response; the tuple does not tell whether its second column is dB or
// ohms.
py::tuple read_frd(const std::string& path) {
  const std::string bytes = read_bytes(path, kTextMaxBytes);
  ConvInput in;
  std::string msg;
  if (!conv_read_input(path, bytes, in, msg)) value_error(msg);
  // The mirror of the check in read_data: a measurement parses without complaint too, but then
  // in.t is not what was filled.
  if (in.data) value_error(path + ": a data file, not an FRD or ZMA text (tyrax.read_data reads it)");
  const ConvText& t = in.t;
  py::array_t<double> f(t.f.size()), m(t.mag.size()), d(t.f.size());
  std::memcpy(f.mutable_data(), t.f.data(), t.f.size() * sizeof(double));
  std::memcpy(m.mutable_data(), t.mag.data(), t.mag.size() * sizeof(double));
  // A text without phase leaves t.deg empty, so this column is filled entry by entry with 0
  // instead of being copied as a block like the other two.
  for (std::size_t i = 0; i < t.f.size(); ++i) d.mutable_data()[i] = t.deg.empty() ? 0.0 : t.deg[i];
  return py::make_tuple(f, m, d);
}

// --- the FFT pair -------------------------------------------------------------

C64 rfft(const F32& x) {
  // A two-dimensional array would otherwise pass with its total element count as n and be
  // transformed as one run.
  if (x.ndim() != 1) value_error("rfft: wants a one-dimensional array");
  const long n = static_cast<long>(x.size());
  if (!power_of_two(n) || n > 16384) value_error("rfft: n is not a power of two for fast (2 to 16384), n = " + std::to_string(n));
  // The transform works in place and gives n/2 + 1 complex bins, which need two floats more than
  // the n samples: 8 samples take 10 floats and come back as 5 bins. Working in b also leaves the
  // caller's array as it was.
  std::vector<float> b(static_cast<std::size_t>(n) + 2);
  std::memcpy(b.data(), x.data(), static_cast<std::size_t>(n) * sizeof(float));
  FAST(b.data(), static_cast<int>(n));
  return complex_of(b);
}

// The inverse of rfft, with the length worked out from the bins, so n is always even here.
py::array_t<float> irfft(const C64& X) {
  if (X.ndim() != 1) value_error("irfft: wants a one-dimensional array");
  // 5 bins give n = 8. A single bin gives 0 and an empty array gives -2, and power_of_two refuses
  // both before anything is allocated.
  const long n = 2 * (static_cast<long>(X.size()) - 1);
  if (!power_of_two(n) || n > 16384)
    value_error("irfft: n is not a power of two for fsst (2 to 16384): " + std::to_string(X.size()) + " bins");
  std::vector<float> b = packed_of(X);
  FSST(b.data(), static_cast<int>(n));
  py::array_t<float> out(n);
  // b holds n + 2 floats, the room the packed spectrum took. Only the first n are samples, so the
  // last two are left behind.
  std::memcpy(out.mutable_data(), b.data(), static_cast<std::size_t>(n) * sizeof(float));
  return out;
}

// --- the sweep ----------------------------------------------------------------

SweepPlan py_sweep_plan(std::optional<double> from_hz, std::optional<double> to_hz, std::optional<double> seconds,
                     std::optional<double> tail, std::optional<double> rate, std::optional<double> level,
                     std::optional<int> harmonics, double full_scale) {
  // Fills the same SweepOptions the command line does, but without its parser; an argument left as
  // None stays unset, and settle_sweep_options puts the default in its place.
  SweepOptions o;
  o.from = from_hz, o.to = to_hz, o.seconds = seconds, o.tail = tail, o.rate = rate, o.level = level;
  o.harmonics = harmonics;
  // The range is checked here because no words are parsed on this path. The message names the
  // option as the program does, with its dashes.
  if (harmonics && (*harmonics < 2 || *harmonics > 9))
    value_error("--harmonics: wants a whole number from 2 to 9, not " + std::to_string(*harmonics));
  SweepPlan p;
  std::string why;
  // The 0 stands for a back end with no rate of its own, and the final true for one that
  // resamples, so the rate is left to the caller or the default. full_scale is the limit the level
  // is settled against.
  if (!settle_sweep_options(o, 0, full_scale, p, why, true)) value_error(why);
  return p;
}

// Copies a record of exactly n samples, neither cut nor padded. A two-dimensional array is refused
// even if its element count is right. what is the argument's name for the message.
std::vector<float> vec_of(const F32& a, const char* what, int n) {
  if (a.ndim() != 1 || a.size() != n)
    value_error(std::string(what) + ": wants the plan's nrec = " + std::to_string(n) + " samples, not " +
                std::to_string(a.size()));
  return std::vector<float>(a.data(), a.data() + n);
}

// The plan is kept by value beside the result because hk, csv and wav need both. A SweepResult in
// Python thus does not depend on the SweepPlan object it was made from.
struct PySweep {
  SweepPlan plan;
  SweepResult r;
};

PySweep py_sweep_analyse(const SweepPlan& plan, const F32& y, std::optional<F32> ref) {
  PySweep s{plan, {}};
  std::vector<float> yv = vec_of(y, "y", plan.nrec);
  // Without a reference the divisor is the stimulus itself, generated again from the plan, so the
  // result then includes whatever lies between output and input.
  std::vector<float> rv = ref ? vec_of(*ref, "ref", plan.nrec) : sweep_signal(plan);
  for (float v : yv)
    if (!std::isfinite(v)) value_error("y: a sample that is not a finite number");
  s.r = sweep_analyse(plan, yv, rv);
  // On a fault nothing else in the result is set. Raising here means that a SweepResult which
  // reaches Python holds a finished analysis.
  if (!s.r.fault.empty()) value_error(s.r.fault);
  return s;
}

// --- calibration files, the loudspeaker fit -------------------------------------

py::dict read_cal(const std::string& path) {
  // 16 MiB, or 16777216 bytes, a limit of its own apart from the kTextMaxBytes of data files and
  // texts.
  const std::string bytes = read_bytes(path, 16L << 20);
  CalCurve c;
  std::string err;
  if (!parse_calfile(bytes, c, err)) value_error(path + ": " + err);
  const std::size_t n = c.points.size();
  // Three columns of equal length, filled together so that index i means the same point of the
  // curve in f, db and deg.
  py::array_t<double> f(n), db(n), deg(n);
  for (std::size_t i = 0; i < n; ++i) {
    f.mutable_data()[i] = c.points[i].f;
    db.mutable_data()[i] = c.points[i].db;
    deg.mutable_data()[i] = c.points[i].deg;
  }
  py::dict d;
  d["f"] = f, d["db"] = db, d["deg"] = deg;
  // A file need not state these two figures. None says so, where a number would look like one read
  // from the file.
  d["sensitivity"] = c.has_sensitivity ? py::cast(c.sensitivity) : py::none();
  d["sens_factor"] = c.has_sens_factor ? py::cast(c.sens_factor) : py::none();
  return d;
}

// Checks its arguments and the file's mode, hands the fit to conv_ts, and flattens the result into
// a dict. r is the series resistance in ohms that the impedance is worked out from.
py::dict ts_fit(const std::string& path, double r, std::optional<std::pair<double, double>> band, std::optional<double> re) {
  // Written as a negation so that NaN, for which every comparison is false, is refused along with
  // 0 and negative values. The checks on band and re below use the same form.
  if (!(r > 0)) value_error("--r wants a resistance above 0 ohms");
  const std::string bytes = read_bytes(path, kTextMaxBytes);
  ConvInput in;
  std::string msg;
  if (!conv_read_input(path, bytes, in, msg)) value_error(msg);
  if (!in.data) value_error(path + ": needs a data file; this is a text response");
  // The fit works from both channels of a stereo measurement, so a file with a single channel or a
  // stored ratio is turned away with its mode named.
  if (in.c.df.h.admode() != AdMode::Stereo)
    value_error(path + ": loudspeaker parameters need a stereo file; this one is a/d mode " +
                std::to_string(in.c.df.h.mode) + " (" + conv_mode_name(in.c.df.h.mode) + ")");
  TsOptions o;
  if (band) {
    // LO may be 0 but HI must lie strictly above LO: (0, 200) passes, (200, 200) does not. Without
    // a band, the limits in TsOptions keep their defaults.
    if (!(band->first >= 0) || !(band->second > band->first)) value_error("--band wants LO:HI in Hz, 0 <= LO < HI");
    o.f_lo = band->first, o.f_hi = band->second;
  }
  if (re) {
    if (!(*re > 0) || !std::isfinite(*re)) value_error("--re wants a resistance above 0 ohms");
    o.re = *re;
  }
  std::string why;
  std::optional<TsFit> t = conv_ts(in.c, r, why, o);
  if (!t) value_error(path + ": " + why);
  py::dict d;
  // The keys of the dict are the same for the three coil models; this word tells which model the
  // fit chose, and l2r2 is what remains after the two tests.
  const char* coil = t->coil == TsCoil::le ? "le" : t->coil == TsCoil::semi ? "semi" : "l2r2";
  d["coil"] = coil;
  d["re"] = t->re, d["le"] = t->le, d["ke"] = t->ke, d["ne"] = t->ne, d["l2"] = t->l2, d["r2"] = t->r2;
  d["fs"] = t->fs, d["qms"] = t->qms, d["res"] = t->res, d["qes"] = t->qes, d["qts"] = t->qts;
  d["bins"] = t->bins, d["f_lo"] = t->f_lo, d["f_hi"] = t->f_hi, d["rms_err"] = t->rms_err;
  d["json"] = conv_ts_json(in.c, r, *t);
  return d;
}

// --- the room figures -----------------------------------------------------------

py::dict room_of(const WavData& wav, const std::string& input, int bands, std::optional<double> from_hz,
                 std::optional<double> to_hz, int channel, bool reverse) {
  // The common end of room_file and room_array. Arguments left out keep the values RoomOptions
  // starts with.
  RoomOptions o;
  if (bands != 1 && bands != 3) value_error("--bands: wants 1 (octaves) or 3 (third octaves), not " + std::to_string(bands));
  o.bands = bands;
  if (from_hz) {
    if (!(*from_hz > 0)) value_error("--from: the frequency must be above 0 Hz");
    o.from = *from_hz;
  }
  if (to_hz) {
    if (!(*to_hz > 0)) value_error("--to: the frequency must be above 0 Hz");
    o.to = *to_hz;
  }
  // Compared after both ends are filled in, so a from_hz given alone is also held against the
  // default upper end. Equal ends are allowed.
  if (o.from > o.to) value_error("--from: above --to");
  if (channel < 1) value_error("--channel: wants a whole number from 1, not " + std::to_string(channel));
  o.channel = channel;
  o.reverse = reverse;
  RoomResult r;
  std::string why;
  if (!analyse_room(wav, o, r, why)) value_error(input + ": " + why);
  // A figure that could not be computed becomes None, so it cannot be mistaken for a measured 0.
  auto fig = [](const Figure& f) { return f.computed ? py::cast(f.value) : py::none(); };
  py::list rows;
  for (const RoomRow& row : r.rows) {
    py::dict d;
    // The broadband row belongs to no band, so both of its frequencies are None; a caller can pick
    // that row out by this.
    d["band_hz"] = row.broadband ? py::none() : py::cast(row.band.nominal);
    d["fm_hz"] = row.broadband ? py::none() : py::cast(row.band.fm);
    d["edt_s"] = fig(row.edt), d["t20_s"] = fig(row.t20), d["t30_s"] = fig(row.t30);
    d["c50_db"] = fig(row.c50), d["c80_db"] = fig(row.c80), d["d50"] = fig(row.d50), d["ts_ms"] = fig(row.ts);
    // Validity is separate from being computed: a figure may have a value and still be flagged
    // here. The flag under energy is the one stored with C80.
    d["valid"] = py::dict(py::arg("edt") = row.edt.valid, py::arg("t20") = row.t20.valid, py::arg("t30") = row.t30.valid,
                          py::arg("energy") = row.c80.valid);
    rows.append(d);
  }
  py::dict out;
  out["rows"] = rows;
  out["csv"] = room_csv(r);
  out["json"] = room_json(r, input);
  out["onset"] = r.onset;
  return out;
}

py::dict room_file(const std::string& path, int bands, std::optional<double> from_hz, std::optional<double> to_hz,
                   int channel, bool reverse) {
  // The limit is 1 GiB, far above that of the text files, as WAV recordings run long.
  const std::string bytes = read_bytes(path, 1L << 30);
  WavData wav;
  std::string why;
  if (!parse_wav(bytes, wav, why)) value_error(path + ": " + why);
  return room_of(wav, path, bands, from_hz, to_hz, channel, reverse);
}

// Dresses the array as a WAV file of one channel, so that it takes the same path through room_of
// as a file. Integer or single-precision input has been converted to double by the time it
// arrives.
py::dict room_array(const py::array_t<double, py::array::c_style | py::array::forcecast>& ir, double rate, int bands,
                    std::optional<double> from_hz, std::optional<double> to_hz, bool reverse) {
  if (ir.ndim() != 1) value_error("ir: wants a one-dimensional array");
  // The negated comparison catches NaN, and the second test infinity, which would pass the first.
  if (!(rate >= 8000) || !std::isfinite(rate)) value_error("rate: 8000 Hz or more");
  WavData wav;
  wav.rate = rate;
  // These describe the samples as they are held here, 64-bit floating point, and not the type of
  // the array the caller passed.
  wav.bits = 64;
  wav.is_float = true;
  wav.channels.emplace_back(ir.data(), ir.data() + ir.size());
  return room_of(wav, "ir", bands, from_hz, to_hz, 1, reverse);
}

// --- the directivity curves -----------------------------------------------------

using F64 = py::array_t<double, py::array::c_style | py::array::forcecast>;

// Copies into memory that numpy owns, so the curves can go out of scope when spin_of returns.
py::array_t<double> array_of(const std::vector<double>& v) {
  py::array_t<double> a(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

// The curves under the names of tyxspin's CSV header, the single figures,
// and the texts of OUT.spin.csv and OUT.spin.json.
py::dict spin_of(const SpinSet& set, const std::string& dir) {
  // The order is fixed: the figures are derived from the curves, and the texts further down use
  // the same c and g, so arrays, figures and texts agree.
  const SpinCurves c = spin_curves(set);
  const SpinFigures g = spin_figures(set, c);
  py::dict d;
  d["frequency_hz"] = array_of(c.f);
  // Pairs each dict key with the address of its curve. The pointers refer to members of c, which
  // lives until the function returns, and array_of copies from them before that. A further curve
  // needs only a line here to appear in the dict.
  const std::pair<const char*, const std::vector<double>*> curves[] = {
      {"on_axis", &c.on_axis},
      {"listening_window", &c.listening_window},
      {"early_reflections", &c.early_reflections},
      {"sound_power", &c.sound_power},
      {"predicted_in_room", &c.predicted_in_room},
      {"early_reflections_di", &c.early_reflections_di},
      {"sound_power_di", &c.sound_power_di},
      {"floor_bounce", &c.floor_bounce},
      {"ceiling_bounce", &c.ceiling_bounce},
      {"front_wall", &c.front_wall},
      {"side_wall", &c.side_wall},
      {"rear_wall", &c.rear_wall}};
  for (const auto& [name, v] : curves) d[name] = array_of(*v);
  py::list beams;
  for (const SpinFigures::Beam& b : g.beams)
    beams.append(py::dict(py::arg("hz") = b.hz, py::arg("horizontal") = b.horizontal, py::arg("vertical") = b.vertical));
  d["beam_widths"] = beams;
  // The flag tells whether the crossing was found at all; without it the frequency has no meaning
  // and None is given.
  d["sound_power_di_6db_hz"] = g.di_crosses ? py::cast(g.di_6db_hz) : py::none();
  // The deviation and the slope share one flag, so they are either both numbers or both None.
  d["listening_window_deviation_db"] = g.deviation_found ? py::cast(g.lw_deviation_db) : py::none();
  d["listening_window_slope_db_per_octave"] = g.deviation_found ? py::cast(g.lw_slope_db_per_octave) : py::none();
  d["name"] = set.name;
  d["csv"] = spin_csv(c);
  d["json"] = spin_json(set, c, g, dir);
  return d;
}

py::dict spin_dir(const std::string& dir, std::optional<double> from_hz, std::optional<double> to_hz,
                  std::optional<int> smooth) {
  SpinOptions o;
  if (from_hz) {
    if (!(*from_hz > 0)) value_error("--from: the frequency must be above 0 Hz");
    o.from = *from_hz;
  }
  if (to_hz) {
    if (!(*to_hz > 0)) value_error("--to: the frequency must be above 0 Hz");
    o.to = *to_hz;
  }
  // Compared only when both ends are above 0, so that an end which is not set does not make the
  // other one look out of order.
  if (o.from > 0 && o.to > 0 && o.from > o.to) value_error("--from: above --to");
  if (smooth) {
    if (*smooth < 1 || *smooth > 96)
      value_error("--smooth: wants 1/N, N a whole number from 1 to 96, not 1/" + std::to_string(*smooth));
    o.smooth = *smooth;
  }
  struct stat st;
  // Asked before the set is read, so that a missing folder is an OSError; what read_spin_set
  // refuses afterwards is a ValueError. stat follows symbolic links, so a link to a folder will
  // do.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) os_error(dir + ": not a folder");
  SpinSet set;
  std::string why;
  if (!read_spin_set(dir, o, set, why)) value_error(why);
  return spin_of(set, dir);
}

// Two orbits as arrays of dB, one row per angle -170 .. 180 in steps of 10.
py::dict spin_arrays(const F64& f, const F64& horizontal, const F64& vertical) {
  // Builds in memory the SpinSet that read_spin_set would make from a folder, then goes the same
  // way through spin_of. The checks come first because the loops below index the arrays without
  // bounds.
  if (f.ndim() != 1 || f.size() < 1) value_error("f: wants a one-dimensional array of frequencies");
  const py::ssize_t n = f.size();
  const double* fp = f.data();
  for (py::ssize_t k = 0; k < n; ++k) {
    if (!(fp[k] > 0) || !std::isfinite(fp[k])) value_error("f: the frequencies must be finite and above 0 Hz");
    // Strictly rising: a repeated frequency is refused as well as a falling one.
    if (k > 0 && !(fp[k] > fp[k - 1])) value_error("f: the frequencies must rise");
  }
  SpinSet set;
  set.name = "arrays";
  set.f.assign(fp, fp + n);
  // The index is also that of set.p2: 0 is the horizontal orbit and 1 the vertical.
  const F64* orbits[2] = {&horizontal, &vertical};
  const char* names[2] = {"horizontal", "vertical"};
  for (int o = 0; o < 2; ++o) {
    const F64& a = *orbits[o];
    // The number of dimensions is tested first, as shape(1) does not exist for a one-dimensional
    // array. The columns must match f one for one.
    if (a.ndim() != 2 || a.shape(0) != kAngles || a.shape(1) != n)
      value_error(std::string(names[o]) + ": wants an array of 36 rows (-170 .. 180 degrees) by " + std::to_string(n) +
                  " frequencies");
    set.p2[o].assign(kAngles, std::vector<double>(static_cast<std::size_t>(n)));
    for (int i = 0; i < kAngles; ++i) {
      // The vertical orbit's 0 and 180 degrees are the horizontal's.
      const int row = (o == 1 && (angle_of(i) == 0 || angle_of(i) == 180)) ? -1 : i;
      // The arrays are in C order, so angle i starts at i * n. With rows at -170 + 10 i degrees, i
      // = 17 is 0 and i = 35 is 180; for the vertical orbit those two are taken from the same rows
      // of the horizontal, since both orbits pass through these points.
      const double* src = row < 0 ? horizontal.data() + i * n : a.data() + i * n;
      for (py::ssize_t k = 0; k < n; ++k) {
        // The bound keeps the conversion below within a double: 3000 dB becomes 10^300 and -3000
        // dB becomes 10^-300, neither overflowing nor falling to 0.
        if (!std::isfinite(src[k]) || std::fabs(src[k]) > 3000)
          value_error(std::string(names[o]) + ": the level at " + std::to_string(angle_of(i)) +
                      " degrees is not a number within +-3000 dB");
        // The set holds power, not dB, hence the divisor 10: 20 dB is stored as 100 and -10 dB as
        // 0.1.
        set.p2[o][i][static_cast<std::size_t>(k)] = std::pow(10.0, src[k] / 10.0);
      }
    }
  }
  return spin_of(set, "arrays");
}

}  // namespace

// Runs once, when Python imports the module. The name tyrax here must match the name of the built
// library, or the import does not find its entry point.
PYBIND11_MODULE(tyrax, m) {
  m.doc() =
      "Tyrax's files, FFT, sweep analysis, calibration files and loudspeaker fit on numpy arrays,\n"
      "with the programs' own routines (the same bits) and their messages as exceptions.";
  m.attr("__version__") = cli::version();

  // No constructor is bound, so a Data comes only from read_data. pybind11 converts the vectors
  // into a new list at every access: appending to d.channels changes that list and not the object.
  py::class_<PyData>(m, "Data", "A measurement data file as tyrax's Rd_data reads it.")
      .def_readonly("channels", &PyData::channels,
                    "The stored spectra, one complex64 array of nfft/2 + 1 bins per channel (volts, or the ratio of a ratio mode).")
      .def_readonly("channel_names", &PyData::channel_names, "'a' and/or 'b', as channels.")
      .def_readonly("clock_us", &PyData::clock_us, "The sample period in microseconds.")
      .def_readonly("rate", &PyData::rate, "Samples per second, 1e6 / clock_us.")
      .def_readonly("df", &PyData::df, "The bin spacing in Hz.")
      .def_readonly("nfft", &PyData::nfft, "The FFT length.")
      .def_readonly("ad_mode", &PyData::ad_mode, "The a/d mode, 1 to 5.")
      .def_readonly("volt", &PyData::volt, "The output level in volts.")
      .def_readonly("navg", &PyData::navg, "The number of averages.")
      .def_readonly("delay_ms", &PyData::delay_ms, "The delay correction in milliseconds.")
      .def_readonly("label", &PyData::label, "The plot label, without its trailing blanks.")
      .def_readonly("form", &PyData::form, "'binary' or 'ascii'.")
      .def_readonly("date", &PyData::date, "When the file was last written (UTC, ISO 8601): the file stores no date.");

  m.def("read_data", &read_data, py::arg("path"),
        "Reads a data file of either form. ValueError with tyxconv's message for a file that is not one; OSError when it cannot be read.");
  // The defaults belong together: mode 1 carries one channel, so a list of a single spectrum is
  // enough, and 20 microseconds is the shortest clock the check accepts.
  m.def("write_data", &write_data, py::arg("path"), py::arg("channels"), py::arg("clock_us") = 20, py::arg("ad_mode") = 1,
        py::arg("label") = "", py::arg("volt") = 5.0, py::arg("navg") = 1, py::arg("delay_ms") = 0.0,
        py::arg("form") = "binary",
        "Writes a data file tyrax's Rd_data and tyxconv read: channels as Data.channels for the a/d mode (1 A, 2 B, 3 A and B, 4 and 5 ratios: one).\n"
        "The file is replaced whole or not at all.");
  m.def("read_frd", &read_frd, py::arg("path"),
        "Reads an FRD or ZMA text file: (frequency in Hz, dB or ohms, degrees) as numpy arrays.");
  m.def("rfft", &rfft, py::arg("x"),
        "The programs' forward FFT (unscaled, e^(-2 pi i jk/n)) of n real samples, n a power of two up to 16384: n/2 + 1 complex64 bins.");
  m.def("irfft", &irfft, py::arg("X"), "The inverse of rfft, scaled by 1/n: n float32 samples.");

  // Also without a constructor and read-only, so a plan passed to sweep_analyse has been through
  // settle_sweep_options and its lengths agree with one another.
  py::class_<SweepPlan>(m, "SweepPlan", "tyxsweep's plan of a sweep.")
      .def_readonly("f1", &SweepPlan::f1).def_readonly("f2", &SweepPlan::f2).def_readonly("rate", &SweepPlan::rate)
      .def_readonly("level", &SweepPlan::level).def_readonly("seconds", &SweepPlan::t).def_readonly("L", &SweepPlan::l)
      .def_readonly("f0", &SweepPlan::f0).def_readonly("lead", &SweepPlan::lead).def_readonly("nsweep", &SweepPlan::nsweep)
      .def_readonly("ntail", &SweepPlan::ntail).def_readonly("nrec", &SweepPlan::nrec)
      .def_readonly("harmonics", &SweepPlan::harmonics)
      .def("signal", [](const SweepPlan& p) {
        std::vector<float> x = sweep_signal(p);
        py::array_t<float> a(static_cast<py::ssize_t>(x.size()));
        std::memcpy(a.mutable_data(), x.data(), x.size() * sizeof(float));
        return a;
      }, "The stimulus: nrec float32 samples in volts, the sweep then zeros.");
  // Keyword arguments only: they are mostly plain numbers, and a swapped pair would be hard to
  // notice. full_scale stands in for the output's range, which the program would know from its
  // back end.
  m.def("sweep_plan", &py_sweep_plan, py::kw_only(), py::arg("from_hz") = py::none(), py::arg("to_hz") = py::none(),
        py::arg("seconds") = py::none(), py::arg("tail") = py::none(), py::arg("rate") = py::none(),
        py::arg("level") = py::none(), py::arg("harmonics") = py::none(), py::arg("full_scale") = 10.0,
        "The plan tyxsweep makes of its options, with its defaults (20 Hz to 20 kHz at most 0.45 of the rate, 2 s, 0.5 s tail,\n"
        "48000 Hz, 1 V, K = 5 cut to what fits); ValueError with its message.");

  // The array properties are built anew at each access, so code that reads one in a loop does
  // better to keep it in a variable. Changing such an array does not change the result.
  py::class_<PySweep>(m, "SweepResult", "What tyxsweep's analysis makes of one take.")
      .def_property_readonly("ir", [](const PySweep& s) {
        py::array_t<float> a(static_cast<py::ssize_t>(s.r.ir.size()));
        std::memcpy(a.mutable_data(), s.r.ir.data(), s.r.ir.size() * sizeof(float));
        return a;
      }, "The linear impulse response as OUT.ir.wav holds it (float32).")
      .def_property_readonly("ir_zero", [](const PySweep& s) { return s.r.ir_zero; }, "The index of time 0 in ir.")
      .def_property_readonly("f", [](const PySweep& s) {
        std::vector<double> f;
        for (const SweepRow& row : s.r.rows) f.push_back(row.f);
        // Given a count and a pointer with no owner, array_t copies the values, so the local
        // vector may end with the lambda. h1 relies on the same.
        return py::array_t<double>(static_cast<py::ssize_t>(f.size()), f.data());
      }, "The excitation frequencies, 48 to the octave.")
      .def_property_readonly("h1", [](const PySweep& s) {
        std::vector<std::complex<double>> h;
        for (const SweepRow& row : s.r.rows) h.push_back(row.h1);
        return py::array_t<std::complex<double>>(static_cast<py::ssize_t>(h.size()), h.data());
      }, "The fundamental's response at f.")
      .def_property_readonly("hk", [](const PySweep& s) {
        // Harmonics start at the second, so K = 5 gives 4 rows. The test keeps the unsigned
        // subtraction from going below 0 when the plan has none.
        const std::size_t k = s.plan.harmonics > 1 ? static_cast<std::size_t>(s.plan.harmonics - 1) : 0;
        py::array_t<std::complex<double>> a({static_cast<py::ssize_t>(k), static_cast<py::ssize_t>(s.r.rows.size())});
        // The unchecked view does no bounds tests. The loops run over the same two sizes the array
        // was made with, and each row's hk must hold K - 1 entries.
        auto v = a.mutable_unchecked<2>();
        for (std::size_t j = 0; j < s.r.rows.size(); ++j)
          for (std::size_t i = 0; i < k; ++i) {
            // i = 0 is H2. The result is stored by frequency and then harmonic, and is turned
            // round here to one row per harmonic.
            const auto& h = s.r.rows[j].hk[i];
            v(i, j) = h ? *h : std::complex<double>(NAN, NAN);
          }
        return a;
      }, "H2 .. HK at k f, one row per harmonic; NaN where k f lies above f2.")
      .def_property_readonly("latency", [](const PySweep& s) { return s.r.latency; })
      .def_property_readonly("noise_rms", [](const PySweep& s) { return s.r.noise_rms; })
      .def_property_readonly("snr_db", [](const PySweep& s) { return s.r.snr_db; })
      .def_property_readonly("thd_1k", [](const PySweep& s) { return s.r.thd_1k; })
      .def("csv", [](const PySweep& s, const std::string& run) {
        std::string t = sweep_csv(s.plan, s.r);
        return run.empty() ? t : sweep_mark_run("x.csv", t, run);
      }, py::arg("run") = "", "The text of tyxsweep's OUT.csv; with run, marked by that run id as the program marks its set.")
      .def("wav", [](const PySweep& s, const std::string& run) {
        std::string b = sweep_wav(s.plan, s.r);
        // Returned as bytes because pybind11 would decode a plain std::string as UTF-8, which the
        // samples of a WAV file are not.
        return py::bytes(run.empty() ? b : sweep_mark_run("x.wav", b, run));
      }, py::arg("run") = "", "The bytes of tyxsweep's OUT.ir.wav; with run, marked as the program marks its set.");
  m.def("sweep_analyse", &py_sweep_analyse, py::arg("plan"), py::arg("y"), py::arg("ref") = py::none(),
        "Analyses a take: y the recorded channel (nrec samples, volts), ref the divisor (default the plan's own sweep).");

  m.def("room_file", &room_file, py::arg("path"), py::arg("bands") = 1, py::arg("from_hz") = py::none(),
        py::arg("to_hz") = py::none(), py::arg("channel") = 1, py::arg("reverse") = false,
        "tyxroom's figures of an impulse response WAV file: rows (per band, then broadband: EDT, T20, T30 in s, C50, C80\n"
        "in dB, D50, Ts in ms, None where not computed, and their validity), and csv and json, the texts of its files.");
  // Has no channel argument, as room_array makes a single channel and always asks for the first.
  m.def("room", &room_array, py::arg("ir"), py::arg("rate"), py::arg("bands") = 1, py::arg("from_hz") = py::none(),
        py::arg("to_hz") = py::none(), py::arg("reverse") = false,
        "The same figures of an impulse response as an array (any scale) at rate samples per second.");
  m.def("read_cal", &read_cal, py::arg("path"),
        "Reads a calibration file: dict of f (Hz), db (with sensitivity and Sens Factor), deg (unwrapped), sensitivity, sens_factor.");
  // r has no default: the impedance scales with the resistance used in the measurement, which the
  // caller has to supply.
  m.def("ts_fit", &ts_fit, py::arg("path"), py::arg("r"), py::arg("band") = py::none(), py::arg("re") = py::none(),
        "The loudspeaker parameters of a stereo impedance measurement behind r ohms, as tyxconv --ts fits them.");

  m.def("spin", &spin_dir, py::arg("dir"), py::kw_only(), py::arg("from_hz") = py::none(), py::arg("to_hz") = py::none(),
        py::arg("smooth") = py::none(),
        "tyxspin's directivity curves of a folder of NAME_H<deg>.frd and NAME_V<deg>.frd (smooth N: 1/N octave):\n"
        "frequency_hz and each curve of OUT.spin.csv as arrays (dB), beam_widths (per octave, degrees),\n"
        "sound_power_di_6db_hz, listening_window_deviation_db (None when not found), and csv and json, the\n"
        "texts of tyxspin's OUT.spin.csv and OUT.spin.json.");
  m.def("spin_curves", &spin_arrays, py::arg("f"), py::arg("horizontal"), py::arg("vertical"),
        "The same curves of two orbits given as arrays: f rising (Hz), horizontal and vertical of 36 rows by len(f)\n"
        "levels in dB, row i at -170 + 10 i degrees (negative vertical angles below the axis); the vertical's\n"
        "rows for 0 and 180 degrees are not read (the horizontal's are).");
}
