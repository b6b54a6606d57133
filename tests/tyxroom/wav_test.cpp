// The WAV reader: every sample form it reads, plain and extensible, with
// several channels, against values written by hand; and the files it refuses.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/le_bytes.h"
#include "tyxroom/wav.h"

namespace {

// A WAV file of frames x channels samples (as fractions of full scale), in
// the given form; extensible writes WAVE_FORMAT_EXTENSIBLE with the form as
// its sub-format.
std::string wav_file(int tag, int bits, bool extensible, int channels, const std::vector<double>& v, double rate = 48000) {
  std::string data;
  for (double x : v) {
    if (tag == 3 && bits == 32) put_f32(data, static_cast<float>(x));
    else if (tag == 3) {
      // The 64-bit pattern goes out as two 32-bit halves, low half first, which together make one
      // little-endian double.
      std::uint64_t u = std::bit_cast<std::uint64_t>(x);
      put_u32(data, static_cast<std::uint32_t>(u));
      put_u32(data, static_cast<std::uint32_t>(u >> 32));
    } else {
      // Full scale is 2^(bits-1), so at 16 bits 0.5 becomes 16384 and -1.0 becomes -32768. +1.0
      // would be 32768, one more than the form holds and read back as -32768, so it is held at
      // 32767.
      double scale = std::ldexp(1.0, bits - 1);
      long long q = std::llround(x * scale);
      if (q >= scale) q = static_cast<long long>(scale) - 1;
      for (int k = 0; k < bits / 8; ++k) data.push_back(static_cast<char>((q >> (8 * k)) & 0xff));
    }
  }
  std::string fmt;
  put_u16(fmt, static_cast<std::uint16_t>(extensible ? 0xFFFE : tag));
  put_u16(fmt, static_cast<std::uint16_t>(channels));
  put_u32(fmt, static_cast<std::uint32_t>(rate));
  put_u32(fmt, static_cast<std::uint32_t>(rate * channels * bits / 8));
  put_u16(fmt, static_cast<std::uint16_t>(channels * bits / 8));
  put_u16(fmt, static_cast<std::uint16_t>(bits));
  if (extensible) {
    // The extension is 22 bytes: 2 for the valid bits, 4 for the channel mask and 16 for the
    // sub-format, whose first two bytes are the tag. The fmt chunk grows from 16 bytes to 40.
    put_u16(fmt, 22);
    put_u16(fmt, static_cast<std::uint16_t>(bits));
    put_u32(fmt, 0);
    put_u16(fmt, static_cast<std::uint16_t>(tag));
    // The length is given because the literal holds zero bytes; without it the string would end at
    // the first one.
    fmt += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  }
  std::string s = "RIFF";
  // Counts everything after this field: WAVE, the fmt header and body, the LIST header and its 4
  // bytes, the data header and the samples. A chunk added below must be added here too.
  put_u32(s, static_cast<std::uint32_t>(4 + 8 + fmt.size() + 8 + 4 + 8 + data.size()));
  s += "WAVEfmt ";
  put_u32(s, static_cast<std::uint32_t>(fmt.size()));
  s += fmt;
  s += "LIST";  // a chunk the reader steps over
  put_u32(s, 4);
  s += "INFO";
  s += "data";
  put_u32(s, static_cast<std::uint32_t>(data.size()));
  return s + data;
}

struct Form {
  int tag, bits;
  bool extensible;
  // Used as the tolerance of the comparison, so it must exceed the form's rounding error; for
  // integer samples that is half a quantisation step.
  double step;  // the form's resolution
};

class Reads : public ::testing::TestWithParam<Form> {};

TEST_P(Reads, SamplesComeBackAsWritten) {
  const Form f = GetParam();
  // Two channels: a ramp through the range, its negative, full scale included.
  std::vector<double> v;
  const std::vector<double> a = {0.0, 0.5, -0.5, 0.25, -1.0, 0.999, 1e-3, -3e-4};
  // Interleaved as a WAV frame is: left, then right.
  for (double x : a) v.push_back(x), v.push_back(-x);
  WavData w;
  std::string why;
  ASSERT_TRUE(parse_wav(wav_file(f.tag, f.bits, f.extensible, 2, v), w, why)) << why;
  EXPECT_EQ(w.rate, 48000);
  ASSERT_EQ(w.channels.size(), 2u);
  ASSERT_EQ(w.frames(), a.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(w.channels[0][i], a[i], f.step) << i;
    // Negating -1.0 asks for +1.0, which the integer forms clamp to one step below full scale
    // (32767/32768 at 16 bits), while the float forms keep it exactly.
    EXPECT_NEAR(w.channels[1][i], a[i] == -1.0 && f.tag == 1 ? 1.0 - f.step : -a[i], f.step) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, Reads,
                         ::testing::Values(Form{1, 16, false, 1.0 / 32768}, Form{1, 24, false, 1.0 / 8388608},
                                           Form{1, 32, false, 1e-9}, Form{3, 32, false, 1e-7},
                                           Form{3, 64, false, 1e-15}, Form{1, 24, true, 1.0 / 8388608},
                                           Form{3, 32, true, 1e-7}, Form{1, 16, true, 1.0 / 32768}));

TEST(Refuses, WithTheReason) {
  struct Case {
    std::string bytes, reason;
  };
  const std::vector<double> one = {0.5};
  std::string truncated = wav_file(1, 16, false, 1, one);
  // 20 bytes keep the 12-byte RIFF header and the fmt chunk's 8-byte header, which still promises
  // 16 bytes that are gone.
  truncated.resize(20);
  std::string no_data = wav_file(1, 16, false, 1, one);
  // The cut falls on a chunk boundary, so the chunks left are whole, though the RIFF size still
  // counts the removed bytes.
  no_data.resize(no_data.find("data"));
  const Case cases[] = {
      {"", "empty"},
      {"hello, this is text and not a sound", "not a WAV"},
      {wav_file(1, 8, false, 1, one), "are not read"},
      {wav_file(6, 8, false, 1, one), "format 6"},      // A-law
      {wav_file(1, 20, true, 1, one), "are not read"},  // no 20-bit form
      {truncated, "past the end"},
      {no_data, "no data chunk"},
  };
  for (const Case& c : cases) {
    WavData w;
    std::string why;
    EXPECT_FALSE(parse_wav(c.bytes, w, why)) << c.reason;
    // Only a fragment has to match, so the wording around it may change.
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  }
}

}  // namespace
