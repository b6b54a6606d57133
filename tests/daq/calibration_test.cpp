// Calibration files and the calibrated back end: the files the reader takes
// and what it makes of them, the ones it refuses and the line it names, the
// curve between and beyond its points against numbers worked by hand, a
// record divided by a curve, and the wrapper passing every call through to
// the back end it wraps.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "daq/calfile.h"
#include "daq/calibrated.h"
#include "daq/model.h"
#include "dsp/fft.h"
#include "measure/stimulus.h"
#include "support.h"

namespace {

CalCurve parsed(const std::string& text) {
  CalCurve c;
  std::string err;
  EXPECT_TRUE(parse_calfile(text, c, err)) << text << ": " << err;
  return c;
}

struct Pt {
  double f, db, deg;
};

void expect_points(const CalCurve& c, const std::vector<Pt>& want) {
  ASSERT_EQ(c.points.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_DOUBLE_EQ(c.points[i].f, want[i].f) << "point " << i;
    EXPECT_DOUBLE_EQ(c.points[i].db, want[i].db) << "point " << i;
    EXPECT_DOUBLE_EQ(c.points[i].deg, want[i].deg) << "point " << i;
  }
}

// The forms a file may take, and the points each gives.
TEST(CalFile, ReadsTheExchangeForms) {
  struct Case {
    const char* what;
    const char* text;
    bool sens;
    double sensitivity;
    std::vector<Pt> points;
  } cases[] = {
      {"blanks", "20 -1.5 10\n1000 0 0\n20000 2.25 -45\n", false, 0, {{20, -1.5, 10}, {1000, 0, 0}, {20000, 2.25, -45}}},
      {"tabs, commas, runs of them", "20\t-1.5,\t10\n 1000 , 0 ,0\n", false, 0, {{20, -1.5, 10}, {1000, 0, 0}}},
      {"no degrees", "10 1\n100 2\n", false, 0, {{10, 1, 0}, {100, 2, 0}}},
      {"comments and blank lines",
       "* a microphone\n\"Frequency response\"\n# made by hand\n\n   \n10 1 0\n  * indented\n100 2 0\n", false, 0,
       {{10, 1, 0}, {100, 2, 0}}},
      {"CR LF and a byte order mark", "\xEF\xBB\xBF" "10 1 0\r\n100 2 0\r\n", false, 0, {{10, 1, 0}, {100, 2, 0}}},
      {"signs and exponents", "1e1 +1 -0\n1.5E2 -2.5e-1 +3\n", false, 0, {{10, 1, 0}, {150, -0.25, 3}}},
      {"no line end at the end", "10 1\n100 2", false, 0, {{10, 1, 0}, {100, 2, 0}}},
      // the sensitivity is added to every point
      {"sensitivity as a number", "-26\n10 1\n100 -2\n", true, -26, {{10, -25, 0}, {100, -28, 0}}},
      {"sensitivity by name", "* mic\nSensitivity -37.5\n10 0.5\n100 0\n", true, -37.5, {{10, -37, 0}, {100, -37.5, 0}}},
      {"sensitivity, commas", "sensitivity,6\n10,0\n100,1\n", true, 6, {{10, 6, 0}, {100, 7, 0}}},
      // a step of more than half a turn is a wrap: the phase runs on
      {"phase wraps down", "100 0 170\n200 0 -170\n400 0 -100\n", false, 0, {{100, 0, 170}, {200, 0, 190}, {400, 0, 260}}},
      {"phase wraps up", "100 0 -175\n200 0 175\n", false, 0, {{100, 0, -175}, {200, 0, -185}}},
      {"several turns at once", "100 0 0\n200 0 710\n", false, 0, {{100, 0, 0}, {200, 0, -10}}},
      {"half a turn is no wrap", "100 0 0\n200 0 180\n", false, 0, {{100, 0, 0}, {200, 0, 180}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CalCurve curve = parsed(c.text);
    EXPECT_EQ(curve.has_sensitivity, c.sens);
    EXPECT_EQ(curve.sensitivity, c.sensitivity);
    expect_points(curve, c.points);
  }
}

// Each fault names its line; the curve handed in is left as it was.
TEST(CalFile, RefusesWithTheLine) {
  struct Case {
    const char* text;
    const char* err;
  } cases[] = {
      {"", "line 1: no points before the end of the file"},
      {"* only\n\n# comments\n", "line 4: no points before the end of the file"},
      {"sensitivity 3\n", "line 2: no points before the end of the file"},
      {"* one\n1000 0 0\n", "line 2: the only point (two at least are needed)"},
      {"10 1\n100 x\n", "line 2: x is not a number"},
      {"10 1\n100 2dB\n", "line 2: 2dB is not a number"},
      {"10 1\n1,000 2 0\n", "line 2: frequencies must increase (1 after 10)"},  // a decimal comma
      {"10 1 0 5\n100 2\n", "line 1: too many fields (frequency, dB and degrees at most)"},
      {"10 1\n100 2\n1000\n", "line 3: a point needs a frequency and a level in dB"},
      {"-3\n6\n10 1\n", "line 2: a point needs a frequency and a level in dB"},
      {"10 1\n100 2\n100 3\n", "line 3: frequencies must increase (100 after 100)"},
      {"10 1\n1000 2\n\n100 3\n", "line 4: frequencies must increase (100 after 1000)"},
      {"0 1\n100 2\n", "line 1: the frequency must be above 0 Hz"},
      {"-10 1\n100 2\n", "line 1: the frequency must be above 0 Hz"},
      {"10 nan\n100 2\n", "line 1: nan is not a number"},
      {"10 1\n100 inf\n", "line 2: inf is not a number"},
      {"10 1\n1e999 2\n", "line 2: 1e999 is not a number"},
      {"10 1\n100 +-2\n", "line 2: +-2 is not a number"},
      {"10 1\n0x10 2\n", "line 2: 0x10 is not a number"},
      {"10 201\n100 2\n", "line 1: the level is beyond +-200 dB"},
      {"-150\n10 -60\n100 2\n", "line 2: the level is beyond +-200 dB"},
      {"sensitivity 250\n10 1\n100 2\n", "line 1: the sensitivity is beyond +-200 dB"},
      {"sensitivity x\n10 1\n100 2\n", "line 1: x is not a number"},
      {"gain 3\n10 1\n100 2\n", "line 1: gain is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CalCurve curve;
    curve.points = {{1, 2, 3}};
    std::string err;
    EXPECT_FALSE(parse_calfile(c.text, curve, err));
    EXPECT_EQ(err, c.err);
    ASSERT_EQ(curve.points.size(), 1u);
    EXPECT_EQ(curve.points[0].db, 2);
  }
}

// Decimal commas: read where the line leaves no doubt (its fields apart by
// blanks, tabs or ';'), separators on a line of commas alone that writes
// decimal points or has two fields, refused with the line otherwise.
TEST(CalFile, DecimalCommas) {
  struct Case {
    const char* line;  // the second point's line, after "10 0 0"
    double db, deg;    // what it reads; db NAN: refused as ambiguous
  } cases[] = {
      {"1000\t0,7", 0.7, 0},
      {"1000\t-1,25\t3,5", -1.25, 3.5},
      {"1000 0,7 -12,5", 0.7, -12.5},
      {"1000;0,7;3", 0.7, 3},
      {"1000 ; 0,7", 0.7, 0},
      {"1000,5 0,7", 0.7, 0},            // the frequency 1000.5
      {"1000,0.7,3", 0.7, 3},            // decimal points: the commas separate
      {"1000,-0.5", -0.5, 0},
      {"1000,7", 7, 0},                  // two fields at most: a CSV line
      {"1000, 0.7, 3", 0.7, 3},          // commas beside blanks separate
      {"1000\t0.7,\t3", 0.7, 3},
      {"1000,0,7", NAN, 0},              // 1000 Hz 0 dB 7 degrees, or 0.7 dB?
      {"1000,0,7,5", NAN, 0},
      {"1000,-1,5", NAN, 0},
      {"1000, 0,7", NAN, 0},             // a separating comma and a decimal one
      {"1000\t0,7,", NAN, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string text = std::string("10 0 0\n") + c.line + "\n";
    CalCurve curve;
    std::string err;
    bool ok = parse_calfile(text, curve, err);
    if (std::isnan(c.db)) {
      EXPECT_FALSE(ok);
      std::string shown = c.line;  // a tab shown as \t
      for (std::size_t at; (at = shown.find('\t')) != std::string::npos;) shown.replace(at, 1, "\\t");
      EXPECT_EQ(err, "line 2: " + shown +
                         " is ambiguous (commas between the fields and between digits): separate the fields by "
                         "tabs, blanks or ';', or write decimal points");
      continue;
    }
    ASSERT_TRUE(ok) << err;
    ASSERT_EQ(curve.points.size(), 2u);
    EXPECT_DOUBLE_EQ(curve.points[1].db, c.db);
    EXPECT_DOUBLE_EQ(curve.points[1].deg, c.deg);
  }
  // The sensitivity line takes a decimal comma too; a bad field is named as written.
  CalCurve s = parsed("sensitivity -26,5\n10 0,5\n100 1\n");
  EXPECT_EQ(s.sensitivity, -26.5);
  EXPECT_DOUBLE_EQ(s.points[0].db, -26.0);
  CalCurve curve;
  std::string err;
  EXPECT_FALSE(parse_calfile("10 0\n100 1,2,3 0\n", curve, err));
  EXPECT_EQ(err, "line 2: 1,2,3 is not a number");
}

// The header "Sens Factor =XdB" of a microphone's file adds X dB to every
// point, as a sensitivity line does: the microphone gives X dB more (less,
// for X < 0) than its type's nominal, and the records divided by the curve
// read X dB less. With a sensitivity line both are added.
TEST(CalFile, SensFactorHeader) {
  struct Case {
    const char* text;
    double factor;
    bool sens;
    double db0;  // the first point's level
  } cases[] = {
      {"\"Sens Factor =-1.23dB, SERNO: 7001234\"\n20 0.5\n1000 0\n", -1.23, false, -0.73},
      {"\"Sens Factor =-.5dB, AGain =18dB, SERNO: 7000001\"\n20\t-2,5\n1000\t0\n", -0.5, false, -3.0},
      {"Sens Factor = +2,25 dB\n20 0\n1000 0\n", 2.25, false, 2.25},
      {"* SENS FACTOR=0.7DB\n20 1\n1000 0\n", 0.7, false, 1.7},
      {"\"Sens:-3dB\"\n20 0\n1000 0\n", -3, false, -3},
      {"\"Sens Factor =-1dB\"\nsensitivity -26\n20 0\n1000 0\n", -1, true, -27},
      {"\xEF\xBB\xBF\"Sens Factor =1.5dB\"\r\n20 0\r\n1000 0\r\n", 1.5, false, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CalCurve curve = parsed(c.text);
    EXPECT_TRUE(curve.has_sens_factor);
    EXPECT_DOUBLE_EQ(curve.sens_factor, c.factor);
    EXPECT_EQ(curve.has_sensitivity, c.sens);
    ASSERT_EQ(curve.points.size(), 2u);
    EXPECT_NEAR(curve.points[0].db, c.db0, 1e-12);
  }
  // Neither a sensitivity line nor a comment that only speaks of sensitivity.
  CalCurve plain = parsed("* Sensitivity at 1 kHz: -40 dBV\n\"Sensor 12\"\n\"Sens: 12.5 mV/Pa\"\n20 0\n1000 0\n");
  EXPECT_FALSE(plain.has_sens_factor);
  EXPECT_FALSE(plain.has_sensitivity);

  struct Bad {
    const char* text;
    const char* err;
  } bad[] = {
      {"\"Sens Factor =dB\"\n20 0\n1000 0\n", "line 1: a Sens Factor header wants a level in dB (Sens Factor =-1.23dB)"},
      {"\"Sens Factor =-1.2\"\n20 0\n1000 0\n", "line 1: a Sens Factor header wants a level in dB (Sens Factor =-1.23dB)"},
      {"\"Sens Factor =-1.2dBV/Pa\"\n20 0\n1000 0\n", "line 1: a Sens Factor header wants a level in dB (Sens Factor =-1.23dB)"},
      {"20 0\n\"Sens Factor =-1dB\"\n1000 0\n", "line 2: a Sens Factor header after the points (it comes before them)"},
      {"\"Sens Factor =-1dB\"\n\"Sens Factor =-2dB\"\n20 0\n1000 0\n", "line 2: a second Sens Factor header (the first on line 1)"},
      {"\"Sens Factor =300dB\"\n20 0\n1000 0\n", "line 1: the Sens Factor is beyond +-200 dB"},
      {"\"Sens Factor =-150dB\"\nsensitivity -60\n20 0\n1000 0\n", "line 3: the level is beyond +-200 dB"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    CalCurve curve;
    std::string err;
    EXPECT_FALSE(parse_calfile(b.text, curve, err));
    EXPECT_EQ(err, b.err);
  }
}

// What is no plain text is refused for its encoding, not for its first
// field; every line ending is read; a field echoed in a message is cut to
// 40 characters, its control bytes and stray bytes as escapes.
TEST(CalFile, EncodingsLineEndsAndEchoedFields) {
  auto utf16 = [](const std::string& a, bool le, bool bom) {
    std::string t = bom ? (le ? "\xFF\xFE" : "\xFE\xFF") : "";
    for (char c : a) {
      if (le) t += c, t += '\0';
      else t += '\0', t += c;
    }
    return t;
  };
  const std::string save = "; save it as plain text (UTF-8 or ASCII)";
  struct Bad {
    std::string text;
    std::string err;
  } bad[] = {
      {utf16("20 0\r\n1000 0\r\n", true, true), "UTF-16 text" + save},
      {utf16("20 0\r\n1000 0\r\n", false, true), "UTF-16 text" + save},
      {utf16("20 0\r\n1000 0\r\n", true, false), "UTF-16 text" + save},
      {utf16("20 0\n1000 0\n", false, false), "UTF-16 text" + save},
      {std::string("\xFF\xFE\0\0" "2\0\0\0", 8), "UTF-32 text" + save},
      {std::string("20 0\n1000 0\n\0\0\0\0", 16), "binary data (NUL bytes) at line 3"},
      {std::string("* x\r20 0\r\n1000\0 0\n", 18), "binary data (NUL bytes) at line 3"},
      {"10 0\n100 " + std::string(4000, '\x01') + "\n",
       "line 2: \\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01"
       "\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01\\x01... is not a number"},
      {"10 0\n100 0.5\xC3\n", "line 2: 0.5\\xC3 is not a number"},
      {"10 0\n100 0.5\xC2\xB0\n", "line 2: 0.5\xC2\xB0 is not a number"},  // a whole UTF-8 character stays
      {"10 0\n100 " + std::string(60, '7') + "x\n", "line 2: " + std::string(40, '7') + "... is not a number"},
      {"10 0\n1e-400 0\n", "line 2: 1e-400 is too small a number (write 0 for none)"},
      {"100 0 -1e308\n200 0 1e308\n", "line 1: the phase is beyond +-1e9 degrees"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.err);
    CalCurve curve;
    std::string err;
    EXPECT_FALSE(parse_calfile(b.text, curve, err));
    EXPECT_EQ(err, b.err);
  }
  for (const char* text : {"20 1\n1000 2\n", "20 1\r\n1000 2\r\n", "20 1\r1000 2\r", "20 1\r1000 2", "* c\r\r20 1\n1000 2"}) {
    SCOPED_TRACE(text);
    expect_points(parsed(text), {{20, 1, 0}, {1000, 2, 0}});
  }
  CalCurve curve;
  std::string err;
  EXPECT_FALSE(parse_calfile("* a\r20 0\r\r1000 x\r", curve, err));
  EXPECT_EQ(err, "line 4: x is not a number");  // CR alone counts lines
}

// Files that cannot be read are named with the variable; a good one is read.
TEST(CalFile, ReadsThroughTheBoundedRead) {
  support::ScratchDir dir("tyrax_cal");
  support::write_file(dir / "mic.txt", "10 1\n100 2\n");
  support::write_file(dir / "bad.txt", "10 1\n\n5 2\n");
  CalCurve c;
  std::string err;
  EXPECT_TRUE(read_calfile("TYRAX_CAL_A", (dir / "mic.txt").string(), c, err)) << err;
  EXPECT_EQ(c.points.size(), 2u);
  const std::string d = dir.path().string();
  EXPECT_FALSE(read_calfile("TYRAX_CAL_B", d + "/bad.txt", c, err));
  EXPECT_EQ(err, "TYRAX_CAL_B: " + d + "/bad.txt: line 3: frequencies must increase (5 after 10)");
  EXPECT_FALSE(read_calfile("TYRAX_CAL_A", d + "/none.txt", c, err));
  EXPECT_EQ(err, "TYRAX_CAL_A: " + d + "/none.txt: cannot be read (No such file or directory)");
  EXPECT_FALSE(read_calfile("TYRAX_CAL_A", d, c, err));
  EXPECT_EQ(err, "TYRAX_CAL_A: " + d + ": not a regular file");
  EXPECT_EQ(c.points.size(), 2u);  // the good curve stays
}

// Between points: dB linear in log frequency, degrees linear in frequency;
// beyond the ends their values hold.
//
//   100 Hz: 0 dB, 0 deg        1000 Hz: 10 dB, -90 deg       4000 Hz: 4 dB, -180 deg
TEST(CalFile, InterpolatesOnPaper) {
  CalCurve c = parsed("100 0 0\n1000 10 -90\n4000 4 -180\n");
  struct Case {
    double f, db, deg;
  } cases[] = {
      {100, 0, 0},
      {std::sqrt(1.0e5), 5, -90.0 * (std::sqrt(1.0e5) - 100) / 900},  // the geometric middle: half the dB
      {200, 10 * std::log10(2.0), -10},                                  // a decade is 10 dB here
      {550, 10 * std::log10(5.5), -45},                                  // the arithmetic middle: half the degrees
      {1000, 10, -90},
      {2000, 7, -120},    // an octave of two: half the dB; a third of the way in Hz
      {2500, 10 - 6 * std::log2(2.5) / 2, -135},
      {4000, 4, -180},
      {50, 0, 0},         // held below the first point
      {0, 0, 0},          // DC too
      {25000, 4, -180},   // held above the last
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(c.db_at(k.f), k.db, 1e-12) << k.f;
    EXPECT_NEAR(c.deg_at(k.f), k.deg, 1e-12) << k.f;
  }
  // across a wrap the phase goes the short way: 170 .. 190, not through 0
  CalCurve w = parsed("100 0 170\n200 0 -170\n");
  EXPECT_NEAR(w.deg_at(150), 180, 1e-12);
  EXPECT_NEAR(w.deg_at(175), 185, 1e-12);
}

// The divisors: 1/H, the DC and Nyquist bins real (negative where the
// curve's phase there is nearer 180 degrees than 0).
TEST(CalFile, DivisorsOnTheRecordsGrid) {
  // n = 8 at df = 100 Hz: bins 0, 100, 200, 300, 400 Hz
  CalCurve c = parsed("50 20 80\n100 20 90\n300 0 -90\n400 -20 170\n");
  auto d = cal_divisors(c, 8, 100.0);
  ASSERT_EQ(d.size(), 5u);
  auto near = [](std::complex<float> got, std::complex<double> want, const char* what) {
    EXPECT_NEAR(got.real(), want.real(), 1e-6) << what;
    EXPECT_NEAR(got.imag(), want.imag(), 1e-6) << what;
  };
  near(d[0], {0.1, 0.0}, "DC: 20 dB and 80 deg held: nearer 0");
  near(d[1], {0.0, -0.1}, "100 Hz: 1/(10 i)");
  // 200 Hz: log-middle of 100 and 300 is 173 Hz, so the level is 20 (1 - log 2/log 3), the phase 0
  const double db200 = 20 * (1 - std::log(2.0) / std::log(3.0));
  near(d[2], {std::pow(10.0, -db200 / 20), 0.0}, "200 Hz");
  near(d[3], {0.0, 1.0}, "300 Hz: 1/(-i)");
  near(d[4], {-10.0, 0.0}, "Nyquist: -20 dB at 170 deg, so -10");
  CalCurve pos = parsed("100 0 10\n400 6.0206 -10\n");
  EXPECT_GT(cal_divisors(pos, 8, 100.0)[4].real(), 0.0f);
}

// A record divided by a curve: a cosine in bin k through H = 2 e^(i 90 deg)
// comes out as half its amplitude a quarter period earlier, 0.5 sin; a tone
// in another bin is divided by that bin's own value; DC by the held first
// point. Length 1024 at 100 Hz per bin.
TEST(CalFile, RecordDividedBinByBin) {
  const int n = 1024, k1 = 10, k2 = 200;  // 1000 Hz and 20000 Hz
  CalCurve c = parsed("1000 6.020599913 90\n20000 -20 0\n");
  auto div = cal_divisors(c, n, 100.0);
  std::vector<float> x(n), work(n + 2);
  for (int j = 0; j < n; ++j) {
    double t = 2 * M_PI * j / n;
    x[j] = static_cast<float>(1.0 + std::cos(k1 * t) + 0.01 * std::cos(k2 * t));
  }
  cal_apply(x.data(), n, div, work.data());
  double worst = 0;
  for (int j = 0; j < n; ++j) {
    double t = 2 * M_PI * j / n;
    double want = 0.5 + 0.5 * std::sin(k1 * t) + 0.1 * std::cos(k2 * t);
    worst = std::max(worst, std::fabs(x[j] - want));
  }
  EXPECT_LT(worst, 5e-6);
}

// The model's lowpass, written as its curve at dense points, divides out:
// channel A comes back as the stimulus (B) in every bin, at every length
// and clock the program takes.
TEST(CalibratedBackend, ModelsLowpassDividesOut) {
  std::string text;
  Dut dut;
  std::string err;
  ASSERT_TRUE(parse_dut("lp=2000,0.707", dut, err));
  for (int i = 0; i <= 2000; ++i) {
    double f = std::pow(10.0, 5.0 * i / 2000);  // 1 Hz .. 100 kHz
    std::complex<double> h = dut.h(f);
    char b[96];
    std::snprintf(b, sizeof b, "%.12g %.12g %.12g\n", f, 20 * std::log10(std::abs(h)), std::arg(h) * 180 / M_PI);
    text += b;
  }
  DeviceModel model(dut);
  CalibratedBackend cal(model, CalChannel{"TYRAX_CAL_A", "lp.txt", parsed(text)}, std::nullopt);
  for (auto [n, iclk] : {std::pair{512, 20}, {4096, 25}, {16384, 50}}) {
    SCOPED_TRACE(n);
    std::vector<float> wave(n + 2);
    float peak = 0;
    DFSWEEP(wave.data(), n, 16384.0f, peak);
    std::vector<std::int16_t> out(n);
    for (int i = 0; i < n; ++i) out[i] = static_cast<std::int16_t>(wave[i]);
    std::vector<float> a(n + 2), b(n + 2);
    std::int16_t ierr = 1;
    cal.play_record(1, iclk, out.data(), a.data(), b.data(), n, ierr, 3);
    ASSERT_EQ(ierr, 0);
    FAST(a.data(), n);
    FAST(b.data(), n);
    double worst_db = 0, worst_deg = 0;
    for (int k = 1; k < n / 2; ++k) {
      std::complex<double> r = std::complex<double>(a[2 * k], a[2 * k + 1]) / std::complex<double>(b[2 * k], b[2 * k + 1]);
      worst_db = std::max(worst_db, std::fabs(20 * std::log10(std::abs(r))));
      worst_deg = std::max(worst_deg, std::fabs(std::arg(r) * 180 / M_PI));
    }
    EXPECT_LT(worst_db, 0.001);
    EXPECT_LT(worst_deg, 0.01);
  }
}

// A back end that tells what reached it.
class Recorder : public AcqBackend {
 public:
  int starts = 0, records = 0, onces = 0;
  int last_navg = 0, last_iclk = 0, last_mode = 0;
  double last_rate = 0;
  std::int16_t give = kAcqOk;
  float level = 1.0f;  // what each input reads, volts

  void start(std::int16_t& ierr) override {
    ++starts;
    if (notices.warn) notices.warn("started");
    ierr = 0;
  }
  void play_record(int navg, int iclk, const std::int16_t*, float* xa, float* xb, int n, std::int16_t& ierr,
                   int iadflag) override {
    ++records;
    last_navg = navg, last_iclk = iclk, last_mode = iadflag;
    if (notices.busy) notices.busy("working");
    ierr = give;
    if (give >= kAcqFailed) return;
    for (int i = 0; i < n; ++i) {
      if (iadflag != 2) xa[i] = level;
      if (xb && iadflag != 1) xb[i] = level;
    }
  }
  std::string measure_notice(int iclk) override { return "notice at " + std::to_string(iclk); }
  void play_record_once(const float*, int n, double rate, float* xa, float* xb, std::int16_t& ierr) override {
    ++onces;
    last_rate = rate;
    ierr = give;
    if (give >= kAcqFailed) return;
    for (int i = 0; i < n; ++i) {
      xa[i] = level;
      if (xb) xb[i] = level;
    }
  }
  std::string once_error() override { return "recorder's reason"; }
  double native_rate() override { return 44100; }
  double full_scale() override { return 2.5; }
};

// Curves that halve channel A (+6.02 dB) and double channel B (-6.02 dB),
// flat: a DC record shows them plainly.
CalChannel flat(const char* var, double db) {
  return {var, "f.txt", parsed("10 " + std::to_string(db) + "\n100 " + std::to_string(db) + "\n")};
}

TEST(CalibratedBackend, PassesEveryCallThrough) {
  Recorder rec;
  CalibratedBackend cal(rec, flat("TYRAX_CAL_A", 20 * std::log10(2.0)), flat("TYRAX_CAL_B", -20 * std::log10(2.0)));
  std::vector<std::string> busy, warn;
  cal.notices.busy = [&](const std::string& s) { busy.push_back(s); };
  cal.notices.warn = [&](const std::string& s) { warn.push_back(s); };

  std::int16_t ierr = 1;
  cal.start(ierr);
  EXPECT_EQ(rec.starts, 1);
  EXPECT_EQ(warn, std::vector<std::string>{"started"});
  EXPECT_EQ(cal.measure_notice(21), "notice at 21");
  EXPECT_EQ(cal.native_rate(), 44100);
  EXPECT_EQ(cal.full_scale(), 2.5);

  const int n = 64;
  std::vector<std::int16_t> out(n, 0);
  std::vector<float> a(n, -7.0f), b(n, -7.0f);
  ierr = 1;
  cal.play_record(4, 25, out.data(), a.data(), b.data(), n, ierr, 3);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rec.last_navg, 4);
  EXPECT_EQ(rec.last_iclk, 25);
  EXPECT_EQ(rec.last_mode, 3);
  EXPECT_EQ(busy, std::vector<std::string>{"working"});
  EXPECT_NEAR(a[5], 0.5f, 1e-6);
  EXPECT_NEAR(b[5], 2.0f, 1e-6);

  // a single take: both channels at the take's own rate
  std::vector<float> fa(n, -7.0f), fb(n, -7.0f), fout(n, 0.0f);
  cal.play_record_once(fout.data(), n, 48000.0, fa.data(), fb.data(), ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(rec.last_rate, 48000.0);
  EXPECT_NEAR(fa[9], 0.5f, 1e-6);
  EXPECT_NEAR(fb[9], 2.0f, 1e-6);
  cal.play_record_once(fout.data(), n, 48000.0, fa.data(), nullptr, ierr);  // channel A only
  EXPECT_EQ(ierr, 0);

  // a failed take: the back end's own reason, the records untouched
  rec.give = kAcqFailed;
  std::fill(fa.begin(), fa.end(), -7.0f);
  cal.play_record_once(fout.data(), n, 48000.0, fa.data(), fb.data(), ierr);
  EXPECT_EQ(ierr, kAcqFailed);
  EXPECT_EQ(cal.once_error(), "recorder's reason");
  EXPECT_EQ(fa[0], -7.0f);
  // a length the division cannot take is refused by the wrapper itself
  rec.give = kAcqOk;
  cal.play_record_once(fout.data(), 48, 48000.0, fa.data(), fb.data(), ierr);
  EXPECT_EQ(ierr, kAcqFailed);
  EXPECT_EQ(rec.onces, 3);
  EXPECT_NE(cal.once_error().find("power-of-two"), std::string::npos);
}

// Only the channels a mode records are touched; a measurement abandoned or
// lost leaves the records as they were (the back end did not write them).
TEST(CalibratedBackend, TouchesOnlyWhatWasRecorded) {
  struct Case {
    int mode;
    std::int16_t give;
    float a, b;  // what the records hold afterwards
  } cases[] = {
      {1, kAcqOk, 0.5f, -7.0f},         {2, kAcqOk, -7.0f, 2.0f},         {3, kAcqOk, 0.5f, 2.0f},
      {4, kAcqOk, 0.5f, 2.0f},          {5, kAcqOk, 0.5f, 2.0f},          {3, 2, 0.5f, 2.0f},  // the noise floor's passes
      {3, kAcqAbandoned, -7.0f, -7.0f}, {3, kAcqGone, -7.0f, -7.0f},     {3, kAcqFailed, -7.0f, -7.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " / " + std::to_string(c.give));
    Recorder rec;
    rec.give = c.give;
    CalibratedBackend cal(rec, flat("TYRAX_CAL_A", 20 * std::log10(2.0)), flat("TYRAX_CAL_B", -20 * std::log10(2.0)));
    const int n = 32;
    std::vector<std::int16_t> out(n, 0);
    std::vector<float> a(n, -7.0f), b(n, -7.0f);
    std::int16_t ierr = 1;
    cal.play_record(1, 25, out.data(), a.data(), b.data(), n, ierr, c.mode);
    EXPECT_EQ(ierr, c.give);
    EXPECT_NEAR(a[3], c.a, 1e-6);
    EXPECT_NEAR(b[3], c.b, 1e-6);
  }
  // channel A's record running on into B's storage (xb null): A alone
  Recorder rec;
  CalibratedBackend cal(rec, flat("TYRAX_CAL_A", 20 * std::log10(2.0)), std::nullopt);
  std::vector<std::int16_t> out(16384, 0);
  std::vector<float> a(16384, -7.0f);
  std::int16_t ierr = 1;
  cal.play_record(1, 25, out.data(), a.data(), nullptr, 16384, ierr, 1);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(a[16383], 0.5f, 1e-6);
}

// The variables: unset or empty reads nothing; a bad file ends the start
// with status 2 and the message names the variable, the file and the line.
TEST(CalibratedBackend, ChannelFromTheVariable) {
  support::ScratchDir dir("tyrax_cal");
  ::unsetenv("TYRAX_CAL_A");
  EXPECT_FALSE(cal_channel("TYRAX_CAL_A"));
  ::setenv("TYRAX_CAL_A", "", 1);
  EXPECT_FALSE(cal_channel("TYRAX_CAL_A"));
  support::write_file(dir / "mic.txt", "* mic\nsensitivity -26\n20 0\n20000 1.5 -3\n");
  ::setenv("TYRAX_CAL_A", (dir / "mic.txt").c_str(), 1);
  auto c = cal_channel("TYRAX_CAL_A");
  ASSERT_TRUE(c);
  EXPECT_EQ(cal_notice('A', *c), "Channel A calibrated by TYRAX_CAL_A=" + (dir / "mic.txt").string() +
                                     ": 2 points, 20 Hz to 20000 Hz, sensitivity -26 dB.");
  support::write_file(dir / "two.txt", "20 0\n\n20 1\n");
  ::setenv("TYRAX_CAL_A", (dir / "two.txt").c_str(), 1);
  ProgramEnd e = support::expect_end([] { cal_channel("TYRAX_CAL_A"); }, 2);
  EXPECT_EQ(e.message, "TYRAX_CAL_A: " + (dir / "two.txt").string() + ": line 3: frequencies must increase (20 after 20)");
  ::unsetenv("TYRAX_CAL_A");
}

}  // namespace
