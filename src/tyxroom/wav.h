// Reading an impulse response from a WAV file: integer PCM of 16, 24 or 32
// bits and IEEE float of 32 or 64 bits, plain or WAVE_FORMAT_EXTENSIBLE, any
// number of channels.
#pragma once
#include <string>
#include <string_view>
#include <vector>

struct WavData {
  double rate = 0;
  int bits = 0;
  bool is_float = false;
  std::vector<std::vector<double>> channels;  // samples as fractions of full scale
  std::size_t frames() const { return channels.empty() ? 0 : channels[0].size(); }
};

// Parses bytes; false with the reason (a phrase, no file name) when they are
// not a WAV file or hold a form not read here.
bool parse_wav(std::string_view bytes, WavData& out, std::string& why);
