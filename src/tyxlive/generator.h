// The stimulus tyxlive plays when nothing else does.
#pragma once
#include <cstdint>
#include <vector>

struct GenConfig {
  enum Kind { kOff, kPink, kWhite, kSine } kind = kPink;
  double hz = 1000;     // the sine's
  double level = 0.1;   // volts RMS
  double rate = 48000;  // Hz
  int period = 16384;   // the noises' length: the FFT size
  std::uint64_t seed = 1;
};

// Pink and white noise are periodic, one period of `period` samples: every
// bin of that length has the same magnitude (white) or a power falling as
// 1/f (pink, -3 dB per octave), with random phases, DC 0. An FFT of the
// period's length then sees an exact spectrum, so averages converge fast.
// The sine runs on from block to block.
class Generator {
 public:
  explicit Generator(const GenConfig& c);
  void fill(float* out, int n);
  const GenConfig& config() const { return c_; }

 private:
  GenConfig c_;
  std::vector<float> period_;
  std::size_t at_ = 0;
  double phase_ = 0;  // cycles
};
