/*
 * Makes the test signal in volts, block by block. For noise the constructor draws random phases at
 * set magnitudes, transforms them back into one period and scales it to the wanted RMS; fill then
 * loops over that table. A sine is computed as it goes. The read position and the phase stay in
 * the object, so successive blocks join without a jump.
 */
#include "tyxlive/generator.h"

#include <cmath>
#include <numbers>
#include <random>

#include "dsp/fft.h"

Generator::Generator(const GenConfig& c) : c_(c) {
  if (c_.kind != GenConfig::kPink && c_.kind != GenConfig::kWhite) return;
  const int n = c_.period;
  std::vector<float> b(static_cast<std::size_t>(n) + 2, 0.0f);
  std::mt19937_64 rng(c_.seed);
  std::uniform_real_distribution<double> u(0.0, 2.0 * std::numbers::pi);
  for (int k = 1; k <= n / 2; ++k) {
    const double mag = c_.kind == GenConfig::kPink ? 1.0 / std::sqrt(static_cast<double>(k)) : 1.0;
    const double ph = u(rng);
    // The top bin of a real signal is real, so only its cosine part is stored.
    if (k == n / 2) {
      b[static_cast<std::size_t>(n)] = static_cast<float>(mag * std::cos(ph));
    } else {
      b[2 * static_cast<std::size_t>(k)] = static_cast<float>(mag * std::cos(ph));
      b[2 * static_cast<std::size_t>(k) + 1] = static_cast<float>(mag * std::sin(ph));
    }
  }
  FSST(b.data(), n);
  double ms = 0;
  for (int i = 0; i < n; ++i) ms += static_cast<double>(b[i]) * b[i];
  ms /= n;
  const double g = ms > 0 ? c_.level / std::sqrt(ms) : 0.0;
  period_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) period_[i] = static_cast<float>(b[i] * g);
}

void Generator::fill(float* out, int n) {
  switch (c_.kind) {
    case GenConfig::kOff:
      for (int i = 0; i < n; ++i) out[i] = 0.0f;
      break;
    case GenConfig::kSine: {
      const double a = c_.level * std::numbers::sqrt2;
      for (int i = 0; i < n; ++i) {
        out[i] = static_cast<float>(a * std::sin(2.0 * std::numbers::pi * phase_));
        phase_ += c_.hz / c_.rate;
        // Keeping the phase within one cycle stops it losing precision over a long run.
        phase_ -= std::floor(phase_);
      }
      break;
    }
    default:
      for (int i = 0; i < n; ++i) {
        out[i] = period_[at_];
        if (++at_ == period_.size()) at_ = 0;
      }
  }
}
