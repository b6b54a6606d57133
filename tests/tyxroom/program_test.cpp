// The real tyxroom: on tyxsweep's measurement of the device model's room
// (the figures on paper recovered through the whole chain, the noise's mark
// on T30), against numpy's figures on the same bands, its files as other
// readers see them, its filter files, and the inputs it refuses with
// nothing written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/le_bytes.h"
#include "support.h"
#include "tyxconv/picture_reader.h"

namespace {

namespace fs = std::filesystem;

const double kK = 6.0 * std::log(10.0);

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

Ran sweep_room(const fs::path& dir, const std::string& dut, const std::string& out) {
  return sh(dir, "TYRAX_ADC=model TYRAX_DUT='" + dut + "' " TYXSWEEP_BIN " --seconds 4 --tail 3 " + out);
}

Ran room(const fs::path& dir, const std::string& args) { return sh(dir, TYXROOM_BIN " " + args); }

// OUT.room.csv as rows of cells by column name, keyed by band_hz.
std::map<std::string, std::map<std::string, std::string>> csv(const fs::path& p) {
  std::map<std::string, std::map<std::string, std::string>> rows;
  std::vector<std::string> lines = support::read_lines(p);
  if (lines.empty()) return rows;
  auto split = [](const std::string& l) {
    std::vector<std::string> c;
    std::stringstream s(l);
    std::string x;
    while (std::getline(s, x, ',')) c.push_back(x);
    if (!l.empty() && l.back() == ',') c.push_back("");
    return c;
  };
  std::vector<std::string> head = split(lines[0]);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> c = split(lines[i]);
    std::map<std::string, std::string> row;
    for (std::size_t k = 0; k < head.size() && k < c.size(); ++k) row[head[k]] = c[k];
    rows[c[0]] = row;
  }
  return rows;
}

double num(const std::map<std::string, std::string>& row, const std::string& col) {
  auto it = row.find(col);
  if (it == row.end() || it->second.empty()) return NAN;
  return std::stod(it->second);
}

void expect_paper(const std::map<std::string, std::string>& b, double T, const std::string& at) {
  EXPECT_NEAR(num(b, "t20_s"), T, 0.02 * T) << at;
  EXPECT_NEAR(num(b, "t30_s"), T, 0.02 * T) << at;
  EXPECT_NEAR(num(b, "edt_s"), T, 0.03 * T) << at;
  EXPECT_NEAR(num(b, "c80_db"), 10 * std::log10(std::exp(kK * 0.08 / T) - 1), 0.2) << at;
  EXPECT_NEAR(num(b, "c50_db"), 10 * std::log10(std::exp(kK * 0.05 / T) - 1), 0.2) << at;
  EXPECT_NEAR(num(b, "d50"), 1 - std::exp(-kK * 0.05 / T), 0.01) << at;
  EXPECT_NEAR(num(b, "ts_ms"), 1000 * T / kK, 0.03 * 1000 * T / kK) << at;
}

// The model's room, measured by tyxsweep, analysed by tyxroom: the broadband
// figures on paper; the octave bands' decay times near it (one noise
// recording's band energy scatters them by a few per cent).
TEST(Chain, SweepOfTheModelsRoomGivesItsFigures) {
  support::ScratchDir dir("tyxroom");
  for (double T : {1.0, 2.0}) {
    char dut[32];
    std::snprintf(dut, sizeof dut, "room=%g,3", T);
    ASSERT_EQ(sweep_room(dir.path(), dut, "hall").status, 0);
    Ran r = room(dir.path(), "hall.ir.wav hall");
    ASSERT_EQ(r.status, 0) << r.err;
    auto rows = csv(dir / "hall.room.csv");
    ASSERT_TRUE(rows.count("broadband"));
    expect_paper(rows["broadband"], T, dut);
    EXPECT_EQ(rows["broadband"]["t30_valid"], "1");
    for (const char* band : {"1000", "2000", "4000", "8000"}) {
      EXPECT_NEAR(num(rows[band], "t30_s"), T, 0.05 * T) << dut << " " << band;
      EXPECT_EQ(rows[band]["t30_valid"], "1") << band;
    }
  }
}

// One T per octave: each octave's T30 near its own. The crossfades between
// the midbands and the filter's skirts give a band some of its neighbours'
// decay, so it comes out between its neighbours' and within 6 % of its own.
TEST(Chain, RoomWithATimePerOctave) {
  support::ScratchDir dir("tyxroom");
  const std::vector<double> Ts = {1.8, 1.5, 1.2, 1.0, 0.8, 0.6};
  ASSERT_EQ(sweep_room(dir.path(), "room=1.8,1.5,1.2,1,0.8,0.6", "bands").status, 0);
  Ran r = room(dir.path(), "--from 125 --to 4000 bands.ir.wav bands");
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = csv(dir / "bands.room.csv");
  const char* names[] = {"125", "250", "500", "1000", "2000", "4000"};
  for (std::size_t k = 0; k < Ts.size(); ++k) {
    const double t30 = num(rows[names[k]], "t30_s");
    EXPECT_NEAR(t30, Ts[k], 0.06 * Ts[k]) << names[k];
    EXPECT_LT(t30, k > 0 ? Ts[k - 1] : Ts[k] * 1.01) << names[k];
    EXPECT_GT(t30, k + 1 < Ts.size() ? Ts[k + 1] : Ts[k] * 0.99) << names[k];
  }
}

// With the model's noise the decay range shrinks: T30 is marked with the
// reason, T20 still trusted and on paper.
TEST(Chain, NoiseMarksThirtyNotTwenty) {
  support::ScratchDir dir("tyxroom");
  ASSERT_EQ(sweep_room(dir.path(), "room=1,3;noise=0.0003", "noisy").status, 0);
  Ran r = room(dir.path(), "noisy.ir.wav noisy");
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = csv(dir / "noisy.room.csv");
  auto& b = rows["broadband"];
  double range = num(b, "range_db");
  EXPECT_GT(range, 40.0);
  EXPECT_LT(range, 50.0);
  EXPECT_EQ(b["t30_valid"], "0");
  EXPECT_EQ(b["t20_valid"], "1");
  EXPECT_NEAR(num(b, "t20_s"), 1.0, 0.02);
  // The table marks it and says why; the JSON holds the reason.
  EXPECT_NE(r.out.find("broadband t30_s: decay range"), std::string::npos) << r.out;
  std::string json = support::slurp(dir / "noisy.room.json");
  std::string py = support::shell("/usr/bin/python3 -c \"import json,sys; d=json.load(open('" + (dir / "noisy.room.json").string() +
                                  "')); b=d['rows'][-1]; print(b['band_hz'], b['t30_s']['valid'], b['t30_s']['why'][0].split(' ')[0], b['t20_s']['valid'])\"");
  EXPECT_EQ(py, "broadband False decay True\n") << json;
}

// The same figures from numpy and scipy on the same bands, within 0.5 %.
TEST(Reference, NumpyAgrees) {
  support::ScratchDir dir("tyxroom");
  ASSERT_EQ(sweep_room(dir.path(), "room=1.2,5", "ref").status, 0);
  ASSERT_EQ(room(dir.path(), "--filters flt ref.ir.wav ref").status, 0);
  auto rows = csv(dir / "ref.room.csv");
  // The filters' orders as the FRD files give them.
  std::istringstream py(support::shell("cd '" + dir.path().string() + "' && /usr/bin/python3 " TYRAX_SOURCE_DIR
                                       "/tests/tyxroom/reference.py ref.ir.wav flt 250 500 1000 2000 4000 8000 broadband"));
  const char* cols[] = {"edt_s", "t20_s", "t30_s", "c50_db", "c80_db", "d50", "ts_ms"};
  int lines = 0;
  std::string band;
  while (py >> band) {
    ++lines;
    for (const char* c : cols) {
      double v;
      py >> v;
      double ours = num(rows[band], c);
      // Relative for the times and ratios; the clarity in dB near 0 against its own scale.
      double tol = std::string(c).find("_db") != std::string::npos ? 0.005 * std::max(1.0, std::fabs(v)) + 0.002 : 0.005 * std::fabs(v) + 1e-4;
      EXPECT_NEAR(ours, v, tol) << band << " " << c;
    }
  }
  EXPECT_EQ(lines, 7);
}

// The files: the CSV's header and rows, empty cells where a figure cannot be
// computed, the PNG's size, the filters' FRD 3 dB down at the band edges.
TEST(Outputs, FilesAsOtherReadersSeeThem) {
  support::ScratchDir dir("tyxroom");
  ASSERT_EQ(sweep_room(dir.path(), "room=0.5", "o").status, 0);
  // A short cut of the response: the last half second of a decay of 0.5 s
  // does not reach -35 dB after 0.2 s... so T30 of the cut is empty.
  Ran r = room(dir.path(), "--bands 3 --filters flt o.ir.wav o");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> lines = support::read_lines(dir / "o.room.csv");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("band_hz,fm_hz,edt_s,t20_s,t30_s,c50_db,c80_db,d50,ts_ms,edt_valid,t20_valid,t30_valid", 0), 0u);
  EXPECT_EQ(lines.back().rfind("broadband,", 0), 0u);
  EXPECT_EQ(lines.size(), 1u + 29u + 1u);  // 25 Hz .. 16 kHz at 48 kHz (20 kHz left out), broadband
  EXPECT_NE(r.out.find("left out: 20000 Hz"), std::string::npos) << r.out;
  std::string png = support::slurp(dir / "o.room.png");
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_EQ(get_u32(std::string(png.rbegin() + static_cast<long>(png.size()) - 20, png.rbegin() + static_cast<long>(png.size()) - 16), 0) != 0, true);
  // The picture in the other forms and looks: an SVG in its place (no PNG),
  // its decay box -60 ... 0 dB; a dark PDF with the title asked for.
  fs::remove(dir / "o.room.png");
  r = room(dir.path(), "--plot svg --range -60:0 --size 900x600 o.ir.wav o");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(dir / "o.room.png"));
  pictures::Svg svg = pictures::read_svg(dir / "o.room.svg");
  ASSERT_EQ(svg.frames.size(), 2u);
  EXPECT_TRUE(svg.has_text("-60", "#1a1a1a"));
  EXPECT_FALSE(svg.has_text("-70", "#1a1a1a"));
  EXPECT_TRUE(svg.has_text("time after the onset (s)", "#1a1a1a"));
  for (const char* label : {"31.5", "1k", "8k", "all", "EDT", "T20", "T30"}) EXPECT_TRUE(svg.has_text(label)) << label;
  EXPECT_NE(support::slurp(dir / "o.room.svg").find("width=\"900\" height=\"600\""), std::string::npos);
  r = room(dir.path(), "--plot pdf --theme dark --title 'a small room' o.ir.wav o");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string pdf = support::shell("pdftotext '" + (dir / "o.room.pdf").string() + "' - 2>&1");
  EXPECT_NE(pdf.find("a small room"), std::string::npos) << pdf;
  EXPECT_NE(pdf.find("decay times (s)"), std::string::npos) << pdf;

  // Each band filter's file, the 1 kHz one read back at its edges.
  EXPECT_TRUE(fs::exists(dir / "flt.25.frd"));
  EXPECT_TRUE(fs::exists(dir / "flt.16000.frd"));
  // Between the two points either side of the lower edge, on log frequency.
  double at_edge = NAN, pf = 0, pdb = 0;
  const double f1 = 1000 * std::pow(10.0, -0.05);
  for (const std::string& l : support::read_lines(dir / "flt.1000.frd")) {
    double f, db, deg;
    if (l.empty() || l[0] == '*' || std::sscanf(l.c_str(), "%lf %lf %lf", &f, &db, &deg) != 3) continue;
    if (pf > 0 && pf <= f1 && f > f1) at_edge = pdb + (db - pdb) * std::log(f1 / pf) / std::log(f / pf);
    pf = f, pdb = db;
  }
  EXPECT_NEAR(at_edge, -3.01, 0.02);
}

// A figure that cannot be computed is empty, never 0: a response cut short
// of the -35 dB a T30 needs.
TEST(Outputs, UncomputedFigureIsEmpty) {
  support::ScratchDir dir("tyxroom");
  // A float WAV of a decay of 1 s that lasts 0.55 s: 33 dB of decay.
  std::string data;
  const int n = 26400;
  std::uint64_t s = 1;
  for (int i = 0; i < n; ++i) {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    put_f32(data, static_cast<float>(((s >> 63) ? 1.0 : -1.0) * std::exp(-0.5 * kK * i / 48000.0 / 1.0)));
  }
  std::string w = "RIFF";
  put_u32(w, static_cast<std::uint32_t>(36 + data.size()));
  w += "WAVEfmt ";
  put_u32(w, 16);
  put_u16(w, 3);
  put_u16(w, 1);
  put_u32(w, 48000);
  put_u32(w, 48000 * 4);
  put_u16(w, 4);
  put_u16(w, 32);
  w += "data";
  put_u32(w, static_cast<std::uint32_t>(data.size()));
  support::write_file(dir / "short.wav", w + data);
  Ran r = room(dir.path(), "--from 1000 --to 1000 short.wav s");
  ASSERT_EQ(r.status, 0) << r.err;
  auto rows = csv(dir / "s.room.csv");
  EXPECT_EQ(rows["broadband"]["t30_s"], "");
  EXPECT_EQ(rows["broadband"]["t30_valid"], "");
  EXPECT_NEAR(num(rows["broadband"], "edt_s"), 1.0, 0.05);
  EXPECT_NE(rows["broadband"]["t20_s"], "");
}

// Bad input: one line naming the file and the reason, status 2, nothing written.
TEST(Refusals, OneLineNothingWritten) {
  support::ScratchDir dir("tyxroom");
  auto wav = [](int rate, int channels, const std::vector<float>& v) {
    std::string data;
    for (float x : v) put_f32(data, x);
    std::string w = "RIFF";
    put_u32(w, static_cast<std::uint32_t>(36 + data.size()));
    w += "WAVEfmt ";
    put_u32(w, 16);
    put_u16(w, 3);
    put_u16(w, static_cast<std::uint16_t>(channels));
    put_u32(w, static_cast<std::uint32_t>(rate));
    put_u32(w, static_cast<std::uint32_t>(rate * 4 * channels));
    put_u16(w, static_cast<std::uint16_t>(4 * channels));
    put_u16(w, 32);
    w += "data";
    put_u32(w, static_cast<std::uint32_t>(data.size()));
    return w + data;
  };
  std::vector<float> decay(48000);
  for (std::size_t i = 0; i < decay.size(); ++i) decay[i] = static_cast<float>((i % 7 < 3 ? 1 : -1) * std::exp(-0.0003 * i));
  support::write_file(dir / "text.wav", "this is not a sound file at all");
  support::write_file(dir / "empty.wav", "");
  support::write_file(dir / "silent.wav", wav(48000, 1, std::vector<float>(48000, 0.0f)));
  support::write_file(dir / "short.wav", wav(48000, 1, std::vector<float>(decay.begin(), decay.begin() + 2000)));
  support::write_file(dir / "slow.wav", wav(4000, 1, std::vector<float>(decay.begin(), decay.begin() + 8000)));
  support::write_file(dir / "stereo.wav", wav(48000, 2, decay));
  struct Case {
    std::string args, reason;
  };
  const Case cases[] = {
      {"text.wav o", "text.wav: not a WAV file"},
      {"empty.wav o", "empty.wav: empty"},
      {"silent.wav o", "silent.wav: silent"},
      {"short.wav o", "short.wav: shorter than a band needs"},
      {"slow.wav o", "slow.wav: a rate of 4000 Hz"},
      {"--channel 3 stereo.wav o", "stereo.wav: has 2 channels, no channel 3"},
      {"--bands 3 --from 25 --to 25 --filters f short.wav o", "short.wav: shorter than a band needs"},
      {"missing.wav o", "missing.wav: cannot be read"},
      {"--bands 2 stereo.wav o", "--bands: wants 1"},
      {"--from 2000 --to 1000 stereo.wav o", "--from: above --to"},
      {"--frobnicate stereo.wav o", "--frobnicate: unknown option"},
      {"--plot jpg stereo.wav o", "--plot wants png, svg or pdf"},
      {"--theme blue stereo.wav o", "--theme wants light or dark"},
      {"stereo.wav o --size 10x10", "--size wants WxH"},
      {"--range 0:-80 stereo.wav o", "--range wants LO:HI in dB, LO below HI"},
      {"--theme dark stereo.wav", "--theme: goes with OUT"},
  };
  const auto before = support::names_in(dir.path());
  for (const Case& c : cases) {
    Ran r = room(dir.path(), c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.err, "tyxroom: " + r.err.substr(9)) << c.args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << ": " << r.err;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(support::names_in(dir.path()), before) << c.args;
  }
  // A second channel is read: the good file's channel 2 is analysed.
  Ran ok = room(dir.path(), "--channel 2 --from 1000 --to 1000 stereo.wav");
  EXPECT_EQ(ok.status, 0) << ok.err;
  EXPECT_NE(ok.out.find("channel 2"), std::string::npos);
  EXPECT_EQ(support::names_in(dir.path()), before);  // without OUT, the table alone
}

// A set that cannot be written whole is not written at all.
TEST(Outputs, UnwritableSetLeavesNothing) {
  support::ScratchDir dir("tyxroom");
  ASSERT_EQ(sweep_room(dir.path(), "room=0.5", "w").status, 0);
  fs::create_directory(dir / "o.room.png");  // a folder where a file must go
  Ran r = room(dir.path(), "w.ir.wav o");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("o.room.png: not written"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "o.room.csv"));
  EXPECT_FALSE(fs::exists(dir / "o.room.json"));

  // A member with no write bit: the system's reason, as every program
  // beside the instrument gives it.
  fs::remove(dir / "o.room.png");
  ASSERT_EQ(room(dir.path(), "w.ir.wav o").status, 0);
  fs::permissions(dir / "o.room.json", fs::perms::owner_read);
  Ran ro = room(dir.path(), "w.ir.wav o");
  EXPECT_EQ(ro.status, 1);
  EXPECT_NE(ro.err.find("o.room.json: not written (Permission denied)"), std::string::npos) << ro.err;
}

TEST(Help, UsageOnStandardOutput) {
  support::ScratchDir dir("tyxroom");
  Ran r = room(dir.path(), "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("usage: tyxroom [--bands 1|3]", 0), 0u);
  EXPECT_NE(r.out.find("--reverse"), std::string::npos);
}

}  // namespace
