// tyxconv on FRD and ZMA text files as other programs write them: the read
// (separators, comments, line ends, two or three columns) and its refusals
// with the line and the reason, the smoothing on the file's own frequencies
// against band averages worked by hand, the outputs a text response makes
// and those it refuses, the picture of text and data files together; and the
// system's reason when a save fails.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "files/datafile.h"
#include "pc/font.h"
#include "pc/video.h"
#include "support.h"
#include "tyxconv/convert.h"
#include "tyxconv/picture_reader.h"

namespace {

namespace fs = std::filesystem;

struct Conv {
  int status = -1;
  std::string out, err;
};
// tyxconv with args, run in dir, with env (NAME=VALUE ... or empty) before it.
Conv tyxconv(const fs::path& dir, const std::string& args, const std::string& env = "") {
  std::string cmd = "cd '" + dir.string() + "' && " + env + " " TYXCONV_BIN " " + args + " >conv.out 2>conv.err";
  int st = std::system(cmd.c_str());
  Conv c;
  c.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  c.out = support::slurp(dir / "conv.out");
  c.err = support::slurp(dir / "conv.err");
  return c;
}

void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The number rows of a text output (comments '*' and a CSV header left out).
std::vector<std::vector<double>> rows(const std::string& text) {
  std::vector<std::vector<double>> r;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (l.empty() || l[0] == '*' || l[0] == 'f') continue;
    for (char& ch : l)
      if (ch == ',') ch = ' ';
    std::istringstream ls(l);
    std::vector<double> v;
    for (double x; ls >> x;) v.push_back(x);
    r.push_back(v);
  }
  return r;
}

// Files as other programs write them: each read to the same three points
// (the phase where the file has one).
TEST(TextInputs, ReadsTheFormsOtherProgramsWrite) {
  const struct {
    const char* name;
    std::string bytes;
    bool phase;
  } cases[] = {
      {"blanks", "* tyxsweep: x\n* fundamental\n20 -1.5 10\n200 0 -20.5\n2000 3.25 180\n", true},
      {"tabs, CR LF, #", "# Freq\tdB\tdeg\r\n20\t-1.5\t10\r\n200\t0\t-20.5\r\n2000\t3.25\t180\r\n", true},
      {"commas, quoted header", "\"Hz\",\"dB\",\"deg\"\n20,-1.5,10\n200, 0 ,-20.5\n2000 , 3.25, 180\n", true},
      {"CR only, exponents", "*x\r2.0e1 -15e-1 1e1\r2E2 +0.0 -20.5\r2000. 3.25 180\r", true},
      {"UTF-8 mark, blank lines, no phase", "\xEF\xBB\xBF\n  20 -1.5\n\n\t200 0\n2000 3.25", false},
      {"indented comments", "   * a\n\t# b\n 20 -1.5 10\n200 0 -20.5\n2000 3.25 180\n", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    ConvText t;
    std::string why;
    bool evident = false;
    ASSERT_TRUE(conv_read_text(k.bytes, false, "x", t, why, evident)) << why;
    EXPECT_EQ(t.f, (std::vector<double>{20, 200, 2000}));
    EXPECT_EQ(t.mag, (std::vector<double>{-1.5, 0, 3.25}));
    EXPECT_EQ(t.phase, k.phase);
    if (k.phase) {
      EXPECT_EQ(t.deg, (std::vector<double>{10, -20.5, 180}));
    }
  }
}

// Bad files: status 1, the file, the line and the reason in one line, no
// output; a text that is no response at all says it is neither.
TEST(TextInputs, BadFilesAreRefusedWithTheLine) {
  support::ScratchDir dir("tyxconv");
  const struct {
    const char* bytes;
    const char* says;
  } cases[] = {
      {"* only comments\n", "f.frd: no points"},
      {"* x\n100 0 0\n100 1 0\n", "f.frd: line 3: frequency 100 Hz not above the line before's 100 Hz (the frequencies must rise)"},
      {"* x\n100 0 0\n50 1 0\n", "f.frd: line 3: frequency 50 Hz not above the line before's 100 Hz"},
      {"* x\n100 0 0\n200 1x 0\n", "f.frd: line 3: \"1x\" is not a number"},
      {"* x\n100 nan 0\n", "f.frd: line 2: \"nan\" is not a number"},
      {"* x\n100 0 0\n200 -inf 0\n", "f.frd: line 3: \"-inf\" is not a number"},
      {"* x\n0x10 0 0\n", "f.frd: line 2: \"0x10\" is not a number"},
      {"* x\n100 1e999 0\n", "f.frd: line 2: \"1e999\" is out of range"},
      {"* x\n100 1e4 0\n", "f.frd: line 2: magnitude 10000 dB outside +-1000 dB"},
      {"* x\n0 0 0\n", "f.frd: line 2: frequency 0 Hz outside 0.001 Hz to 1 GHz"},
      {"* x\n100 0 0\n200 0\n", "f.frd: line 3: 2 fields where line 2 has 3"},
      {"* x\n100 0 0 1\n", "f.frd: line 2: 4 fields; a line holds Hz, dB and degrees (or Hz and dB)"},
      {"* x\n100\n", "f.frd: line 2: 1 field; a line holds Hz, dB and degrees (or Hz and dB)"},
      {"* x\n100,,0\n", "f.frd: line 2: an empty field"},
      {"* x\n100 0 0,\n", "f.frd: line 2: an empty field"},
      {"* x\n1000\t0,7\t3,2\n", "f.frd: line 2: 5 fields"},  // decimal commas
      {"hello, world\n", "f.frd: not a data file, nor an FRD file (line 1: \"hello\" is not a number)"},
      {"\xFF\xFE" "1\0" "0\0", "f.frd: UTF-16 text"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.bytes);
    std::string b = k.bytes;
    if (b.rfind("\xFF\xFE", 0) == 0) b = std::string("\xFF\xFE" "1\0" "0\0", 6);
    put(dir / "f.frd", b);
    for (const char* out : {"--png out", "--frd out", "--csv out --smooth 1/3"}) {
      Conv c = tyxconv(dir.path(), std::string("f.frd ") + out);
      EXPECT_EQ(c.status, 1) << out;
      EXPECT_EQ(c.err.rfind(std::string("tyxconv: ") + k.says, 0), 0u) << c.err;
      EXPECT_EQ(std::count(c.err.begin(), c.err.end(), '\n'), 1) << c.err;
      EXPECT_FALSE(fs::exists(dir / "out"));
    }
  }
  // A ZMA's own ranges and words.
  put(dir / "z.zma", "* z\n10 8 0\n20 -3 0\n");
  EXPECT_NE(tyxconv(dir.path(), "z.zma --png out").err.find("z.zma: line 3: impedance -3 ohms outside 1e-50 to 1e50 ohms"),
            std::string::npos);
  put(dir / "z.zma", "* z\n10 8 0 1\n");
  EXPECT_NE(tyxconv(dir.path(), "z.zma --png out").err.find("a line holds Hz, ohms and degrees (or Hz and ohms)"),
            std::string::npos);
}

// What a text response makes: FRD (of an FRD) and CSV, each point as read;
// WAV, ZMA, the fit and an FRD of an impedance need a data file (status 1,
// one line, nothing written).
TEST(TextInputs, OutputsOfATextResponse) {
  support::ScratchDir dir("tyxconv");
  put(dir / "r.frd", "* r\n100\t-6.0206\t90\n1000\t0\t-45\n");
  put(dir / "r2.frd", "100, -6.0206\n1000, 0\n");
  put(dir / "d.zma", "* d\n100 8 90\n1000 4 -60\n");

  ASSERT_EQ(tyxconv(dir.path(), "r.frd --frd o.frd").status, 0);
  std::string frd = support::slurp(dir / "o.frd");
  EXPECT_EQ(frd.rfind("* file: r.frd\n* read from an FRD file: 2 points\n", 0), 0u) << frd;
  EXPECT_EQ(rows(frd), (std::vector<std::vector<double>>{{100, -6.0206, 90}, {1000, 0, -45}}));
  ASSERT_EQ(tyxconv(dir.path(), "r2.frd --frd o2.frd").status, 0);
  EXPECT_EQ(rows(support::slurp(dir / "o2.frd")), (std::vector<std::vector<double>>{{100, -6.0206}, {1000, 0}}));

  // CSV: Re and Im of |H| = 10^(dB/20) at the phase; of a ZMA in ohms.
  ASSERT_EQ(tyxconv(dir.path(), "r.frd --csv o.csv").status, 0);
  std::string csv = support::slurp(dir / "o.csv");
  EXPECT_EQ(csv.substr(0, csv.find('\n')), "frequency_hz,re,im,db,deg");
  auto c = rows(csv);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_NEAR(c[0][1], 0, 1e-9);
  EXPECT_NEAR(c[0][2], 0.5, 1e-6);
  EXPECT_NEAR(c[1][1], std::sqrt(0.5), 1e-8);
  EXPECT_NEAR(c[1][2], -std::sqrt(0.5), 1e-8);
  ASSERT_EQ(tyxconv(dir.path(), "d.zma --csv z.csv").status, 0);
  std::string zc = support::slurp(dir / "z.csv");
  EXPECT_EQ(zc.substr(0, zc.find('\n')), "frequency_hz,re_ohm,im_ohm,ohm,deg");
  auto z = rows(zc);
  ASSERT_EQ(z.size(), 2u);
  EXPECT_NEAR(z[1][1], 2, 1e-8);
  EXPECT_NEAR(z[1][2], -4 * std::sqrt(0.75), 1e-8);
  EXPECT_EQ(z[1][3], 4);
  ASSERT_EQ(tyxconv(dir.path(), "r2.frd --csv o2.csv").status, 0);
  EXPECT_EQ(support::slurp(dir / "o2.csv"), "frequency_hz,db\n100,-6.0206\n1000,0.0000\n");

  const struct {
    const char* args;
    const char* says;
  } refused[] = {
      {"r.frd --wav out", "r.frd: --wav needs a data file; this is an FRD file (a text response)"},
      {"r.frd --zma out --r 10", "r.frd: --zma needs a data file; this is an FRD file (a text response)"},
      {"r.frd --ts --r 10", "r.frd: --ts needs a data file; this is an FRD file (a text response)"},
      {"d.zma --frd out", "d.zma: --frd needs a data file or an FRD file; this is a ZMA file (a text response)"},
      {"d.zma --ts --r 10", "d.zma: --ts needs a data file; this is a ZMA file (a text response)"},
  };
  for (const auto& k : refused) {
    SCOPED_TRACE(k.args);
    Conv r = tyxconv(dir.path(), k.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("tyxconv: ") + k.says + "\n");
    EXPECT_FALSE(fs::exists(dir / "out"));
  }
}

// Smoothing on the file's own points, each counting once: at 1/1 octave the
// band of f is f/sqrt(2) ... f sqrt(2). Points 100, 150, 200, 300 Hz at 0,
// 10, 20, 0 dB (powers 1, 10, 100, 1): 100 Hz's band (70.7 ... 141.4) holds
// itself, 150's (106 ... 212) and 200's (141 ... 283) hold 150 and 200, so
// both get 10 log10(55) = 17.4036 dB; 300 Hz keeps 0 dB. The phase stays.
// A ZMA is averaged as |Z|^2: 3 and 4 ohms in one band give 5/sqrt(2) ohms.
TEST(TextInputs, SmoothingAveragesThePowerOfTheBand) {
  support::ScratchDir dir("tyxconv");
  put(dir / "s.frd", "100 0 1\n150 10 2\n200 20 3\n300 0 4\n");
  ASSERT_EQ(tyxconv(dir.path(), "s.frd --frd o.frd --smooth 1/1").status, 0);
  std::string o = support::slurp(dir / "o.frd");
  EXPECT_NE(o.find("* smoothed: 1/1 octave\n"), std::string::npos);
  EXPECT_EQ(rows(o), (std::vector<std::vector<double>>{{100, 0, 1}, {150, 17.4036, 2}, {200, 17.4036, 3}, {300, 0, 4}}));
  // Three points in every band: 10 log10((1 + 1 + 100) / 3) = 15.3148 dB.
  put(dir / "t.frd", "100 0\n120 0\n140 20\n");
  ASSERT_EQ(tyxconv(dir.path(), "t.frd --csv o.csv --smooth 1/1").status, 0);
  EXPECT_EQ(support::slurp(dir / "o.csv"), "frequency_hz,db\n100,15.3148\n120,15.3148\n140,15.3148\n");
  put(dir / "z.zma", "100 3 0\n110 4 0\n");
  ASSERT_EQ(tyxconv(dir.path(), "z.zma --csv z.csv --smooth 1/3").status, 0);
  auto z = rows(support::slurp(dir / "z.csv"));
  ASSERT_EQ(z.size(), 2u);
  EXPECT_NEAR(z[0][3], 5 / std::sqrt(2.0), 1e-8);
  EXPECT_NEAR(z[1][1], 5 / std::sqrt(2.0), 1e-8);
}

// A data file, its FRD smoothed by tyxconv, and the data file smoothed: the
// same magnitudes (the FRD's four decimals aside), on a grid of bins.
TEST(TextInputs, SmoothingAnFrdIsSmoothingItsDataFile) {
  support::ScratchDir dir("tyxconv");
  DataFile df;
  df.h = {4, 1024, 1.0f, 1, 20, 0.0f};
  df.a.assign(1026, 0.0f);
  for (int k = 1; k <= 512; ++k) {
    // A peak at bin 100 on a falling slope, a dip at bin 300.
    double m = 1.0 / (1 + k / 50.0) * (1 + 3.0 / (1 + std::pow((k - 100) / 4.0, 2))) *
               (1 - 0.9 / (1 + std::pow((k - 300) / 3.0, 2)));
    df.a[2 * k] = static_cast<float>(m * std::cos(0.01 * k));
    df.a[2 * k + 1] = static_cast<float>(m * std::sin(0.01 * k));
  }
  df.title = "peak";
  put(dir / "d", df_binary(df));
  ASSERT_EQ(tyxconv(dir.path(), "d --frd d.frd").status, 0);
  for (const char* n : {"1/1", "1/3", "1/6", "1/24"}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(tyxconv(dir.path(), std::string("d --frd a.frd --smooth ") + n).status, 0);
    ASSERT_EQ(tyxconv(dir.path(), std::string("d.frd --frd b.frd --smooth ") + n).status, 0);
    auto a = rows(support::slurp(dir / "a.frd")), b = rows(support::slurp(dir / "b.frd"));
    ASSERT_EQ(a.size(), 511u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(b[i][0], a[i][0], 1e-4);
      EXPECT_NEAR(b[i][1], a[i][1], 3e-4) << a[i][0];
      EXPECT_NEAR(b[i][2], a[i][2], 2e-4);  // the data file's phase rounded through float Re and Im
    }
  }
}

// Pictures: an FRD alone (its magnitude and phase), one without a phase
// (nothing in the phase box), and overlays that mix the kinds: the FRD made
// of a data file lies on the data file's curve, and a ZMA of 10 ohms lies on
// an FRD at 20 dB (beside a response in dB an impedance is drawn as dB re
// 1 ohm; alone, in ohms).
TEST(TextInputs, PicturesOfTextAndDataFiles) {
  using namespace pictures;
  support::ScratchDir dir("tyxconv");
  DataFile df;
  df.h = {4, 512, 1.0f, 1, 20, 0.0f};
  df.a.assign(514, 0.0f);
  for (int k = 1; k <= 256; ++k) df.a[2 * k] = static_cast<float>(1.0 / (1 + k / 20.0));
  df.title = "slope";
  put(dir / "d", df_binary(df));
  ASSERT_EQ(tyxconv(dir.path(), "d --frd d.frd").status, 0);
  std::string flat, flat_db;
  for (int f = 100; f <= 10000; f += 100) {
    flat += std::to_string(f) + " 10 -30\n";
    flat_db += std::to_string(f) + " 20\n";
  }
  put(dir / "ten.zma", flat);
  put(dir / "twenty.frd", flat_db);

  const std::string first = "#1f77b4", second = "#d62728", ink = "#1a1a1a";
  ASSERT_EQ(tyxconv(dir.path(), "d.frd --plot one.svg").status, 0);
  Svg svg = read_svg(dir / "one.svg");
  ASSERT_EQ(svg.frames.size(), 2u);
  EXPECT_GT(svg.points_in(first, 0), 250);  // 255 bins
  EXPECT_GT(svg.points_in(first, 1), 250);
  ASSERT_EQ(tyxconv(dir.path(), "twenty.frd --plot nophase.svg").status, 0);
  svg = read_svg(dir / "nophase.svg");
  EXPECT_GT(svg.points_in(first, 0), 90);
  EXPECT_EQ(svg.points_in(first, 1), 0);
  EXPECT_TRUE(svg.has_text("magnitude (dB)", ink));

  // Text first, then data (the data file's channel chosen as ever): the two
  // curves lie on each other.
  for (const char* args : {"d d.frd --plot o.svg", "d.frd d --plot p.svg --channel a"}) {
    SCOPED_TRACE(args);
    Conv c = tyxconv(dir.path(), args);
    ASSERT_EQ(c.status, 0) << c.err;
    svg = read_svg(dir / (args[0] == 'd' && args[1] == ' ' ? "o.svg" : "p.svg"));
    std::vector<SvgCurve> mags;
    for (const SvgCurve& k : svg.curves)
      if (svg.box_of(k) == 0) mags.push_back(k);
    ASSERT_EQ(mags.size(), 2u);
    EXPECT_NE(mags[0].colour, mags[1].colour);
    EXPECT_NEAR(mags[0].y0, mags[1].y0, 0.5);
    EXPECT_NEAR(mags[0].y1, mags[1].y1, 0.5);
  }

  ASSERT_EQ(tyxconv(dir.path(), "twenty.frd ten.zma --plot z.svg").status, 0);
  svg = read_svg(dir / "z.svg");
  std::vector<SvgCurve> mags;
  for (const SvgCurve& k : svg.curves)
    if (svg.box_of(k) == 0) mags.push_back(k);
  ASSERT_EQ(mags.size(), 2u);
  EXPECT_NEAR(mags[0].y0, mags[1].y0, 0.01);  // flat, at the same level
  EXPECT_NEAR(mags[0].y1, mags[0].y0, 0.01);
  EXPECT_GT(svg.points_in(second, 1), 90);  // the ZMA's phase; the FRD has none
  EXPECT_EQ(svg.points_in(first, 1), 0);
  EXPECT_TRUE(svg.has_text("magnitude (dB; impedance: dB re 1 ohm)", ink));
  ASSERT_EQ(tyxconv(dir.path(), "ten.zma --plot zz.svg").status, 0);
  svg = read_svg(dir / "zz.svg");
  EXPECT_TRUE(svg.has_text("impedance (ohms)", ink));
  EXPECT_TRUE(svg.has_text("10", ink));  // the 10 ohms' grid line (steps of 2)
  EXPECT_TRUE(svg.has_text("ten.zma", ink));
}

// A few thousand FRD and ZMA files with random bytes changed, cut or
// repeated: each one is refused with one line naming the file, or read to
// rising frequencies whose text forms, smoothed as well, hold finite numbers.
TEST(TextInputs, MutatedFilesAreReadOrRefusedWhole) {
  std::string good = "* r\n";
  for (int i = 1; i <= 40; ++i) good += std::to_string(20 * i) + "\t" + std::to_string(-0.25 * i) + "\t" + std::to_string(3 * i) + "\n";
  std::mt19937 rng(11);
  int taken = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string b = good;
    for (int j = 1 + static_cast<int>(rng() % 4); j > 0; --j) {
      const std::size_t at = rng() % b.size();
      switch (rng() % 3) {
        case 0: b[at] = static_cast<char>(rng()); break;
        case 1: b[at] = "0123456789.,-+eE \t\n\r*#\"x"[rng() % 22]; break;
        default: b.insert(at, b.substr(at / 2, rng() % 40)); break;
      }
    }
    const std::string name = i % 3 ? "m.frd" : "m.zma";
    ConvInput in;
    std::string msg;
    if (!conv_read_input(name, b, in, msg)) {
      EXPECT_EQ(msg.rfind(name + ": ", 0), 0u) << msg;
      EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
      continue;
    }
    if (in.data) continue;  // the second byte made it a data file's
    ++taken;
    for (std::size_t k = 1; k < in.t.f.size(); ++k) ASSERT_GT(in.t.f[k], in.t.f[k - 1]);
    std::string text = conv_csv_text(in.t) + (in.t.zma ? "" : conv_frd_text(in.t));
    conv_smooth_text(in.t, 1 + i % 48);
    text += conv_csv_text(in.t);
    EXPECT_EQ(text.find("nan"), std::string::npos) << b;
    EXPECT_EQ(text.find("inf"), std::string::npos) << b;
  }
  EXPECT_GT(taken, 80);  // the reader is strict: most changes are refused
}

// A save that fails names the system's reason (a full disk, a read-only file
// system) for every output, the old file kept.
TEST(TextInputs, AFailedSaveSaysTheSystemsReason) {
  support::ScratchDir dir("tyxconv");
  put(dir / "r.frd", "100 0 0\n1000 -3 -45\n");
  put(dir / "old", "keep");
  DataFile df;
  df.h = {1, 64, 1.0f, 1, 20, 0.0f};
  df.a.assign(66, 0.0f);
  for (int k = 1; k <= 32; ++k) df.a[2 * k] = 1.0f / k;
  put(dir / "d", df_binary(df));
  const struct {
    const char* env;
    const char* reason;
  } faults[] = {{"TYRAX_SAVE_FAULT=28", "No space left on device"}, {"TYRAX_SAVE_FAULT=30", "Read-only file system"}};
  for (const auto& f : faults)
    for (const char* args : {"r.frd --frd old", "r.frd --png old", "d --wav old", "d --csv old", "d r.frd --png old"}) {
      SCOPED_TRACE(std::string(f.env) + " " + args);
      Conv c = tyxconv(dir.path(), args, f.env);
      EXPECT_EQ(c.status, 1);
      EXPECT_EQ(c.err, std::string("tyxconv: old: not written (") + f.reason + ")\n");
      EXPECT_EQ(support::slurp(dir / "old"), "keep");
    }
  // Names the save refuses, with the system's words.
  fs::create_directory(dir / "adir");
  put(dir / "locked", "keep");
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::group_read);  // no write bit (root too)
  const struct {
    const char* out;
    const char* says;
  } names[] = {{"nodir/x", "No such file or directory"},
               {"adir", "Is a directory"},
               {"locked", "Permission denied"},
               {"/dev/null", "not a regular file"}};
  for (const auto& k : names) {
    Conv c = tyxconv(dir.path(), std::string("d --frd ") + k.out);
    EXPECT_EQ(c.err, std::string("tyxconv: ") + k.out + ": not written (" + k.says + ")\n");
  }
  EXPECT_EQ(support::slurp(dir / "locked"), "keep");
}

}  // namespace
