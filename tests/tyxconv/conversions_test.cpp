// tyxconv on files the real tyrax saved: the FRD and ZMA rows against the
// device model's formulas, the WAV as scipy and soxi read it against the
// loop's impulse, the CSV through Python's csv module, the picture's pixels;
// then the refusals (message, status, no output, an old output kept) and
// a few thousand truncated and mutated files.
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/plot_pixels.h"
#include "e2e/run_tyrax.h"
#include "e2e/scripts.h"
#include "files/datafile.h"
#include "pc/font.h"
#include "pc/video.h"
#include "tyxconv/convert.h"
#include "tyxconv/tsfit.h"
#include "tyxconv/picture_reader.h"

namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;

using support::shell;
using namespace pictures;


struct Conv {
  int status = -1;
  std::string out, err;
};
// tyxconv with args, run in dir.
Conv tyxconv(const fs::path& dir, const std::string& args) {
  std::string cmd = "cd '" + dir.string() + "' && " TYXCONV_BIN " " + args + " >conv.out 2>conv.err";
  int st = std::system(cmd.c_str());
  Conv c;
  c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  c.out = support::slurp(dir / "conv.out");
  c.err = support::slurp(dir / "conv.err");
  return c;
}

std::string save(const std::string& name, char f) { return "<Esc>ks" + name + "<Enter>" + f + " "; }

// The keys of tyxconv --ts --json, in order (the top README's table).
std::vector<std::string> ts_json_keys() {
  return {"file",         "series_resistor_ohm", "re_ohm",        "le_mh",          "fs_hz",          "qms",
          "qes",          "qts",                 "res_ohm",       "bins",           "f_lo_hz",        "f_hi_hz",
          "rms_error",    "re_given",            "coil",          "k_ohm_sn",       "n",              "l2_mh",
          "r2_ohm",       "rms_error_le",        "rms_error_semi", "rms_error_l2r2", "method",         "added_mass_g",
          "box_litres",   "fs2_hz",              "qes2",          "rms_error2",     "sd_cm2",         "mms_g",
          "cms_mm_per_n", "rms_kg_per_s",        "bl_tm",         "vas_litres"};
}

e2e::Options device(const std::string& dut, const std::string& title = "") {
  e2e::Options o;
  o.env["TYRAX_ADC"] = dut.empty() ? "loop" : "model";
  if (!dut.empty()) o.env["TYRAX_DUT"] = dut;
  if (!title.empty()) o.files["tyxdef.sav"] = setup_with_title(title);
  return o;
}

// The rows of an FRD or ZMA file read plainly: comments start with '*'.
struct Row {
  double f, v, deg;
};
std::vector<Row> rows(const std::string& text, std::vector<std::string>* comments = nullptr) {
  std::vector<Row> r;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l[0] == '*') {
      if (comments) comments->push_back(l);
      continue;
    }
    Row x;
    if (std::sscanf(l.c_str(), "%lf %lf %lf", &x.f, &x.v, &x.deg) == 3) r.push_back(x);
    else ADD_FAILURE() << "not a row: " << l;
  }
  return r;
}

double deg(cd z) { return std::arg(z) * 180 / kPi; }
double deg_diff(double a, double b) { return std::fabs(std::remainder(a - b, 360.0)); }

// What the input reads of the output, per count: the measurement divides by
// the stimulus counted at 10/32767 V, the input reads 10/32768 V per count.
constexpr double kLoopGain = 32767.0 / 32768.0;

// A second-order lowpass, gain 0.5, saved in both forms, as FRD: one row per
// bin from 1 to nfft/2 - 1 on the bin grid, 20 log10 |H| and arg H of the
// model's own formula, and the comments naming the file and its label.
TEST(Tyxconv, FrdOfALowpassIsTheModelsResponse) {
  auto r = e2e::run(" mf" + save("lp", 'b') + save("lpa", 'a') + "<Esc>q",
                    device("gain=0.5;lp=2000,0.707", "lowpass 2 kHz"));
  ASSERT_EQ(r.status, 0) << r.dump();
  for (const char* name : {"lp", "lpa"}) {
    SCOPED_TRACE(name);
    Conv c = tyxconv(r.dir, std::string(name) + " --frd out.frd");
    ASSERT_EQ(c.status, 0) << c.err;
    std::vector<std::string> com;
    auto rs = rows(r.file("out.frd"), &com);
    EXPECT_EQ(com[0], std::string("* file: ") + name);
    EXPECT_EQ(com[1], "* mode: 1 (channel A)");
    EXPECT_EQ(com[2], "* nfft: 512");
    EXPECT_EQ(com[3], "* clock: 20 us (50000 Hz)");
    EXPECT_EQ(com[4], "* volt: 5");
    EXPECT_EQ(com[5], "* label: lowpass 2 kHz");
    ASSERT_EQ(rs.size(), 255u);
    double worst_db = 0, worst_deg = 0;
    for (std::size_t i = 0; i < rs.size(); ++i) {
      double f = (i + 1) * 50000.0 / 512;
      double x = f / 2000;
      cd h = kLoopGain * 0.5 / cd(1 - x * x, x / 0.707);
      EXPECT_NEAR(rs[i].f, f, 1e-4);
      worst_db = std::max(worst_db, std::fabs(rs[i].v - 20 * std::log10(std::abs(h))));
      worst_deg = std::max(worst_deg, deg_diff(rs[i].deg, deg(h)));
      EXPECT_TRUE(rs[i].deg > -180 && rs[i].deg <= 180) << rs[i].deg;
    }
    EXPECT_LT(worst_db, 0.01);
    EXPECT_LT(worst_deg, 0.1);
  }

  // The picture: the frame's size, the curve colour in both boxes (the
  // magnitude box above y 445, the phase box below 505), a title.
  ASSERT_EQ(tyxconv(r.dir, "lp --png lp.png").status, 0);
  pc::Image img;
  ASSERT_TRUE(pc::read_png((r.dir / "lp.png").string(), img));
  EXPECT_EQ(img.width, 1200);
  EXPECT_EQ(img.height, 800);
  EXPECT_GT(near_count(img, kFirst, 0, 445), 900);    // magnitude, a curve across the box
  EXPECT_GT(near_count(img, kFirst, 505, 800), 900);  // phase
  EXPECT_EQ(near_count(img, kSecond, 0, 800), 0);     // one channel only
  EXPECT_GT(near_count(img, {26, 26, 26}, 0, 30), 40);  // the label as the title

  // The other forms and the looks: --png writes PNG whatever the name; a
  // dark SVG of another size with the level window asked for; a PDF whose
  // text pdftotext finds, rendered by pdftoppm.
  ASSERT_EQ(tyxconv(r.dir, "lp --png lp.svg").status, 0);
  EXPECT_EQ(support::slurp(r.dir / "lp.svg").substr(1, 3), "PNG");
  Conv d = tyxconv(r.dir, "lp --plot dark.svg --theme dark --size 800x500 --range -30:10 --title 'a lowpass'");
  ASSERT_EQ(d.status, 0) << d.err;
  const std::string svg_text = r.file("dark.svg");
  EXPECT_NE(svg_text.find("width=\"800\" height=\"500\""), std::string::npos);
  EXPECT_NE(svg_text.find("fill=\"#16181c\""), std::string::npos);  // the dark background
  Svg svg = read_svg(r.dir / "dark.svg");
  for (const char* t : {"a lowpass", "-30", "-20", "-10", "0 dB", "10", "frequency (Hz)", "magnitude (dB)"})
    EXPECT_TRUE(svg.has_text(t, "#e8e8e8")) << t;
  EXPECT_FALSE(svg.has_text("-40", "#e8e8e8"));
  EXPECT_EQ(shell("rsvg-convert '" + (r.dir / "dark.svg").string() + "' -o '" + (r.dir / "dark.png").string() + "' 2>&1"), "");
  ASSERT_TRUE(pc::read_png((r.dir / "dark.png").string(), img));
  EXPECT_EQ(img.width, 800);
  ASSERT_EQ(tyxconv(r.dir, "lp --plot lp.pdf --title 'a lowpass'").status, 0);
  const std::string pdf = shell("pdftotext '" + (r.dir / "lp.pdf").string() + "' - 2>&1");
  for (const char* t : {"a lowpass", "frequency (Hz)", "phase (degrees)", "20k"}) EXPECT_NE(pdf.find(t), std::string::npos) << t << pdf;
  EXPECT_EQ(shell("pdftoppm -png -r 36 -singlefile '" + (r.dir / "lp.pdf").string() + "' '" + (r.dir / "pdf").string() + "' 2>&1"), "");
  ASSERT_TRUE(pc::read_png((r.dir / "pdf.png").string(), img));
  EXPECT_EQ(img.width, 600);
  EXPECT_GT(near_count(img, kFirst, 0, img.height), 200);
  e2e::cleanup(r);
}

// The impedance of the loudspeaker-like load behind 10 ohms, from a stereo
// file in both forms: |Z| and arg Z of the model's load; a resistor of
// 1000 ohms given in its place scales |Z| by 100; the CSV has both channels and
// agrees with itself as Python's csv module reads it; the picture both colours.
TEST(Tyxconv, ZmaOfALoadIsTheModelsImpedance) {
  auto r = e2e::run(" ads<Esc>mf" + save("z", 'b') + save("za", 'a') + "<Esc>q",
                    device("zload=6,0.5,40,3,0.5;rseries=10"));
  ASSERT_EQ(r.status, 0) << r.dump();
  for (const char* name : {"z", "za"}) {
    SCOPED_TRACE(name);
    Conv c = tyxconv(r.dir, std::string(name) + " --zma out.zma --r 10");
    ASSERT_EQ(c.status, 0) << c.err;
    auto rs = rows(r.file("out.zma"));
    ASSERT_EQ(rs.size(), 255u);
    for (const Row& x : rs) {
      double f = x.f;
      double res = 6 * 3 / 0.5;
      cd z = cd(6, 2 * kPi * f * 0.5e-3) + res / cd(1, 3 * (f / 40 - 40 / f));
      EXPECT_NEAR(x.v / std::abs(z), 1.0, 1e-3) << f;
      EXPECT_LT(deg_diff(x.deg, deg(z)), 0.1) << f;
    }
    ASSERT_EQ(tyxconv(r.dir, std::string(name) + " --zma k.zma --r 1000").status, 0);
    auto k = rows(r.file("k.zma"));
    ASSERT_EQ(k.size(), rs.size());
    EXPECT_NEAR(k[10].v / rs[10].v, 100.0, 1e-3);
  }

  ASSERT_EQ(tyxconv(r.dir, "z --csv z.csv").status, 0);
  std::istringstream csv(shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxconv/read_outputs.py csv '" +
                               (r.dir / "z.csv").string() + "' 2>&1"));
  int cols = 0, nrows = 0;
  std::string header;
  double ddb = 1, ddeg = 1;
  csv >> cols >> nrows >> header >> ddb >> ddeg;
  EXPECT_EQ(cols, 9);
  EXPECT_EQ(nrows, 255);
  EXPECT_EQ(header, "frequency_hz,a_re,a_im,a_db,a_deg,b_re,b_im,b_db,b_deg");
  EXPECT_LT(ddb, 1e-3);
  EXPECT_LT(ddeg, 1e-3);

  ASSERT_EQ(tyxconv(r.dir, "z --png z.png").status, 0);
  pc::Image img;
  ASSERT_TRUE(pc::read_png((r.dir / "z.png").string(), img));
  EXPECT_GT(near_count(img, kFirst, 0, 800), 900);
  EXPECT_GT(near_count(img, kSecond, 0, 800), 900);
  e2e::cleanup(r);
}

// The loop answers volt * 32767/32768 in every bin but DC, so the impulse
// response is g (delta - 1/n): (n-1)/n g at t = 0 and -g/n elsewhere, at the
// clock's rate, 32-bit float, one channel per stored channel, as scipy and
// soxi read it.
TEST(Tyxconv, WavOfTheLoopIsItsImpulse) {
  auto r = e2e::run(" mf" + save("m", 'b') + "<Esc>ads<Esc>mf" + save("s", 'b') + "<Esc>q", device(""));
  ASSERT_EQ(r.status, 0) << r.dump();
  const struct {
    const char* args;
    int channels;
  } cases[] = {{"m --wav out.wav", 1}, {"s --wav out.wav", 2}, {"s --wav out.wav --channel b", 1}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args);
    Conv c = tyxconv(r.dir, k.args);
    ASSERT_EQ(c.status, 0) << c.err;
    std::istringstream in(shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxconv/read_outputs.py wav '" +
                                (r.dir / "out.wav").string() + "' 2>&1"));
    int rate = 0, nch = 0, frames = 0;
    std::string dtype;
    in >> rate >> dtype >> nch >> frames;
    EXPECT_EQ(rate, 50000);
    EXPECT_EQ(dtype, "float32");
    EXPECT_EQ(nch, k.channels);
    ASSERT_EQ(frames, 512);
    double worst = 0;
    for (int i = 0; i < frames; ++i)
      for (int j = 0; j < nch; ++j) {
        double v = 0;
        in >> v;
        double want = i == 0 ? 511.0 / 512 * kLoopGain : -kLoopGain / 512;
        worst = std::max(worst, std::fabs(v - want));
      }
    EXPECT_LT(worst, 1e-6);
    std::string soxi = shell("soxi '" + (r.dir / "out.wav").string() + "' 2>&1");
    EXPECT_NE(soxi.find("Channels       : " + std::to_string(k.channels)), std::string::npos) << soxi;
    EXPECT_NE(soxi.find("Sample Rate    : 50000"), std::string::npos) << soxi;
    EXPECT_NE(soxi.find("512 samples"), std::string::npos) << soxi;
    EXPECT_NE(soxi.find("Sample Encoding: 32-bit Floating Point PCM"), std::string::npos) << soxi;
  }
  e2e::cleanup(r);
}

// The loudspeaker-like load behind 10 ohms, measured in stereo at the longest
// stereo record (nfft 8192, bins of 6.1 Hz, so the 40 Hz resonance is a few
// bins wide) and saved: --ts gives back the model's parameters, as text and
// as JSON read by Python's json module, the two agreeing.
TEST(Tyxconv, LoudspeakerParametersOfTheModelsLoad) {
  auto r = e2e::run(" ads<Esc>afh<Esc>mf" + save("z", 'b') + "<Esc>q", device("zload=6,0.5,40,3,0.5;rseries=10"));
  ASSERT_EQ(r.status, 0) << r.dump();
  Conv c = tyxconv(r.dir, "z --ts --r 10");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "");
  std::map<std::string, double> text;
  std::istringstream in(c.out);
  std::string l;
  std::getline(in, l);
  EXPECT_EQ(l, "loudspeaker parameters of z (series resistor 10 ohms)");
  for (const char* name : {"Re", "Le", "fs", "Qms", "Qes", "Qts", "Res"}) {
    std::string got;
    ASSERT_TRUE(in >> got >> text[name]) << c.out;
    EXPECT_EQ(got, name);
    std::getline(in, l);  // the unit
  }
  std::getline(in, l);
  EXPECT_EQ(l.rfind("fitted to 4095 bins from 6.1 to 24993.9 Hz; rms error ", 0), 0u) << l;
  std::getline(in, l);
  EXPECT_EQ(l.rfind("voice coil: a plain inductance Le (rms error with Le ", 0), 0u) << l;

  // With a picture: the same parameters printed, the measured impedance in
  // ohms and the fit over it, both peaking at Re + Res = 42 ohms at 40 Hz.
  Conv p = tyxconv(r.dir, "z --ts --r 10 --plot fit.svg");
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out, c.out);
  Svg svg = read_svg(r.dir / "fit.svg");
  ASSERT_EQ(svg.frames.size(), 2u);
  EXPECT_TRUE(svg.has_text("impedance (ohms)", "#1a1a1a"));
  EXPECT_TRUE(svg.has_text("measured", "#1f77b4"));
  EXPECT_TRUE(svg.has_text("fit", "#d62728"));
  double top[2] = {1e9, 1e9};
  for (const SvgCurve& k : svg.curves)
    if (svg.box_of(k) == 0) top[k.colour == "#1f77b4" ? 0 : 1] = std::min(top[k.colour == "#1f77b4" ? 0 : 1], k.y0);
  const Frame& f = svg.frames[0];
  EXPECT_NEAR(top[0], top[1], 0.01 * (f.y1 - f.y0));
  // The window: 0 to 1.1 times the peak, so the peak stands at 1/1.1 of the box.
  EXPECT_NEAR((f.y1 - top[0]) / (f.y1 - f.y0), 1 / 1.1, 0.01);

  Conv j = tyxconv(r.dir, "z --ts --r 10 --json");
  ASSERT_EQ(j.status, 0) << j.err;
  std::ofstream(r.dir / "ts.json") << j.out;
  std::istringstream py(shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxconv/read_outputs.py json '" +
                              (r.dir / "ts.json").string() + "' 2>&1"));
  std::map<std::string, std::string> js;
  std::vector<std::string> keys;
  for (std::string k, v; py >> k >> v;) {
    keys.push_back(k);
    js[k] = v;
  }
  EXPECT_EQ(keys, ts_json_keys()) << j.out;
  EXPECT_EQ(js["file"], "z");
  EXPECT_EQ(js["bins"], "4095");
  // A lossless coil: the plain form, the others null, no second measurement.
  EXPECT_EQ(js["coil"], "le");
  EXPECT_EQ(js["re_given"], "False");
  for (const char* k : {"k_ohm_sn", "n", "l2_mh", "r2_ohm", "method", "mms_g", "bl_tm", "vas_litres"})
    EXPECT_EQ(js[k], "None") << k;
  const struct {
    const char* name;  // in the text
    const char* key;   // in the JSON
    double want, tol;  // relative
  } want[] = {{"Re", "re_ohm", 6, 0.01},   {"fs", "fs_hz", 40, 0.01},    {"Qms", "qms", 3, 0.02},
              {"Qes", "qes", 0.5, 0.02},   {"Qts", "qts", 3 * 0.5 / 3.5, 0.02}, {"Le", "le_mh", 0.5, 0.05},
              {"Res", "res_ohm", 36, 0.02}};
  for (const auto& w : want) {
    SCOPED_TRACE(w.name);
    double v = std::stod(js[w.key]);
    EXPECT_NEAR(v / w.want, 1, w.tol);
    EXPECT_NEAR(text[w.name], v, 5e-5);  // the text's four decimals
  }
  EXPECT_LT(std::stod(js["rms_error"]), 1e-4);
  e2e::cleanup(r);
}

// The README's examples of --ts print what the README shows them printing:
// the section's sh blocks run in order in one directory (tyrax under
// build/), each one followed by a "prints" block checked against its first
// tyxconv --ts line (the first block's is the lossless load's).
TEST(Tyxconv, ReadmeShowsWhatTsPrints) {
  const std::string md = support::slurp(fs::path(TYRAX_SOURCE_DIR) / "README.md");
  const std::size_t head = md.find("### Loudspeaker parameters");
  ASSERT_NE(head, std::string::npos);
  const std::size_t end = md.find("\n## ", head);
  support::ScratchDir dir("tyxconv_readme");
  fs::create_directory_symlink(fs::path(TYXCONV_BIN).parent_path(), dir / "build");
  int shown = 0;
  for (std::size_t sh = md.find("```sh\n", head); sh < end; sh = md.find("```sh\n", sh + 6)) {
    const std::size_t sh_end = md.find("```\n", sh + 6);
    const std::string block = md.substr(sh + 6, sh_end - sh - 6);
    SCOPED_TRACE(block);
    std::ofstream(dir / "example.sh") << block;
    std::string run = "cd '" + dir.path().string() + "' && env -i PATH=/usr/bin:/bin HOME='" + dir.path().string() +
                      "' sh -e example.sh >/dev/null 2>&1 </dev/null";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const std::string mark = "```\n\nprints\n\n```\n";
    if (md.compare(sh_end, mark.size(), mark) != 0) continue;
    const std::size_t out = sh_end + mark.size(), out_end = md.find("```\n", out);
    const std::size_t cmd = block.find("build/tyxconv ");
    ASSERT_NE(cmd, std::string::npos);
    const std::string line = block.substr(cmd + 14, block.find('\n', cmd) - cmd - 14);
    ASSERT_NE(line.find("--ts"), std::string::npos) << line;
    Conv c = tyxconv(dir.path(), line);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.err, "");
    EXPECT_EQ(c.out, md.substr(out, out_end - out));
    ++shown;
  }
  EXPECT_EQ(shown, 3);
  EXPECT_NE(md.find("build/tyxconv driver --ts --r 10\n", head), std::string::npos);
}

// Smoothing on files the program saved: the loop's flat response stays flat
// to 1e-4 dB at every width; a lowpass smoothed to 1/3 octave is what numpy
// makes of its unsmoothed rows, the phase as it was; CSV and PNG take it too.
TEST(Tyxconv, SmoothedResponses) {
  auto loop = e2e::run(" mf" + save("flat", 'b') + "<Esc>q", device(""));
  ASSERT_EQ(loop.status, 0) << loop.dump();
  ASSERT_EQ(tyxconv(loop.dir, "flat --frd raw.frd").status, 0);
  const auto raw = rows(loop.file("raw.frd"));
  ASSERT_EQ(raw.size(), 255u);
  for (const char* n : {"1/1", "1/3", "1/6", "1/24", "1/48"}) {
    SCOPED_TRACE(n);
    Conv c = tyxconv(loop.dir, std::string("flat --frd s.frd --smooth ") + n);
    ASSERT_EQ(c.status, 0) << c.err;
    auto sm = rows(loop.file("s.frd"));
    ASSERT_EQ(sm.size(), raw.size());
    for (std::size_t i = 0; i < sm.size(); ++i) {
      EXPECT_NEAR(sm[i].v, 20 * std::log10(kLoopGain), 1e-4) << sm[i].f;
      EXPECT_EQ(sm[i].deg, raw[i].deg) << sm[i].f;
    }
  }
  e2e::cleanup(loop);

  auto r = e2e::run(" mf" + save("lp", 'b') + "<Esc>q", device("gain=0.5;lp=2000,0.707"));
  ASSERT_EQ(r.status, 0) << r.dump();
  ASSERT_EQ(tyxconv(r.dir, "lp --frd raw.frd").status, 0);
  ASSERT_EQ(tyxconv(r.dir, "lp --frd s.frd --smooth 1/3").status, 0);
  auto sm = rows(r.file("s.frd"));
  std::istringstream py(shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxconv/read_outputs.py smooth '" +
                              (r.dir / "raw.frd").string() + "' 3 2>&1"));
  auto want = rows(py.str());
  ASSERT_EQ(sm.size(), want.size());
  double worst = 0;
  for (std::size_t i = 0; i < sm.size(); ++i) {
    EXPECT_NEAR(sm[i].f, want[i].f, 1e-9);
    EXPECT_EQ(sm[i].deg, want[i].deg);
    worst = std::max(worst, std::fabs(sm[i].v - want[i].v));
  }
  EXPECT_LT(worst, 1e-3);
  // Where the slope bends, a band's power mean lies above its centre's value.
  EXPECT_GT(sm[60].v - rows(r.file("raw.frd"))[60].v, 0.01);

  ASSERT_EQ(tyxconv(r.dir, "lp --csv s.csv --smooth 1/3").status, 0);
  std::istringstream csv(shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxconv/read_outputs.py csv '" +
                               (r.dir / "s.csv").string() + "' 2>&1"));
  int cols = 0, nrows = 0;
  std::string header;
  double ddb = 1, ddeg = 1;
  csv >> cols >> nrows >> header >> ddb >> ddeg;
  EXPECT_EQ(nrows, 255);
  EXPECT_LT(ddb, 1e-3);  // Re and Im carry the smoothed magnitude
  EXPECT_LT(ddeg, 1e-3);
  std::istringstream crow(r.file("s.csv"));
  std::string line;
  std::getline(crow, line);
  for (std::size_t i = 0; i < 3 && std::getline(crow, line); ++i) {
    double f, re, im, db, dg;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf", &f, &re, &im, &db, &dg), 5) << line;
    EXPECT_NEAR(db, sm[i].v, 1e-4);
    EXPECT_NEAR(dg, sm[i].deg, 1e-4);
  }
  EXPECT_EQ(tyxconv(r.dir, "lp --png s.png --smooth 1/6").status, 0);
  pc::Image img;
  EXPECT_TRUE(pc::read_png((r.dir / "s.png").string(), img));
  e2e::cleanup(r);
}

// Three measurements on one picture: two lowpasses with labels at nfft 512
// and a highpass without one at nfft 1024. Each curve in its own colour in
// both boxes, on one frequency axis that starts at the longest record's
// first bin (48.8 Hz), so the 512-point curves start a ninth of the width
// in (at 97.7 Hz: log10 2 of the axis' log10 512); the legend under the
// boxes spells each label, the file name for the one without, in its colour.
TEST(Tyxconv, SeveralFilesOnOnePicture) {
  auto r = e2e::run(" mf" + save("lp1", 'b') + "<Esc>q", device("gain=0.5;lp=1000,0.707", "lowpass 1 kHz"));
  auto r2 = e2e::run(" mf" + save("lp2", 'b') + "<Esc>q", device("lp=2000,0.707", "lowpass 2 kHz"));
  auto r3 = e2e::run(" afe<Esc>mf" + save("hp", 'a') + "<Esc>q", device("gain=2;hp=500,0.707"));
  ASSERT_EQ(r.status, 0) << r.dump();
  ASSERT_EQ(r2.status, 0) << r2.dump();
  ASSERT_EQ(r3.status, 0) << r3.dump();
  fs::copy_file(r2.dir / "lp2", r.dir / "lp2");
  fs::copy_file(r3.dir / "hp", r.dir / "hp");
  Conv c = tyxconv(r.dir, "lp1 lp2 hp --plot all.svg");
  ASSERT_EQ(c.status, 0) << c.err;
  Svg svg = read_svg(r.dir / "all.svg");
  ASSERT_EQ(svg.frames.size(), 2u);
  const Frame& mag = svg.frames[0];
  ASSERT_GT(mag.x1 - mag.x0, 1000);
  const struct {
    const char* label;
    const char* colour;
    bool long_record;
  } files[] = {{"lowpass 1 kHz", "#1f77b4", false}, {"lowpass 2 kHz", "#d62728", false}, {"hp", "#2ca02c", true}};
  const double ninth = (mag.x1 - mag.x0) * std::log10(2.0) / std::log10(512.0);
  for (const auto& f : files) {
    SCOPED_TRACE(f.label);
    int boxes = 0;
    double first = 1e9;
    for (const SvgCurve& k : svg.curves)
      if (k.colour == f.colour) {
        first = std::min(first, k.x0);
        boxes += k.n > 100;
      }
    EXPECT_GE(boxes, 2);  // magnitude and phase
    EXPECT_NEAR(first, mag.x0 + (f.long_record ? 0 : ninth), 1.5);
    EXPECT_TRUE(svg.has_text(f.label, f.colour));  // the legend, in the curve's colour
  }
  EXPECT_TRUE(svg.has_text("3 measurements", "#1a1a1a"));
  EXPECT_TRUE(svg.has_text("0 dB", "#1a1a1a") || svg.has_text("-20", "#1a1a1a"));
  e2e::cleanup(r);
  e2e::cleanup(r2);
  e2e::cleanup(r3);
}

// A small data file of mode, nfft 64, made here (a lowpass-like slope).
DataFile small(int mode) {
  DataFile df;
  df.h = {static_cast<std::int16_t>(mode), 64, 1.0f, 1, 20, 0.0f};
  for (auto* v : {&df.a, &df.b}) {
    v->assign(66, 0.0f);
    for (int k = 1; k <= 32; ++k) (*v)[2 * k] = 1.0f / k;
  }
  df.title = "small";
  return df;
}

// Every refusal: one line naming the fault on standard error, status 2 for
// the command line and 1 for the file, and no output, not even a half one;
// an output that was there already is left as it was.
TEST(Tyxconv, RefusalsLeaveNoOutput) {
  support::ScratchDir dir("tyxconv");
  auto put = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  const std::string mono = df_binary(small(1));
  put("mono", mono);
  put("stereo", df_binary(small(3)));
  put("short", mono.substr(0, 120));
  put("text", "hello, world\n");
  put("mode9", std::string("\x09\x00", 2) + mono.substr(2));
  put("empty", "");
  fs::create_directory(dir / "adir");
  const struct {
    const char* args;
    int status;
    const char* says;
  } cases[] = {
      {"mono --frd out --bogus", 2, "--bogus: unknown option"},
      {"mono", 2, "no output chosen"},
      {"--frd out", 2, "no input file"},
      {"mono --frd out --wav out", 2, "one output at a time"},
      {"mono --frd", 2, "--frd wants a file name"},
      {"mono --frd out --channel c", 2, "--channel wants a or b"},
      {"stereo --zma out --r -5", 2, "--r wants a resistance above 0 ohms"},
      {"stereo --zma out --r 10x", 2, "--r wants a resistance above 0 ohms"},
      {"missing --frd out", 1, "missing: cannot be read as a file"},
      {"adir --frd out", 1, "adir: cannot be read as a file"},
      {"empty --frd out", 1, "empty: not a data file (wrong format)"},
      {"short --frd out", 1, "short: not a data file (wrong format)"},
      {"text --csv out", 1, "text: not a data file"},
      {"mode9 --wav out", 1, "mode9: not a data file (a/d mode 9)"},
      {"mono --zma out --r 10", 1, "mono: an impedance needs a stereo file; this one is a/d mode 1 (channel A)"},
      {"mono --frd out --channel b", 1, "mono: no channel B in a/d mode 1 (channel A)"},
      {"mono --png out --channel b", 1, "no channel B"},
      {"mono --frd nodir/out", 1, "nodir/out: not written"},
      {"mono --png nodir/out", 1, "nodir/out: not written"},
      {"mono --csv ./mono", 1, "./mono: is the input file; not written"},
      // The series resistor is asked for, never assumed.
      {"stereo --zma out", 2, "--zma wants --r OHMS, the series resistor"},
      {"stereo --ts", 2, "--ts wants --r OHMS, the series resistor"},
      {"mono --ts --r 10", 1, "mono: loudspeaker parameters need a stereo file; this one is a/d mode 1 (channel A)"},
      {"stereo --ts --r 10", 1, "stereo: too few bins with a value to fit (0)"},  // A = B: no current
      {"mono --frd out --json", 2, "--json goes with --ts"},
      {"stereo --ts --r 10 --frd out", 2, "one output at a time"},
      {"mono --frd out --smooth 1/0", 2, "--smooth wants 1/N, N from 1 to 48"},
      {"mono --frd out --smooth 1/49", 2, "--smooth wants 1/N, N from 1 to 48"},
      {"mono --frd out --smooth 1/3x", 2, "--smooth wants 1/N, N from 1 to 48"},
      {"mono --frd out --smooth 3", 2, "--smooth wants 1/N, N from 1 to 48"},
      {"mono --frd out --smooth 1/", 2, "--smooth wants 1/N, N from 1 to 48"},
      {"mono --frd out --smooth -1/3", 2, "--smooth wants 1/N, N from 1 to 48"},
      {"mono --frd out --smooth", 2, "--smooth wants 1/N, N from 1 to 48"},
      {"mono --wav out --smooth 1/3", 2, "--smooth goes with --frd, --csv and --png"},
      {"stereo --zma out --r 10 --smooth 1/3", 2, "--smooth goes with --frd, --csv and --png"},
      {"mono stereo --frd out", 2, "several input files make only a picture (--png)"},
      {"mono stereo --ts --r 10", 2, "several input files make only a picture (--png)"},
      {"mono mono mono mono mono mono mono mono mono --png out", 2, "at most 8 input files on one picture"},
      {"stereo mono --png out --channel b", 1, "mono: no channel B in a/d mode 1 (channel A)"},
      {"mono missing --png out", 1, "missing: cannot be read as a file"},
      {"mono short --png out", 1, "short: not a data file (wrong format)"},
      {"stereo mono --png ./mono", 1, "./mono: is the input file; not written"},
      // The picture's options.
      {"mono --plot out.jpg", 2, "--plot wants a file name ending in .png, .svg or .pdf"},
      {"mono --plot out", 2, "--plot wants a file name ending in .png, .svg or .pdf"},
      {"mono --plot out.svg --theme blue", 2, "--theme wants light or dark"},
      {"mono --plot out.svg --size 100x100", 2, "--size wants WxH, from 320x200 to 8000x8000 pixels"},
      {"mono --plot out.svg --size 1200", 2, "--size wants WxH, from 320x200 to 8000x8000 pixels"},
      {"mono --plot out.svg --range 5:-5", 2, "--range wants LO:HI in dB, LO below HI"},
      {"mono --plot out.svg --title", 2, "--title wants a text"},
      {"mono --frd out --theme dark", 2, "--theme goes with a picture (--plot, --png)"},
      {"mono --csv out --range -10:0", 2, "--range goes with a picture (--plot, --png)"},
      {"mono --plot out.svg --png out.png", 2, "one output at a time"},
      {"mono --plot out.svg --csv out", 2, "one output at a time"},
      {"mono --csv out --plot out.svg", 2, "one output at a time"},
      {"mono --plot nodir/out.pdf", 1, "nodir/out.pdf: not written"},
      {"stereo --ts --r 10 --plot out.svg", 1, "stereo: too few bins with a value to fit (0)"},
      {"mono --ts --r 10 --plot out.png", 1, "mono: loudspeaker parameters need a stereo file"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.args);
    Conv c = tyxconv(dir.path(), k.args);
    EXPECT_EQ(c.status, k.status);
    EXPECT_NE(c.err.find(k.says), std::string::npos) << c.err;
    EXPECT_EQ(c.err.rfind("tyxconv: ", 0), 0u) << c.err;
    for (const char* name : {"out", "out.svg", "out.png", "out.pdf", "out.jpg"}) EXPECT_FALSE(fs::exists(dir / name)) << name;
  }
  EXPECT_EQ(support::slurp(dir / "mono"), mono);
  put("old.frd", "keep");
  EXPECT_EQ(tyxconv(dir.path(), "short --frd old.frd").status, 1);
  EXPECT_EQ(support::slurp(dir / "old.frd"), "keep");

  Conv help = tyxconv(dir.path(), "--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: tyxconv FILE --frd OUT", 0), 0u) << help.out;
}

// Prefixes of a data file, in both forms, and a few thousand files with
// random bytes changed: the program refuses the short ones with status 1 and
// writes nothing; whatever the reader takes converts to finite numbers in
// every form, smoothed as well, and in the loudspeaker fit where it finds
// one (the ones it refuses never reach the conversions).
TEST(Tyxconv, TruncatedAndMutatedFiles) {
  support::ScratchDir dir("tyxconv");
  const std::string bin = df_binary(small(3)), asc = df_ascii(small(3));
  std::mt19937 rng(7);
  for (const std::string* f : {&bin, &asc})
    for (int i = 0; i < 60; ++i) {
      // (An ascii file cut inside its label line is whole as the read takes it.)
      std::size_t cut = rng() % (f->size() - 77);
      std::ofstream(dir / "cut", std::ios::binary) << f->substr(0, cut);
      Conv c = tyxconv(dir.path(), "cut --csv out");
      EXPECT_EQ(c.status, 1) << cut;
      EXPECT_FALSE(fs::exists(dir / "out")) << cut;
    }
  int taken = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string b = i % 2 ? bin : asc;
    int flips = 1 + rng() % 4;
    for (int j = 0; j < flips; ++j) b[rng() % b.size()] = static_cast<char>(rng());
    if (rng() % 4 == 0) b.resize(rng() % b.size());
    DataFile df;
    int iffmt = 0;
    if (df_read(b, 16384, df, iffmt) != DfStatus::ok) continue;
    ++taken;
    Conversion c = conv_from(df, "x");
    std::vector<const ConvChannel*> all;
    for (const ConvChannel& ch : c.ch) all.push_back(&ch);
    std::string ts;
    if (df.h.mode == 3) {
      std::string why;
      if (auto t = conv_ts(c, 10, why)) ts = conv_ts_text(c, 10, *t) + conv_ts_json(c, 10, *t);
    }
    Conversion sm = c;
    conv_smooth(sm, 1 + i % 48);
    std::istringstream text(conv_frd(c, c.ch[0]) + conv_csv(c, all) + (df.h.mode == 3 ? conv_zma(c, 10) : "") + ts +
                            conv_frd(sm, sm.ch[0]));
    // The numbers, not the comments (the label is any text) nor the CSV header.
    for (std::string l; std::getline(text, l);)
      if (!l.empty() && l[0] != '*' && l[0] != 'f') {
        EXPECT_EQ(l.find("nan"), std::string::npos) << l;
        EXPECT_EQ(l.find("inf"), std::string::npos) << l;
      }
    std::string wav = conv_wav(c, all);
    for (std::size_t at = 58; at + 4 <= wav.size(); at += 4) {
      float v;
      std::memcpy(&v, wav.data() + at, 4);
      ASSERT_TRUE(std::isfinite(v)) << i;
    }
    if (taken <= 20) {
      std::string svg, err;
      ASSERT_TRUE(chart::render(conv_chart(c, all), chart::Look{}, chart::Form::svg, svg, err));
      EXPECT_EQ(svg.find("nan"), std::string::npos);
    }
  }
  EXPECT_GT(taken, 100);
}

// The load of the device model measured in stereo at nfft 8192 (bins of
// 6.1 Hz) and saved as name in dir.
void measure_load(const fs::path& dir, const std::string& name, const std::string& dut) {
  auto r = e2e::run(" ads<Esc>afh<Esc>mf" + save("z", 'b') + "<Esc>q", device(dut));
  ASSERT_EQ(r.status, 0) << r.dump();
  fs::copy_file(r.dir / "z", dir / name, fs::copy_options::overwrite_existing);
  e2e::cleanup(r);
}

// tyxconv's --json output read by Python's json module: key to value as
// Python prints it (None for null, True and False).
std::map<std::string, std::string> json_of(const fs::path& dir, const Conv& c) {
  std::ofstream(dir / "ts.json") << c.out;
  std::istringstream py(
      shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxconv/read_outputs.py json '" + (dir / "ts.json").string() +
            "' 2>&1"));
  std::map<std::string, std::string> js;
  for (std::string k, v; py >> k >> v;) js[k] = v;
  return js;
}

// The lines "name value unit" of the printed form, by name.
std::map<std::string, double> text_of(const std::string& out) {
  std::map<std::string, double> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    std::string name;
    double x;
    if (w >> name >> x) v[name] = x;
  }
  return v;
}

std::string g10(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.10g", v);
  return b;
}

// The model's lossy coils measured by tyrax: K (jw)^0.7 (a plain Le fitted
// to it gave Re 7.04, Qes 0.645, Qts 0.544 at 35 % rms error, exit 0, no
// word) and Le + L2 || R2. tyxconv takes the coil's own form and gives back
// Re, fs and the Qs to 0.1 %, the coil's parameters to 1 %, in the text and
// the JSON, with no warning.
TEST(Tyxconv, LossyCoilsOfTheModelsLoad) {
  support::ScratchDir dir("tyxconv_lossy");
  const struct {
    const char* dut;
    const char* coil;   // JSON
    const char* says;   // the text's voice-coil line
    std::vector<std::pair<const char*, double>> want;  // text name, value
  } cases[] = {
      {"zload=6,0,40,3,0.5;zlossy=0.0069,0.7;rseries=10", "semi", "voice coil: a lossy inductance K (jw)^n",
       {{"K", 0.0069}, {"n", 0.7}}},
      {"zload=6,0.3,40,3,0.5;zl2r2=0.8,6;rseries=10", "l2r2", "voice coil: Le and L2 parallel R2",
       {{"Le", 0.3}, {"L2", 0.8}, {"R2", 6}}},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(t.dut);
    measure_load(dir.path(), "d", t.dut);
    Conv c = tyxconv(dir.path(), "d --ts --r 10");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "");
    EXPECT_NE(c.out.find(t.says), std::string::npos) << c.out;
    auto v = text_of(c.out);
    for (auto [name, want] : std::vector<std::pair<const char*, double>>{
             {"Re", 6}, {"fs", 40}, {"Qms", 3}, {"Qes", 0.5}, {"Qts", 3 * 0.5 / 3.5}, {"Res", 36}})
      EXPECT_NEAR(v[name] / want, 1, 1e-3) << name << "\n" << c.out;
    for (auto [name, want] : t.want) EXPECT_NEAR(v[name] / want, 1, 1e-2) << name << "\n" << c.out;
    Conv j = tyxconv(dir.path(), "d --ts --r 10 --json");
    ASSERT_EQ(j.status, 0) << j.err;
    auto js = json_of(dir.path(), j);
    EXPECT_EQ(js["coil"], t.coil);
    EXPECT_NEAR(std::stod(js["qts"]) / (3 * 0.5 / 3.5), 1, 1e-3);
    EXPECT_LT(std::stod(js["rms_error"]), 1e-4);
    EXPECT_GT(std::stod(js["rms_error_le"]), 0.05);
    EXPECT_EQ(js[std::string(t.coil) == "semi" ? "l2_mh" : "k_ohm_sn"], "None");
  }
}

// White noise on both inputs behind the model's 1000 ohms (noise=0.03):
// Re of each of five seeds within 0.1 ohm of 6 and their mean within 0.03
// (the 1/|Z| weighting gave 4.8 to 5.8); the rms error of such a curve is
// over the threshold, so each run warns on standard error, and still
// prints and ends with status 0. Then a lossy coil under the same noise.
TEST(Tyxconv, NoiseBehindTheModelsResistorLeavesNoBias) {
  support::ScratchDir dir("tyxconv_noise");
  double sum = 0;
  const int seeds = 5;
  for (int seed = 1; seed <= seeds; ++seed) {
    SCOPED_TRACE(seed);
    measure_load(dir.path(), "n", "zload=6,0.5,40,3,0.5;noise=0.03;seed=" + std::to_string(seed));
    Conv j = tyxconv(dir.path(), "n --ts --r 1000 --json");
    ASSERT_EQ(j.status, 0) << j.err;
    auto js = json_of(dir.path(), j);
    double re = std::stod(js["re_ohm"]);
    EXPECT_NEAR(re, 6, 0.1);
    EXPECT_EQ(js["coil"], "le");  // noise is no reason for a lossy form
    EXPECT_NEAR(std::stod(js["qes"]), 0.5, 0.05);
    EXPECT_NEAR(std::stod(js["fs_hz"]), 40, 1);
    sum += re;
    EXPECT_GT(std::stod(js["rms_error"]), 0.03);
    EXPECT_EQ(j.err.rfind("tyxconv: warning: the fit is off the curve by ", 0), 0u) << j.err;
    EXPECT_EQ(std::count(j.err.begin(), j.err.end(), '\n'), 1) << j.err;
  }
  EXPECT_NEAR(sum / seeds, 6, 0.03);
  // The same noise on a lossy coil: the form is still told from the noise.
  for (int seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(seed);
    measure_load(dir.path(), "n", "zload=6,0,40,3,0.5;zlossy=0.0069,0.7;noise=0.03;seed=" + std::to_string(seed));
    Conv j = tyxconv(dir.path(), "n --ts --r 1000 --json");
    ASSERT_EQ(j.status, 0) << j.err;
    auto js = json_of(dir.path(), j);
    EXPECT_EQ(js["coil"], "semi");
    EXPECT_NEAR(std::stod(js["re_ohm"]), 6, 0.1);
    EXPECT_NEAR(std::stod(js["qts"]) / (3 * 0.5 / 3.5), 1, 0.03);
    EXPECT_NEAR(std::stod(js["n"]), 0.7, 0.01);
  }
}

// A driver made of Mms 20 g, Re 6, Qms 3, Qes 0.5, fs 40 Hz and Sd 200 cm2:
// on paper Cms = 1/((2 pi fs)^2 Mms) 0.7916 mm/N, Bl = sqrt(2 pi fs Mms Re/Qes)
// 7.7665 T m, Rms = 2 pi fs Mms/Qms 1.6755 kg/s, Vas = rho c^2 Sd^2 Cms
// 44.47 litres. The model measures it free, with 20 g added (fs/sqrt 2, both
// Qs times sqrt 2) and in a 20-litre box (fs and the Qs times
// sqrt(1 + Vas/Vb)); tyxconv gives the parts back to 0.5 % by both methods,
// in the text and the JSON. Then the refusals of the second measurement.
TEST(Tyxconv, MechanicalParametersOfTheModelsDriver) {
  support::ScratchDir dir("tyxconv_mech");
  const double mms = 0.020, re = 6, qms = 3, qes = 0.5, fs = 40, sd = 0.02, w = 2 * kPi * fs;
  const double cms = 1 / (w * w * mms), bl = std::sqrt(w * mms * re / qes), rms = w * mms / qms;
  const double vas = 1.18 * 345 * 345 * sd * sd * cms;
  auto load = [&](double k) {  // fs / k, the Qs times k
    return "zload=6,0.5," + g10(fs / k) + "," + g10(qms * k) + "," + g10(qes * k) + ";rseries=10";
  };
  measure_load(dir.path(), "free", load(1));
  measure_load(dir.path(), "mass", load(std::sqrt(1 + 0.020 / mms)));
  const double kb = 1 / std::sqrt(1 + vas / 0.020);  // fs rises: fs / kb
  measure_load(dir.path(), "box",
               "zload=6,0.5," + g10(fs / kb) + "," + g10(qms / kb) + "," + g10(qes / kb) + ";rseries=10");
  const struct {
    const char* args;
    const char* second;  // the text's name of the second resonance
    double f2;
  } cases[] = {{"free --ts --r 10 --added-mass 20 mass --sd 200", "fs'", fs / std::sqrt(2)},
               {"free --ts --r 10 --box 20 box --sd 200", "fc", fs / kb}};
  for (const auto& t : cases) {
    SCOPED_TRACE(t.args);
    Conv c = tyxconv(dir.path(), t.args);
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.err, "");
    auto v = text_of(c.out);
    EXPECT_NEAR(v[t.second] / t.f2, 1, 1e-3) << c.out;
    EXPECT_NEAR(v["Mms"] / (mms * 1e3), 1, 5e-3) << c.out;
    EXPECT_NEAR(v["Cms"] / (cms * 1e3), 1, 5e-3) << c.out;
    EXPECT_NEAR(v["Bl"] / bl, 1, 5e-3) << c.out;
    EXPECT_NEAR(v["Rms"] / rms, 1, 5e-3) << c.out;
    EXPECT_NEAR(v["Vas"] / (vas * 1e3), 1, 5e-3) << c.out;
    EXPECT_EQ(v["Sd"], 200);
    Conv j = tyxconv(dir.path(), std::string(t.args) + " --json");
    ASSERT_EQ(j.status, 0) << j.err;
    auto js = json_of(dir.path(), j);
    EXPECT_NEAR(std::stod(js["mms_g"]) / (mms * 1e3), 1, 5e-3);
    EXPECT_NEAR(std::stod(js["bl_tm"]) / bl, 1, 5e-3);
    EXPECT_NEAR(std::stod(js["vas_litres"]) / (vas * 1e3), 1, 5e-3);
    EXPECT_NEAR(std::stod(js["cms_mm_per_n"]) / (cms * 1e3), 1, 5e-3);
    EXPECT_NEAR(std::stod(js["fs2_hz"]) / t.f2, 1, 1e-3);
    EXPECT_EQ(js["method"], std::string(t.second) == "fc" ? "box" : "added_mass");
    EXPECT_EQ(js[std::string(t.second) == "fc" ? "box_litres" : "added_mass_g"], "20");
  }

  std::ofstream(dir / "mono", std::ios::binary) << df_binary(small(1));
  const struct {
    const char* args;
    int status;
    const char* says;
  } refusals[] = {
      {"free --ts --r 10 --added-mass 20 mass", 2, "--added-mass wants --sd CM2, the cone's effective area"},
      {"free --ts --r 10 --box 20 box", 2, "--box wants --sd CM2, the cone's effective area"},
      {"free --ts --r 10 --sd 200", 2, "--sd goes with --added-mass or --box"},
      {"free --ts --r 10 --added-mass 20 mass --box 20 box --sd 200", 2, "one of --added-mass and --box, once"},
      {"free --ts --r 10 --added-mass 0 mass --sd 200", 2, "--added-mass wants G FILE2, a mass above 0 grams"},
      {"free --ts --r 10 --box 0x10 box --sd 200", 2, "--box wants LITRES FILE2, a volume above 0 litres"},
      {"free --ts --r 10 --added-mass 20", 2, "--added-mass wants the second measurement's file after 20"},
      {"free --ts --r 10 --added-mass 20 mass --sd -1", 2, "--sd wants an area above 0 cm2"},
      {"free --ts --r 10 --band 50", 2, "--band wants LO:HI in Hz, 0 <= LO < HI"},
      {"free --ts --r 10 --band 500:50", 2, "--band wants LO:HI in Hz, 0 <= LO < HI"},
      {"free --ts --r 10 --band 10:nan", 2, "--band wants LO:HI in Hz, 0 <= LO < HI"},
      {"free --ts --r 10 --re 0", 2, "--re wants a resistance above 0 ohms"},
      {"free --ts --r 10 --re inf", 2, "--re wants a resistance above 0 ohms"},
      {"free --frd out --band 10:100", 2, "--band goes with --ts"},
      {"free --zma out --r 10 --re 6", 2, "--re goes with --ts"},
      {"free --ts --r 10 --added-mass 20 mono --sd 200", 1,
       "mono: loudspeaker parameters need a stereo file; this one is a/d mode 1 (channel A)"},
      {"free --ts --r 10 --box 20 missing --sd 200", 1, "missing: cannot be read as a file"},
      {"free --ts --r 10 --added-mass 20 box --sd 200", 1,
       "box: the added mass did not lower the resonance (fs 40.00 Hz, with the mass 71.8"},
      {"free --ts --r 10 --added-mass 20 free --sd 200", 1, "free: the added mass did not lower the resonance"},
      {"free --ts --r 10 --box 20 mass --sd 200", 1, "mass: the box did not raise the resonance (fs 40.00 Hz, in the box 28.28 Hz"},
      {"free --ts --r 10 --band 200:2000", 1, "free: no resonance in the impedance"},
  };
  for (const auto& k : refusals) {
    SCOPED_TRACE(k.args);
    Conv c = tyxconv(dir.path(), k.args);
    EXPECT_EQ(c.status, k.status);
    EXPECT_EQ(c.err.rfind(std::string("tyxconv: ") + k.says, 0), 0u) << c.err;
    if (k.status == 1) {
      EXPECT_EQ(std::count(c.err.begin(), c.err.end(), '\n'), 1) << c.err;
    }
    EXPECT_EQ(c.out, "");
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

// A measured Re held (--re) and a band (--band) on the model's load: Re as
// given, the fit within the band's bins (10 to 1000 Hz on bins of 6.1035 Hz:
// bins 2 to 163, 12.2 to 994.9 Hz); a wrong Re held makes the fit miss
// the curve, and the warning (standard error) says so, the parameters
// still printed with status 0.
TEST(Tyxconv, GivenReAndBand) {
  support::ScratchDir dir("tyxconv_band");
  measure_load(dir.path(), "d", "zload=6,0.5,40,3,0.5;rseries=10");
  Conv c = tyxconv(dir.path(), "d --ts --r 10 --re 6 --band 10:1000");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, "");
  EXPECT_NE(c.out.find("Re        6.0000 ohms (given, held)\n"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("fitted to 162 bins from 12.2 to 994.9 Hz; rms error "), std::string::npos) << c.out;
  auto v = text_of(c.out);
  EXPECT_NEAR(v["Qes"], 0.5, 5e-4);
  EXPECT_NEAR(v["fs"], 40, 0.04);
  Conv w = tyxconv(dir.path(), "d --ts --r 10 --re 8 --json");
  ASSERT_EQ(w.status, 0) << w.err;
  auto js = json_of(dir.path(), w);
  EXPECT_EQ(js["re_ohm"], "8");
  EXPECT_EQ(js["re_given"], "True");
  EXPECT_EQ(w.err.rfind("tyxconv: warning: the fit is off the curve by ", 0), 0u) << w.err;
  EXPECT_NE(w.err.find(" % rms of |Z|, above 3 %"), std::string::npos) << w.err;
}

}  // namespace
