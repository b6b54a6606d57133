// The data file as bytes: both forms laid out field by field, read back
// exactly (binary) or to five digits (ascii), and every broken file refused
// with the format verdict, never a crash or a read past its end.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "files/datafile.h"

namespace {

// A small measurement of mode m: nfft 64, values that need all five digits.
DataFile sample(int mode, int nfft = 64) {
  DataFile df;
  df.h = {static_cast<std::int16_t>(mode), static_cast<std::int16_t>(nfft), 5.0f, 20, 20, -0.125f};
  for (int i = 0; i < nfft + 2; ++i) {
    if (df_has_a(mode)) df.a.push_back(std::sin(0.37f * i) * std::pow(10.0f, static_cast<float>(i % 9 - 4)));
    if (df_has_b(mode)) df.b.push_back(-1.0f / (i + 1.5f));
  }
  df.title = "a label";
  return df;
}

// An independent look at the binary bytes: little-endian fields at the offsets of the layout.
int i16(const std::string& s, std::size_t at) {
  return static_cast<std::int16_t>(static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8));
}
float f32(const std::string& s, std::size_t at) {
  std::uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(s[at + k]);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

TEST(DataFile, BinaryLayoutOfEveryMode) {
  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    DataFile df = sample(mode);
    std::string b = df_binary(df);
    const int k = mode == 3 ? 2 : 1;
    ASSERT_EQ(b.size(), 91u + 4u * k * 66u);
    EXPECT_EQ(i16(b, 0), mode);
    EXPECT_EQ(i16(b, 2), 64);
    EXPECT_EQ(f32(b, 4), 5.0f);
    EXPECT_EQ(i16(b, 8), 20);
    EXPECT_EQ(i16(b, 10), 20);
    EXPECT_EQ(f32(b, 12), -0.125f);
    const std::vector<float>& first = mode == 2 ? df.b : df.a;
    for (int i = 0; i < 66; ++i) EXPECT_EQ(f32(b, 16 + 4 * i), first[i]);
    if (mode == 3) {
      for (int i = 0; i < 66; ++i) EXPECT_EQ(f32(b, 16 + 264 + 4 * i), df.b[i]);
    }
    EXPECT_EQ(b.substr(b.size() - 75), "a label" + std::string(68, ' '));
    EXPECT_EQ(df_form(b), 0);
  }
  // The figures of a long stereo record and of a channel-B one.
  EXPECT_EQ(df_binary(sample(3, 8192)).size(), 65643u);
  EXPECT_EQ(df_binary(sample(2, 8192)).size(), 32867u);
}

TEST(DataFile, AsciiLinesAsWritten) {
  DataFile df = sample(3);
  df.a[0] = 1234.5f;
  df.a[1] = -0.001f;
  df.a[2] = 0.0f;
  std::string t = df_ascii(df);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < t.size();) {
    std::size_t e = t.find("\r\n", at);
    ASSERT_NE(e, std::string::npos) << "every line ends in CR LF";
    lines.push_back(t.substr(at, e - at));
    at = e + 2;
  }
  ASSERT_EQ(lines.size(), 2u + 2u * 66u + 1u);
  EXPECT_EQ(lines[0], std::string("\x03\x01"));
  EXPECT_EQ(lines[1], "    64 0.50000E+01    20    20-0.12500E+00");
  EXPECT_EQ(lines[2], " 0.12345E+04");
  EXPECT_EQ(lines[3], "-0.10000E-02");
  EXPECT_EQ(lines[4], " 0.00000E+00");
  EXPECT_EQ(lines.back(), "a label" + std::string(68, ' '));
  EXPECT_EQ(df_form(t), 1);
}

TEST(DataFile, RoundTripsExactInBinaryAndToFiveDigitsInAscii) {
  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    DataFile df = sample(mode);
    for (int form = 0; form <= 1; ++form) {
      DataFile back;
      int iffmt = -1;
      ASSERT_EQ(df_read(form ? df_ascii(df) : df_binary(df), 16384, back, iffmt), DfStatus::ok);
      EXPECT_EQ(iffmt, form);
      EXPECT_EQ(back.h.mode, mode);
      EXPECT_EQ(back.h.nfft, 64);
      EXPECT_EQ(back.title, "a label" + std::string(68, ' '));
      for (int w = 0; w < 2; ++w) {
        const std::vector<float>& x = w ? df.b : df.a;
        const std::vector<float>& y = w ? back.b : back.a;
        ASSERT_EQ(x.size(), y.size());
        for (std::size_t i = 0; i < x.size(); ++i) {
          if (form == 0) EXPECT_EQ(x[i], y[i]) << i;
          // Five significant digits: half a unit of the fifth digit of 0.ddddd x 10^e.
          else EXPECT_NEAR(x[i], y[i], 0.5e-5 * std::pow(10.0, std::floor(std::log10(std::fabs(x[i]))) + 1) * 1.0001) << i;
        }
      }
    }
  }
}

// The header checks, in both forms: what a file announces that no measurement has.
TEST(DataFile, HeadersNoMeasurementHasAreRefused) {
  struct Case {
    const char* what;
    int mode, nfft;
    float volt;
    int iclk;
  } cases[] = {
      {"length 96", 1, 96, 5, 20},        {"length above nfftmax", 1, -32768, 5, 20},
      {"volt 12", 1, 64, 12, 20},         {"volt -1", 1, 64, -1, 20},
      {"stereo 16384", 3, 16384, 5, 20},  {"channel B 16384", 2, 16384, 5, 20},
      {"clock 0", 1, 64, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The arrays are as long as announced where the length is one at all, so
    // that only the header can be the fault.
    DataFile df = sample(c.mode, c.nfft == 16384 ? 16384 : 64);
    df.h.nfft = static_cast<std::int16_t>(c.nfft);
    df.h.volt = c.volt;
    df.h.iclk = static_cast<std::int16_t>(c.iclk);
    DataFile back;
    int iffmt = -1;
    // A binary file is retried as ascii first, and is then taken as ascii.
    EXPECT_EQ(df_read(df_binary(df), 16384, back, iffmt), DfStatus::format);
    EXPECT_EQ(iffmt, 1);
    EXPECT_EQ(df_read(df_ascii(df), 16384, back, iffmt), DfStatus::format);
  }
  // The longest record of channel A is a measurement.
  {
    DataFile back;
    int iffmt = -1;
    EXPECT_EQ(df_read(df_binary(sample(1, 16384)), 16384, back, iffmt), DfStatus::ok);
    EXPECT_EQ(back.a.size(), 16386u);
  }
  // 32768 does not fit the ascii reader's integer either.
  std::string t = df_ascii(sample(1));
  t.replace(4, 6, " 32768");
  DataFile back;
  int iffmt = -1;
  EXPECT_EQ(df_read(t, 16384, back, iffmt), DfStatus::format);
  // A MAT-file starts with the word 10: a mode error.
  EXPECT_EQ(df_read(std::string("\x0a\0\0\0\x01\0\0\0", 8), 16384, back, iffmt), DfStatus::mode);
}

// A clock period or a count of averages that no measurement has is refused
// in both forms; every period max_frQ sets and every count Num_avgs takes
// are read.
TEST(DataFile, ClocksAndAveragesOnlyAsTheProgramSetsThem) {
  auto verdict = [](int navg, int iclk, int form) {
    DataFile df = sample(1);
    df.h.navg = static_cast<std::int16_t>(navg);
    df.h.iclk = static_cast<std::int16_t>(iclk);
    DataFile back;
    int iffmt = -1;
    DfStatus st = df_read(form == 0 ? df_binary(df) : df_ascii(df), 16384, back, iffmt);
    if (st == DfStatus::ok) {
      EXPECT_EQ(iffmt, form);
      EXPECT_EQ(back.h.navg, navg);
      EXPECT_EQ(back.h.iclk, iclk);
    }
    return st;
  };
  struct Case {
    const char* what;
    int navg, iclk;
  } refused[] = {{"no averages", 0, 20},   {"averages -1", -1, 20},      {"averages -32768", -32768, 20},
                 {"clock 1", 20, 1},       {"clock 19", 20, 19},         {"clock 501", 20, 501},
                 {"clock 32767", 20, 32767}, {"clock -20", 20, -20}};
  for (const Case& c : refused)
    for (int form : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (form ? " ascii" : " binary"));
      EXPECT_EQ(verdict(c.navg, c.iclk, form), DfStatus::format);
    }
  for (int form : {0, 1}) {
    for (int iclk = 20; iclk <= 500; ++iclk) ASSERT_EQ(verdict(20, iclk, form), DfStatus::ok) << iclk << " " << form;
    for (int navg = 1; navg <= 32767; ++navg)
      ASSERT_EQ(verdict(navg, 20, form), DfStatus::ok) << navg << " " << form;
    EXPECT_EQ(verdict(32767, 500, form), DfStatus::ok);
  }
}

// The form marker decides: the ascii stereo first line with a second byte 0
// is taken as binary; its header (the CR LF and blanks as numbers) fails, and
// the retry in ascii form reads it.
TEST(DataFile, FormMarkerAndTheAsciiRetry) {
  std::string t = df_ascii(sample(3));
  EXPECT_EQ(df_form(t), 1);
  t[1] = '\0';
  EXPECT_EQ(df_form(t), 0);
  DataFile back;
  int iffmt = -1;
  EXPECT_EQ(df_read(t, 16384, back, iffmt), DfStatus::ok);
  EXPECT_EQ(iffmt, 1);
  EXPECT_EQ(back.h.mode, 3);
  EXPECT_EQ(df_form("x"), -1);
}

// Every truncation of a valid file, and thousands of random mutations of it,
// are read to a verdict; a truncated file is never taken as good.
TEST(DataFile, BrokenFilesNeverPass) {
  for (int form = 0; form <= 1; ++form) {
    for (int mode : {1, 3}) {
      DataFile df = sample(mode);
      std::string good = form ? df_ascii(df) : df_binary(df);
      // The ascii title line is the last one: without its CR LF the file is still whole.
      std::size_t whole = form ? good.size() - 2 : good.size();
      for (std::size_t n = 0; n < whole; ++n) {
        DataFile back;
        int iffmt = -1;
        // Cut inside the title: the reader pads a short last line with blanks.
        bool in_title = form == 1 && n > good.size() - 2 - 75;
        DfStatus st = df_read(std::string_view(good).substr(0, n), 16384, back, iffmt);
        if (!in_title) {
          EXPECT_NE(st, DfStatus::ok) << "form " << form << " mode " << mode << " cut at " << n;
        }
      }
      std::mt19937 rng(1234 + form * 10 + mode);
      for (int trial = 0; trial < 3000; ++trial) {
        std::string bad = good;
        int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
          std::size_t at = rng() % bad.size();
          switch (rng() % 3) {
            case 0: bad[at] = static_cast<char>(rng()); break;
            case 1: bad.erase(at, 1 + rng() % 16); break;
            default: bad.insert(at, 1 + rng() % 4, static_cast<char>(rng())); break;
          }
          if (bad.empty()) bad = "x";
        }
        DataFile back;
        int iffmt = -1;
        DfStatus st = df_read(bad, 16384, back, iffmt);
        if (st == DfStatus::ok) {
          // Whatever passes is a whole measurement of a length the buffers hold.
          EXPECT_EQ(back.title.size(), 75u);
          if (df_has_a(back.h.mode)) {
            EXPECT_EQ(back.a.size(), static_cast<std::size_t>(back.h.nfft + 2));
          }
          if (df_has_b(back.h.mode)) {
            EXPECT_EQ(back.b.size(), static_cast<std::size_t>(back.h.nfft + 2));
          }
          for (float x : back.a) EXPECT_TRUE(std::isfinite(x));
        }
      }
    }
  }
}

}  // namespace
