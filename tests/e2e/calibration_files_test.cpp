// Calibration files (TYRAX_CAL_A, TYRAX_CAL_B) in the real program: the
// device model's own lowpass written as a file divides out of Freq_rsp and
// of what tyxconv exports from the saved file, and out of a sound server's
// loopback on the JACK back end; a sensitivity line moves every
// bin by its dB; the start notice names each file; bad files end the start
// with status 2 naming the variable and the line; unset or empty variables
// change nothing; and the README's sound-pressure example reads 94.0 dB for
// a tone of 1 Pa RMS.
#include <algorithm>
#include <cmath>
#include <complex>
#include <regex>
#include <string>
#include <vector>

#include "daq/model.h"
#include "e2e/run_tyrax.h"
#include "cal_fixture.h"
#include "jack_server.h"

namespace {

using e2e::Result;
namespace fs = std::filesystem;

const std::string kBannerTitle = "\t\t║     Tyrax - SYSTEM IDENTIFICATION ver 2.00   ║";
const char* const kLowpass = support::kCalLowpass;

std::string lowpass_file(const std::string& sensitivity_line = "") {
  return support::lowpass_calibration(sensitivity_line);
}

e2e::Options on_model(const std::string& dut, const std::map<std::string, std::string>& cal) {
  e2e::Options o;
  o.env["TYRAX_ADC"] = "model";
  o.env["TYRAX_DUT"] = dut;
  for (const auto& [var, file] : cal) o.env[var] = file;
  return o;
}

// tyxconv's CSV of a saved file, channel A: per bin the frequency and H.
struct Bin {
  double f;
  std::complex<double> h;
};
std::vector<Bin> exported(const Result& r, const std::string& data) {
  std::string cmd = std::string(TYXCONV_BIN) + " '" + (r.dir / data).string() + "' --csv '" +
                    (r.dir / (data + ".csv")).string() + "' --channel a";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  std::vector<Bin> bins;
  std::vector<std::string> lines = support::read_lines(r.dir / (data + ".csv"));
  for (std::size_t i = 1; i < lines.size(); ++i) {
    double f, re, im;
    if (std::sscanf(lines[i].c_str(), "%lf,%lf,%lf", &f, &re, &im) == 3) bins.push_back({f, {re, im}});
  }
  return bins;
}

double db(std::complex<double> h) { return 20 * std::log10(std::abs(h)); }
double deg(std::complex<double> h) { return std::arg(h) * 180 / M_PI; }

// Measure Freq_rsp (at the FFT length the keys choose), save it in binary
// form as "fr", Quit.
std::string measure_and_save(const std::string& length_keys) {
  return " " + length_keys + "mf<Esc>ksfr<Enter>b <Esc>q";
}

// Calibrated by its own response the lowpass measures flat: 0 dB within 0.01
// and 0 degrees within 0.1 in every bin, at the default length and at 4096;
// without the file the same run falls 44 dB at the top.
TEST(CalibrationFiles, ModelsOwnResponseMeasuresFlat) {
  for (const char* length : {"", "afg<Esc>"}) {
    SCOPED_TRACE(length);
    e2e::Options o = on_model(kLowpass, {{"TYRAX_CAL_A", "lp.txt"}});
    o.files["lp.txt"] = lowpass_file();
    Result r = e2e::run(measure_and_save(length), o);
    ASSERT_EQ(r.status, 0) << r.dump();
    std::vector<Bin> bins = exported(r, "fr");
    ASSERT_GE(bins.size(), 255u);
    double worst_db = 0, worst_deg = 0;
    for (const Bin& b : bins) {
      worst_db = std::max(worst_db, std::fabs(db(b.h)));
      worst_deg = std::max(worst_deg, std::fabs(deg(b.h)));
    }
    EXPECT_LT(worst_db, 0.01);
    EXPECT_LT(worst_deg, 0.1);

    Result plain = e2e::run(measure_and_save(length), on_model(kLowpass, {}));
    ASSERT_EQ(plain.status, 0) << plain.dump();
    std::vector<Bin> raw = exported(plain, "fr");
    ASSERT_EQ(raw.size(), bins.size());
    EXPECT_LT(db(raw.back().h), -40.0);
    e2e::cleanup(plain);
    e2e::cleanup(r);
  }
}

// A sensitivity line of S dB raises the curve by S: every bin reads S dB
// less than with the same file without it, the phase unchanged. Both forms.
TEST(CalibrationFiles, SensitivityShiftsEveryBin) {
  e2e::Options base = on_model(kLowpass, {{"TYRAX_CAL_A", "lp.txt"}});
  base.files["lp.txt"] = lowpass_file();
  Result r0 = e2e::run(measure_and_save(""), base);
  ASSERT_EQ(r0.status, 0) << r0.dump();
  std::vector<Bin> ref = exported(r0, "fr");
  struct Case {
    const char* line;
    double s;
  } cases[] = {{"sensitivity 6\n", 6.0}, {"-26.0206\n", -26.0206}, {"SENSITIVITY,+37.5\n", 37.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    e2e::Options o = base;
    o.files["lp.txt"] = lowpass_file(c.line);
    Result r = e2e::run(measure_and_save(""), o);
    ASSERT_EQ(r.status, 0) << r.dump();
    std::vector<Bin> bins = exported(r, "fr");
    ASSERT_EQ(bins.size(), ref.size());
    double worst_db = 0, worst_deg = 0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
      worst_db = std::max(worst_db, std::fabs(db(bins[i].h) - db(ref[i].h) + c.s));
      worst_deg = std::max(worst_deg, std::fabs(deg(bins[i].h / ref[i].h)));
    }
    EXPECT_LT(worst_db, 1e-4);
    EXPECT_LT(worst_deg, 1e-3);
    e2e::cleanup(r);
  }
  e2e::cleanup(r0);
}

#ifdef TYRAX_HAVE_JACK
// Through a sound server's loopback (tyrax:out into both inputs) the same
// file divides the lowpass's response into the flat loop: every bin of the
// calibrated run over the plain one is 1/H, within 0.01 dB and 0.1 degrees.
TEST(CalibrationFiles, JackLoopbackDividedByTheFile) {
  support::JackServer srv(50000);
  ASSERT_TRUE(srv.ok()) << srv.log();
  e2e::Options o;
  o.env["TYRAX_ADC"] = "jack";
  o.env["JACK_DEFAULT_SERVER"] = srv.name();
  o.env["JACK_NO_START_SERVER"] = "1";
  o.env["TYRAX_JACK_OUT"] = "";
  o.env["TYRAX_JACK_IN_A"] = "tyrax:out";
  o.env["TYRAX_JACK_IN_B"] = "tyrax:out";
  o.env["ASAN_OPTIONS"] = "detect_leaks=0";  // the JACK client library keeps a few blocks to the end
  o.kill_after_ms = 120000;                  // a guard against a hang, not a measure of speed
  Result plain = e2e::run(measure_and_save(""), o);
  ASSERT_EQ(plain.status, 0) << plain.dump();
  o.env["TYRAX_CAL_A"] = "lp.txt";
  o.files["lp.txt"] = lowpass_file();
  Result cal = e2e::run(measure_and_save(""), o);
  ASSERT_EQ(cal.status, 0) << cal.dump();
  EXPECT_EQ(cal.count_c("Channel A calibrated by TYRAX_CAL_A=lp.txt: 2001 points, 1 Hz to 100000 Hz."), 1) << cal.dump();
  Dut dut;
  std::string err;
  ASSERT_TRUE(parse_dut(kLowpass, dut, err));
  std::vector<Bin> a = exported(plain, "fr"), b = exported(cal, "fr");
  ASSERT_EQ(a.size(), b.size());
  ASSERT_GE(a.size(), 255u);
  double worst_db = 0, worst_deg = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    std::complex<double> r = b[i].h / a[i].h * dut.h(a[i].f);
    worst_db = std::max(worst_db, std::fabs(db(r)));
    worst_deg = std::max(worst_deg, std::fabs(deg(r)));
  }
  EXPECT_LT(worst_db, 0.01);
  EXPECT_LT(worst_deg, 0.1);
  e2e::cleanup(cal);
  e2e::cleanup(plain);
}
#endif

// A line per calibrated channel before the back end's own notice, on every
// back end; the one key still answers the notice.
TEST(CalibrationFiles, NoticeNamesEachFile) {
  const std::string a = "Channel A calibrated by TYRAX_CAL_A=mic.txt: 3 points, 20 Hz to 20000 Hz, sensitivity -26 dB.";
  const std::string b = "Channel B calibrated by TYRAX_CAL_B=card.csv: 2 points, 10 Hz to 24000 Hz.";
  struct Case {
    const char* adc;
    const char* first;  // the back end's first notice line
    bool cal_a, cal_b;
  } cases[] = {
      {"loop", "This version of Tyrax is a demo version.", true, true},
      {"model", "Tyrax acquisition: the device model (TYRAX_ADC=model).", true, false},
      {"model", "Tyrax acquisition: the device model (TYRAX_ADC=model).", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.adc) + (c.cal_a ? " A" : "") + (c.cal_b ? " B" : ""));
    e2e::Options o;
    o.env["TYRAX_ADC"] = c.adc;
    o.files["mic.txt"] = "# mic\nsensitivity -26\n20 0\n1000 0.1\n20000 -2 -30\n";
    o.files["card.csv"] = "\"Hz\",\"dB\",\"deg\"\n10,-0.5,5\n24000,-0.1,0\n";
    if (c.cal_a) o.env["TYRAX_CAL_A"] = "mic.txt";
    if (c.cal_b) o.env["TYRAX_CAL_B"] = "card.csv";
    Result r = e2e::run(" q", o);
    EXPECT_EQ(r.status, 0) << r.dump();
    std::vector<std::string> want;
    if (c.cal_a) want.push_back(a);
    if (c.cal_b) want.push_back(b);
    want.push_back(c.first);
    auto t = r.ctexts();
    auto at = std::find(t.begin(), t.end(), kBannerTitle);
    ASSERT_NE(at, t.end()) << r.dump();
    auto first = std::find(at, t.end(), want.front());
    ASSERT_GE(t.end() - first, static_cast<long>(want.size())) << r.dump();
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<long>(want.size())), want);
    e2e::cleanup(r);
  }
}

// A file that cannot be used ends the program at start, before the banner,
// with status 2: the variable, the file, the line and why.
TEST(CalibrationFiles, BadFilesEndTheStart) {
  struct Case {
    const char* var;
    const char* text;  // nullptr: no such file
    const char* message;
  } cases[] = {
      {"TYRAX_CAL_A", nullptr, "TYRAX_CAL_A: cal.txt: cannot be read (No such file or directory)"},
      {"TYRAX_CAL_A", "", "TYRAX_CAL_A: cal.txt: line 1: no points before the end of the file"},
      {"TYRAX_CAL_B", "* comments only\n\n", "TYRAX_CAL_B: cal.txt: line 3: no points before the end of the file"},
      {"TYRAX_CAL_A", "20 0\n1000 O.5\n", "TYRAX_CAL_A: cal.txt: line 2: O.5 is not a number"},
      {"TYRAX_CAL_B", "20 0\n1000 0.5\n500 1\n", "TYRAX_CAL_B: cal.txt: line 3: frequencies must increase (500 after 1000)"},
      {"TYRAX_CAL_A", "# one\n1000 0.5 3\n", "TYRAX_CAL_A: cal.txt: line 2: the only point (two at least are needed)"},
      {"TYRAX_CAL_A", "20 0 0\n1000 0.5 3 7\n", "TYRAX_CAL_A: cal.txt: line 2: too many fields (frequency, dB and degrees at most)"},
      {"TYRAX_CAL_B", "sensitivity -26 dB\n20 0\n", "TYRAX_CAL_B: cal.txt: line 1: sensitivity is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    for (const char* adc : {"loop", "model"}) {
      e2e::Options o;
      o.env["TYRAX_ADC"] = adc;
      o.env[c.var] = "cal.txt";
      if (c.text) o.files["cal.txt"] = c.text;
      Result r = e2e::run(" q", o);
      EXPECT_EQ(r.status, 2) << r.dump();
      auto t = r.ctexts();
      ASSERT_FALSE(t.empty()) << r.dump();
      EXPECT_EQ(t.back(), c.message);
      EXPECT_EQ(r.count_c(kBannerTitle), 0);
      e2e::cleanup(r);
    }
  }
}

// A file as microphone makers and spreadsheets write it: decimal commas
// between tabs, CR or CR LF line ends, a byte order mark, the "Sens Factor"
// header. Each is read as the plain file is, the header's X dB added to
// every point (the channel reads X dB less), and named in the notice.
TEST(CalibrationFiles, FilesAsPeopleHaveThem) {
  e2e::Options base = on_model(kLowpass, {{"TYRAX_CAL_A", "lp.txt"}});
  base.files["lp.txt"] = lowpass_file();
  Result r0 = e2e::run(measure_and_save(""), base);
  ASSERT_EQ(r0.status, 0) << r0.dump();
  std::vector<Bin> ref = exported(r0, "fr");
  auto commas = [](std::string t) {
    std::replace(t.begin(), t.end(), '.', ',');
    return t;
  };
  auto ends = [](std::string t, const std::string& end) {
    std::string o;
    for (char c : t) o += c == '\n' ? end : std::string(1, c);
    return o;
  };
  const std::string plain = lowpass_file();
  const std::string notice = "Channel A calibrated by TYRAX_CAL_A=lp.txt: 2001 points, 1 Hz to 100000 Hz";
  struct Case {
    const char* what;
    std::string text;
    double s;  // dB added to every point
    std::string notice;
  } cases[] = {
      {"decimal commas", commas(plain), 0, notice + "."},
      {"CR alone", ends(plain, "\r"), 0, notice + "."},
      {"Sens Factor, decimal commas, CR LF, a byte order mark",
       "\xEF\xBB\xBF" + ends("\"Sens Factor =-1,5dB, SERNO: 7001234\"\n" + commas(plain), "\r\n"), -1.5,
       notice + ", sensitivity -1.5 dB (Sens Factor header)."},
      {"Sens Factor and AGain", "\"Sens Factor =2.25dB, AGain =18dB, SERNO: 7000001\"\n" + plain, 2.25,
       notice + ", sensitivity 2.25 dB (Sens Factor header)."},
      {"Sens Factor and a sensitivity line", "\"Sens Factor =-1.23dB, SERNO: 7001234\"\n" + lowpass_file("sensitivity -26\n"),
       -27.23, notice + ", sensitivity -27.23 dB (-26 dB line, -1.23 dB Sens Factor header)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    e2e::Options o = base;
    o.files["lp.txt"] = c.text;
    Result r = e2e::run(measure_and_save(""), o);
    ASSERT_EQ(r.status, 0) << r.dump();
    EXPECT_EQ(r.count_c(c.notice), 1) << r.dump();
    std::vector<Bin> bins = exported(r, "fr");
    ASSERT_EQ(bins.size(), ref.size());
    double worst_db = 0, worst_deg = 0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
      worst_db = std::max(worst_db, std::fabs(db(bins[i].h) - db(ref[i].h) + c.s));
      worst_deg = std::max(worst_deg, std::fabs(deg(bins[i].h / ref[i].h)));
    }
    EXPECT_LT(worst_db, 1e-4);
    EXPECT_LT(worst_deg, 1e-3);
    e2e::cleanup(r);
  }
  e2e::cleanup(r0);
}

// What is no plain text, or a line that leaves its commas in doubt, ends
// the start with its reason in one short line.
TEST(CalibrationFiles, EncodingsAndDoubtfulLinesEndTheStart) {
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("20\t0\r\n1000\t0\r\n")) utf16 += c, utf16 += '\0';
  std::string junk = "20 0\n1000 ";
  for (int i = 0; i < 4154; ++i) junk += static_cast<char>(i % 5 ? 0x80 + (i * 37) % 128 : 1 + i % 8);  // no separators
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {utf16, "TYRAX_CAL_A: cal.txt: UTF-16 text; save it as plain text (UTF-8 or ASCII)"},
      {std::string("20 0\n1000 0\n\0\0\0\0\0\0", 18), "TYRAX_CAL_A: cal.txt: binary data (NUL bytes) at line 3"},
      {"20 0\n1000,0,7\n", "TYRAX_CAL_A: cal.txt: line 2: 1000,0,7 is ambiguous (commas between the fields and between "
                           "digits): separate the fields by tabs, blanks or ';', or write decimal points"},
      {"\"Sens Factor =-1.23\"\n20 0\n1000 0\n",
       "TYRAX_CAL_A: cal.txt: line 1: a Sens Factor header wants a level in dB (Sens Factor =-1.23dB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    e2e::Options o;
    o.env["TYRAX_CAL_A"] = "cal.txt";
    o.files["cal.txt"] = c.text;
    Result r = e2e::run(" q", o);
    EXPECT_EQ(r.status, 2) << r.dump();
    auto t = r.ctexts();
    ASSERT_FALSE(t.empty()) << r.dump();
    EXPECT_EQ(t.back(), c.message);
    EXPECT_EQ(r.count_c(kBannerTitle), 0);
    e2e::cleanup(r);
  }
  // Binary junk: the message names the line and shows 40 characters of it.
  e2e::Options o;
  o.env["TYRAX_CAL_A"] = "cal.txt";
  o.files["cal.txt"] = junk;
  Result r = e2e::run(" q", o);
  EXPECT_EQ(r.status, 2) << r.dump();
  auto t = r.ctexts();
  ASSERT_FALSE(t.empty()) << r.dump();
  EXPECT_TRUE(t.back().starts_with("TYRAX_CAL_A: cal.txt: line 2: ")) << t.back();
  EXPECT_TRUE(t.back().ends_with("... is not a number")) << t.back();
  EXPECT_LT(t.back().size(), 260u) << t.back();
  e2e::cleanup(r);
}

// A record the curve lifts past 1e30 (a model near its own bound, a curve
// of -200 dB) is not handed to the views and files: the measurement ends
// with a warning and the records as they were, and the program runs on;
// tyxsweep ends with status 1 and writes nothing.
TEST(CalibrationFiles, RecordLiftedPastTheBoundIsRefused) {
  e2e::Options o = on_model("gain=9e28", {{"TYRAX_CAL_A", "low.txt"}});
  o.files["low.txt"] = "10 -200\n100000 -200\n";
  Result r = e2e::run(" mf <Esc>ksfr<Enter>b <Esc>q", o);
  EXPECT_EQ(r.status, 0) << r.dump();
  EXPECT_EQ(r.count_g("Calibrated channel A goes beyond 1e30 (past a float): nothing measured."), 1) << r.dump();
  ASSERT_FALSE(r.file("fr").empty()) << r.dump();
  exported(r, "fr");  // tyxconv takes the file: no number in it is out of range
  e2e::cleanup(r);

  support::ScratchDir dir("tyrax_cal_sweep");
  support::write_file(dir / "low.txt", "10 -200\n100000 -200\n");
  const std::string cmd = "cd '" + dir.path().string() + "' && TYRAX_ADC=model TYRAX_DUT=gain=9e28 TYRAX_CAL_A=low.txt '" +
                          TYXSWEEP_BIN + "' --seconds 1 out > log.txt 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(support::slurp(dir / "log.txt").find("calibrated channel A goes beyond 1e30 (past a float): nothing measured"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "out.frd"));
}

// Unset or empty, the variables change nothing: the same trace, the same
// pictures and the same file, on the loop and on the model.
TEST(CalibrationFiles, UnsetOrEmptyChangesNothing) {
  const std::string keys = " mf<Shot fr>pt<Shot time>x<Esc>ksfr<Enter>b <Esc>q";
  for (const char* adc : {"loop", "model"}) {
    SCOPED_TRACE(adc);
    e2e::Options plain;
    plain.env["TYRAX_ADC"] = adc;
    plain.env["TYRAX_DUT"] = "gain=0.5;lp=2000,0.707";
    Result r0 = e2e::run(keys, plain);
    ASSERT_EQ(r0.status, 0) << r0.dump();
    e2e::Options empty = plain;
    empty.env["TYRAX_CAL_A"] = "";
    empty.env["TYRAX_CAL_B"] = "";
    Result r1 = e2e::run(keys, empty);
    EXPECT_EQ(r1.status, 0);
    EXPECT_EQ(r1.trace, r0.trace);
    EXPECT_EQ(r1.out, r0.out);
    for (const char* shot : {"fr", "time", "final"}) EXPECT_TRUE(r1.shot(shot).px == r0.shot(shot).px) << shot;
    EXPECT_EQ(r1.file("fr"), r0.file("fr"));
    EXPECT_FALSE(r0.file("fr").empty());
    e2e::cleanup(r1);
    e2e::cleanup(r0);
  }
}

// The README's sound-pressure example, run as printed: the tone's bin of the
// saved file, in dB re the reference typed at Db/lin, is 94.0 dB.
TEST(CalibrationFiles, ReadmeSoundPressureExampleReads94dB) {
  std::vector<std::string> readme = support::read_lines(fs::path(TYRAX_SOURCE_DIR) / "README.md");
  std::string block, lines_in;
  bool inside = false;
  for (const std::string& l : readme) {
    if (!inside && l == "```sh") {
      inside = true;
      lines_in.clear();
    } else if (inside && l == "```") {
      inside = false;
      if (lines_in.find("TYRAX_CAL_A=mic.txt") != std::string::npos) block = lines_in;
    } else if (inside) {
      lines_in += l + "\n";
    }
  }
  ASSERT_FALSE(block.empty()) << "no example with TYRAX_CAL_A=mic.txt";
  std::smatch m;
  ASSERT_TRUE(std::regex_search(block, m, std::regex("sd([0-9.eE+-]+)<Enter>"))) << block;
  const double dbref = std::stod(m[1].str());
  fs::path dir = fs::temp_directory_path() / ("tyrax_spl_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::create_directory_symlink(fs::path(TYRAX_BIN).parent_path(), dir / "build");
  support::write_file(dir / "example.sh", block);
  std::string cmd = "cd '" + dir.string() + "' && env -i PATH=/usr/bin:/bin HOME='" + dir.string() +
                    "' sh -e example.sh > out.txt 2>&1 < /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << support::slurp(dir / "out.txt");

  // The ascii data file: two lines of header, then one value a line, the
  // packed spectrum (Re, Im of bin k on lines 3 + 2k and 4 + 2k).
  std::vector<std::string> lines = support::read_lines(dir / "spl");
  ASSERT_GT(lines.size(), 4u);
  const int nfft = std::stoi(lines[1].substr(0, 6));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(nfft + 5));
  double peak = 0;
  for (int k = 0; k <= nfft / 2; ++k)
    peak = std::max(peak, std::hypot(std::stod(lines[2 + 2 * k]), std::stod(lines[3 + 2 * k])));
  EXPECT_NEAR(20 * std::log10(peak / dbref), 94.0, 0.05);
  if (!::testing::Test::HasFailure()) fs::remove_all(dir);
}

}  // namespace
