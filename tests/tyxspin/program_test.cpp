// The real tyxspin: its curves against numpy's from the same files (shared
// grids and differing ones), a piston's sound power and DI against the
// weighted sum of its pattern on paper, its files, and the folders it refuses
// with nothing written; its pictures read back (the PNGs' pixels, the SVG
// parsed) in each form and theme.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/video.h"
#include "support.h"
#include "tyxconv/picture_reader.h"

namespace {

namespace fs = std::filesystem;

struct Ran {
  int status = -1;
  std::string out, err;
};

Ran sh(const fs::path& dir, const std::string& cmd) {
  std::string full = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin " + cmd + " >run.out 2>run.err";
  int st = std::system(full.c_str());
  Ran r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128;
  r.out = support::slurp(dir / "run.out");
  r.err = support::slurp(dir / "run.err");
  fs::remove(dir / "run.out");
  fs::remove(dir / "run.err");
  return r;
}

Ran spin(const fs::path& dir, const std::string& args) { return sh(dir, TYXSPIN_BIN " " + args); }

// level(orbit 'H'/'V', degrees, Hz) in dB on grid(orbit, degrees); the usual 70 files.
using Level = std::function<double(char, int, double)>;
using Grid = std::function<std::vector<double>(char, int)>;
void write_set(const fs::path& dir, const std::string& name, const Grid& grid, const Level& level) {
  fs::create_directories(dir);
  for (char o : {'H', 'V'})
    for (int d = -170; d <= 180; d += 10) {
      if (o == 'V' && (d == 0 || d == 180)) continue;
      std::string t = "* a test response\n";
      for (double f : grid(o, d)) {
        char b[96];
        std::snprintf(b, sizeof b, "%.10g %.8f 0\n", f, level(o, d, f));
        t += b;
      }
      support::write_file(dir / (name + "_" + o + std::to_string(d) + ".frd"), t);
    }
}

std::vector<double> log_grid(double lo, double hi, int per_octave) {
  std::vector<double> f;
  for (int k = 0; lo * std::pow(2.0, k / double(per_octave)) <= hi * (1 + 1e-12); ++k)
    f.push_back(lo * std::pow(2.0, k / double(per_octave)));
  return f;
}

// Rows of numbers from CSV text (a header row skipped).
std::vector<std::vector<double>> rows_of(const std::string& text, bool header) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(text);
  std::string line;
  if (header) std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<double> r;
    std::istringstream cells(line);
    std::string c;
    while (std::getline(cells, c, ',')) r.push_back(std::stod(c));
    rows.push_back(r);
  }
  return rows;
}

const char* const kHeader =
    "frequency_hz,on_axis,listening_window,early_reflections,sound_power,predicted_in_room,early_reflections_di,"
    "sound_power_di,floor_bounce,ceiling_bounce,front_wall,side_wall,rear_wall";

// A level that differs by angle, orbit and frequency in no pattern the averages could hide.
double scrambled(char o, int d, double f) {
  return 80 + 6 * std::sin(0.013 * d * (o == 'H' ? 1 : 1.7) + std::log(f) * (1.1 + d / 400.0)) - std::abs(d) / 15.0;
}

TEST(Tyxspin, CurvesAgreeWithNumpy) {
  support::ScratchDir tmp("tyxspin");
  struct Case {
    const char* what;
    Grid grid;
  } cases[] = {
      {"shared grid", [](char, int) { return log_grid(20, 20000, 24); }},
      {"grids that differ", [](char o, int d) { return log_grid(20 + (d + 170) / 20.0 + (o == 'V'), 20000 - d, 20 + (d + 170) % 7); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path set = tmp / "set";
    fs::remove_all(set);
    write_set(set, "spk", c.grid, scrambled);
    Ran r = spin(tmp.path(), "set out");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string csv = support::slurp(tmp / "out.spin.csv");
    ASSERT_EQ(csv.substr(0, csv.find('\n')), kHeader);
    auto got = rows_of(csv, true);
    auto want = rows_of(support::shell("/usr/bin/python3 " TYRAX_SOURCE_DIR "/tests/tyxspin/reference.py '" + set.string() + "'"), false);
    ASSERT_EQ(got.size(), want.size());
    ASSERT_GT(got.size(), 200u);
    for (std::size_t i = 0; i < got.size(); ++i) {
      ASSERT_EQ(got[i].size(), 13u);
      EXPECT_NEAR(got[i][0], want[i][0], 1e-6 * want[i][0]);
      for (std::size_t j = 1; j < 13; ++j) ASSERT_NEAR(got[i][j], want[i][j], 0.01) << "row " << i << " column " << j;
    }
  }
}

// The sound-power weights of 0, 10 .. 90 degrees (and 180 - deg), as the standard tabulates them.
const double kWeights[10] = {0.000604486, 0.004730189, 0.008955027, 0.012387354, 0.014989611,
                             0.016868154, 0.018165962, 0.019006744, 0.019477787, 0.019629373};

// The piston's |2 J1(x)/x| at theta (degrees) off axis, the floor behind the baffle.
double piston(double a, double f, int deg) {
  const int t = std::abs(deg);
  if (t > 90) return 1e-5;
  const double x = 2 * M_PI * f / 343.0 * a * std::sin(t * M_PI / 180);
  return x < 1e-9 ? 1.0 : std::max(std::fabs(2 * std::cyl_bessel_j(1.0, x) / x), 1e-10);
}

// A piston of 100 mm behind a lowpass: sound power and its DI against the
// weighted sum of the pattern on paper; the DI also near the closed form of
// a piston's DI, (ka)^2/(1 - J1(2ka)/(ka)), where 10 degrees sample the
// pattern finely enough (the weighted sum is not the integral: within 0.7 dB
// up to ka = 6).
TEST(Tyxspin, PistonSoundPowerOnPaper) {
  support::ScratchDir tmp("tyxspin");
  const double a = 0.1;
  auto lowpass_db = [](double f) {
    const double x = f / 2000.0, q = 0.707;
    return -10 * std::log10((1 - x * x) * (1 - x * x) + x * x / (q * q));
  };
  write_set(tmp / "p", "piston", [](char, int) { return log_grid(100, 20000, 48); },
            [&](char, int d, double f) { return 90 + lowpass_db(f) + 20 * std::log10(piston(a, f, d)); });
  Ran r = spin(tmp.path(), "p out");
  ASSERT_EQ(r.status, 0) << r.err;
  int checked = 0;
  for (const auto& row : rows_of(support::slurp(tmp / "out.spin.csv"), true)) {
    const double f = row[0];
    if (f < 200 || f > 10000) continue;
    double sum = 0, wsum = 0, lw = 0;
    for (char o : {'H', 'V'})
      for (int d = -170; d <= 180; d += 10) {
        if (o == 'V' && (d == 0 || d == 180)) continue;
        int t = std::abs(d) > 90 ? 180 - std::abs(d) : std::abs(d);
        double p = piston(a, f, d);
        sum += kWeights[t / 10] * p * p;
        wsum += kWeights[t / 10];
      }
    for (int d : {0, 10, -10, 20, -20, 30, -30, 10, -10}) lw += std::pow(piston(a, f, d), 2) / 9;
    const double sp = 90 + lowpass_db(f) + 10 * std::log10(sum / wsum);
    EXPECT_NEAR(row[4], sp, 0.2) << f;
    EXPECT_NEAR(row[7], 10 * std::log10(lw / (sum / wsum)), 0.2) << f;
    const double ka = 2 * M_PI * f / 343.0 * a;
    if (ka <= 6) {
      const double di = 10 * std::log10(ka * ka / (1 - std::cyl_bessel_j(1.0, 2 * ka) / ka));
      EXPECT_NEAR(row[1] - row[4], di, 0.7) << f;
    }
    ++checked;
  }
  EXPECT_GT(checked, 200);
  // The beam narrows with frequency on both orbits alike, and the DI rises through 6 dB.
  std::string json = support::slurp(tmp / "out.spin.json");
  EXPECT_NE(json.find("\"sound_power_di_6db_hz\": "), std::string::npos);
  EXPECT_EQ(json.find("\"sound_power_di_6db_hz\": null"), std::string::npos) << json;
  // -6 dB at |2 J1(x)/x| = 1/2, x = 2.2151: the half-angle asin(x/(ka)) at
  // 2 kHz, 37 degrees (where 10 degree steps, interpolated in dB, find it
  // within a degree or so).
  const double x6 = 2.215170, ka2 = 2 * M_PI * 2000 / 343.0 * a;
  const double width = 2 * std::asin(x6 / ka2) * 180 / M_PI;
  std::size_t at = json.find("{\"octave_hz\": 2000");
  ASSERT_NE(at, std::string::npos) << json;
  double h = 0, v = 0;
  ASSERT_EQ(std::sscanf(json.c_str() + at, "{\"octave_hz\": 2000, \"horizontal\": %lf, \"vertical\": %lf", &h, &v), 2);
  EXPECT_NEAR(h, width, 1.5);
  EXPECT_EQ(h, v);
}

TEST(Tyxspin, WritesTheWholeSet) {
  support::ScratchDir tmp("tyxspin");
  write_set(tmp / "s", "spk", [](char, int) { return log_grid(50, 16000, 12); }, scrambled);
  Ran r = spin(tmp.path(), "--from 100 --to 10000 --smooth 1/3 s out");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("listening window within +-"), std::string::npos) << r.out;
  for (const char* e : {".spin.png", ".polar.png"}) {
    pc::Image img;
    ASSERT_TRUE(pc::read_png((tmp / (std::string("out") + e)).string(), img)) << e;
    EXPECT_EQ(img.width, 1200);
  }
  auto rows = rows_of(support::slurp(tmp / "out.spin.csv"), true);
  ASSERT_FALSE(rows.empty());
  EXPECT_GE(rows.front()[0], 100 * (1 - 1e-9));
  EXPECT_LE(rows.back()[0], 10000 * (1 + 1e-9));
  EXPECT_EQ(spin(tmp.path(), "--help").status, 0);
}

// Each bad folder: one line naming the fault, status 2, the old outputs untouched.
TEST(Tyxspin, RefusesBadFolders) {
  support::ScratchDir tmp("tyxspin");
  auto grid = [](char, int) { return log_grid(100, 1000, 6); };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> spoil;
    const char* message;
  } cases[] = {
      {"missing", [](const fs::path& d) { fs::remove(d / "spk_H30.frd"); fs::remove(d / "spk_V-170.frd"); },
       "set: angles missing: H30 V-170"},
      {"too few", [](const fs::path& d) { for (int k = -170; k <= 180; k += 10) fs::remove(d / ("spk_V" + std::to_string(k) + ".frd")); },
       "set: angles missing: V-170 V-160 V-150 V-140 V-130 V-120 V-110 V-100 V-90 V-80 V-70 V-60 V-50 V-40 V-30 V-20 V-10 V10 V20 V30 V40 V50 V60 V70 V80 V90 V100 V110 V120 V130 V140 V150 V160 V170"},
      {"not an FRD", [](const fs::path& d) { support::write_file(d / "spk_H40.frd", "100 3 0\n200 x 0\n"); },
       "set/spk_H40.frd: line 2: \"x\" is not a number"},
      {"a level no pressure has", [](const fs::path& d) { support::write_file(d / "spk_V-90.frd", "100 3\n200 3001\n"); },
       "set/spk_V-90.frd: line 2: the level is beyond +-3000 dB"},
      {"falling", [](const fs::path& d) { support::write_file(d / "spk_H40.frd", "200 3\n100 3\n"); },
       "set/spk_H40.frd: line 2: the frequencies must rise"},
      {"twice", [](const fs::path& d) { fs::copy_file(d / "spk_H40.frd", d / "spk_H+40.frd"); },
       "set/spk_H40.frd: the angle 40 twice (set/spk_H+40.frd)"},
      {"off the steps", [](const fs::path& d) { fs::copy_file(d / "spk_H40.frd", d / "spk_H45.frd"); },
       "set/spk_H45.frd: the angle 45 is not one of -170 .. 180 in steps of 10"},
      {"two sets", [](const fs::path& d) { fs::copy_file(d / "spk_H40.frd", d / "other_H40.frd"); },
       "set/spk_H-10.frd: a second set in the folder (other and spk)"},
      {"0 twice, disagreeing", [](const fs::path& d) { support::write_file(d / "spk_V0.frd", "100 1\n1000 1\n"); },
       "set/spk_V0.frd: disagrees with set/spk_H0.frd at 100.000000 Hz"},
      {"empty", [](const fs::path& d) { fs::remove_all(d); fs::create_directories(d); },
       "set: no NAME_H<deg>.frd or NAME_V<deg>.frd files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tmp / "set");
    write_set(tmp / "set", "spk", grid, scrambled);
    c.spoil(tmp / "set");
    support::write_file(tmp / "out.spin.csv", "old");
    Ran r = spin(tmp.path(), "set out");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, std::string("tyxspin: ") + c.message + "\n");
    EXPECT_EQ(support::slurp(tmp / "out.spin.csv"), "old");
    EXPECT_FALSE(fs::exists(tmp / "out.spin.json"));
  }
  // 0 and 180 from the vertical orbit alone, or on both when they agree.
  fs::remove_all(tmp / "set");
  write_set(tmp / "set", "spk", grid, scrambled);
  fs::copy_file(tmp / "set/spk_H0.frd", tmp / "set/spk_V0.frd");
  fs::rename(tmp / "set/spk_H180.frd", tmp / "set/spk_V180.frd");
  EXPECT_EQ(spin(tmp.path(), "set").status, 0);
  for (const char* bad : {"--smooth 3 set", "--from 0 set", "--from 900 --to 200 set", "--bogus set", "", "set out extra"})
    EXPECT_EQ(spin(tmp.path(), bad).status, 2) << bad;
}

// A piston of 50 mm, flat on axis at 90 dB: the curves' picture has the on
// axis curve flat at 90 dB (the level axis 50 dB down from 95 dB, or as
// --range sets it) and the DIs in the box under it; the polar maps are in
// the top band near the axis at low frequencies and in the last behind the
// baffle. Each form, theme and size; a bad picture option writes nothing.
TEST(Tyxspin, PicturesOnTheChart) {
  support::ScratchDir tmp("tyxspin");
  const double a = 0.05;
  write_set(tmp / "s", "pst", [](char, int) { return log_grid(100, 16000, 12); },
            [&](char, int d, double f) { return 90 + 20 * std::log10(piston(a, f, d)); });
  ASSERT_EQ(spin(tmp.path(), "s png").status, 0);
  ASSERT_EQ(spin(tmp.path(), "--plot svg s svg").status, 0);
  EXPECT_FALSE(fs::exists(tmp / "svg.spin.png"));
  pictures::Svg cs = pictures::read_svg(tmp / "svg.spin.svg"), ps = pictures::read_svg(tmp / "svg.polar.svg");
  ASSERT_EQ(cs.frames.size(), 2u);
  ASSERT_EQ(ps.frames.size(), 2u);
  for (const char* e : {"spin", "polar"})
    EXPECT_EQ(support::shell("rsvg-convert '" + (tmp / ("svg." + std::string(e) + ".svg")).string() + "' -o '" +
                             (tmp / "r.png").string() + "' 2>&1"),
              "")
        << e;
  for (const char* t : {"tyxspin s: the curves", "level (dB)", "directivity index (dB)", "0 dB", "on_axis", "listening_window",
                        "early_reflections", "sound_power", "predicted_in_room", "early_reflections_di", "sound_power_di",
                        "frequency (Hz)", "1k", "10k"})
    EXPECT_TRUE(cs.has_text(t)) << t;
  for (const char* t : {"tyxspin s: level re on axis", "horizontal: angle (degrees)", "-180", "90", "-30", "dB"})
    EXPECT_TRUE(ps.has_text(t)) << t;
  // The on axis curve (the first colour) flat at 90 dB in the top box.
  const pictures::Frame top = cs.frames[0].y0 < cs.frames[1].y0 ? cs.frames[0] : cs.frames[1];
  const double y90 = top.y0 + (95 - 90) / 50.0 * (top.y1 - top.y0);
  int blue = 0;
  for (const pictures::SvgCurve& c : cs.curves)
    if (c.colour == "#1f77b4") {
      ++blue;
      EXPECT_NEAR(c.y0, y90, 0.05);
      EXPECT_NEAR(c.y1, y90, 0.05);
      EXPECT_NEAR(c.x0, top.x0, 0.05);
      EXPECT_NEAR(c.x1, top.x1, 0.05);
    }
  EXPECT_EQ(blue, 1);
  EXPECT_GT(cs.points_in("#ff7f0e", cs.box_of(cs.curves.back())), 50);  // the sound-power DI below

  // The PNGs: the on axis row blue where the other curves have fallen away,
  // the maps' colours at points off the grid's lines.
  pc::Image img;
  ASSERT_TRUE(pc::read_png((tmp / "png.spin.png").string(), img));
  ASSERT_EQ(img.width, 1200);
  EXPECT_EQ(img.at(3, 3), (pc::Rgb{255, 255, 255}));
  int hits = 0, span = 0;
  for (int x = static_cast<int>(top.x0 + 0.7 * (top.x1 - top.x0)); x < top.x1 - 3; ++x, ++span) {
    bool hit = false;
    for (int y = static_cast<int>(y90) - 1; y <= static_cast<int>(y90) + 1; ++y) {
      pc::Rgb p = img.at(x, y);
      hit = hit || std::abs(p.r - 0x1f) + std::abs(p.g - 0x77) + std::abs(p.b - 0xb4) < 40;
    }
    hits += hit;
  }
  EXPECT_GT(hits, span - 5);
  ASSERT_TRUE(pc::read_png((tmp / "png.polar.png").string(), img));
  for (const pictures::Frame& f : ps.frames) {
    auto at = [&](double hz, double deg) {
      return img.at(static_cast<int>(f.x0 + (f.x1 - f.x0) * std::log10(hz / 100) / std::log10(160.0)),
                    static_cast<int>(f.y1 - (deg + 180) / 360 * (f.y1 - f.y0)));
    };
    EXPECT_EQ(at(150, 10), (pc::Rgb{0xfd, 0xe7, 0x25}));   // 0 dB: the top band
    EXPECT_EQ(at(150, -40), (pc::Rgb{0xfd, 0xe7, 0x25}));
    EXPECT_EQ(at(1500, 140), (pc::Rgb{0x44, 0x01, 0x54}));  // behind the baffle: the last band
    EXPECT_EQ(at(12500, 75), (pc::Rgb{0x44, 0x01, 0x54}));  // 2 J1(x)/x at ka sin 75 = 11.1: -32 dB
    pc::Rgb mid = at(8000, 45);  // ka sin 45 = 5.2: -17.5 dB, a middle band
    EXPECT_NE(mid, (pc::Rgb{0xfd, 0xe7, 0x25}));
    EXPECT_NE(mid, (pc::Rgb{0x44, 0x01, 0x54}));
  }

  // Dark, another size, --range and --title; then PDF.
  ASSERT_EQ(spin(tmp.path(), "--theme dark --size 800x600 --range=60:100 --title 'pst set' s dark").status, 0);
  ASSERT_TRUE(pc::read_png((tmp / "dark.spin.png").string(), img));
  EXPECT_EQ(img.width, 800);
  EXPECT_EQ(img.height, 600);
  EXPECT_EQ(img.at(3, 3), (pc::Rgb{0x16, 0x18, 0x1c}));
  ASSERT_TRUE(pc::read_png((tmp / "dark.polar.png").string(), img));
  EXPECT_EQ(img.width, 800);
  ASSERT_EQ(spin(tmp.path(), "--range 60:100 --title 'pst set' --plot svg s r").status, 0);
  cs = pictures::read_svg(tmp / "r.spin.svg");
  EXPECT_TRUE(cs.has_text("pst set"));
  EXPECT_FALSE(cs.has_text("tyxspin s: the curves"));
  for (const pictures::SvgCurve& c : cs.curves)
    if (c.colour == "#1f77b4") {
      const pictures::Frame& f = cs.frames[static_cast<std::size_t>(cs.box_of(c))];
      EXPECT_NEAR(c.y0, f.y0 + (100 - 90) / 40.0 * (f.y1 - f.y0), 0.05);
    }
  ASSERT_EQ(spin(tmp.path(), "--plot pdf s pdf").status, 0);
  const std::string text = support::shell("pdftotext '" + (tmp / "pdf.spin.pdf").string() + "' - 2>&1");
  for (const char* t : {"on_axis", "sound_power_di", "directivity index (dB)"}) EXPECT_NE(text.find(t), std::string::npos) << t;
  EXPECT_NE(support::shell("pdftotext '" + (tmp / "pdf.polar.pdf").string() + "' - 2>&1").find("vertical: angle"),
            std::string::npos);
  EXPECT_EQ(spin(tmp.path(), "--plot svg s svg2").status, 0);
  EXPECT_EQ(support::slurp(tmp / "svg2.polar.svg"), support::slurp(tmp / "svg.polar.svg"));

  const struct {
    const char* args;
    const char* message;
  } bad[] = {{"--theme blue s b", "--theme wants light or dark"},
             {"--size 100x100 s b", "--size wants WxH, from 320x200 to 8000x8000 pixels"},
             {"--plot jpg s b", "--plot wants png, svg or pdf"},
             {"--range 5:1 s b", "--range wants LO:HI in dB, LO below HI"},
             {"--capture --theme dark s", "--theme: not with --capture (give it to the run that makes the curves)"},
             {"--size 800x600 --theme dark s", "--size: goes with OUT (the pictures are OUT.spin.png and OUT.polar.png)"}};
  for (const auto& k : bad) {
    Ran r = spin(tmp.path(), k.args);
    EXPECT_EQ(r.status, 2) << k.args;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("tyxspin: ") + k.message) << k.args;
    EXPECT_FALSE(fs::exists(tmp / "b.spin.csv")) << k.args;
    EXPECT_FALSE(fs::exists(tmp / "b.spin.png")) << k.args;
  }
}

}  // namespace
