// The a/d modes: which inputs a measurement records and where it keeps
// them. The numbers are those the setup file (iadflag) and the data file
// (its mode) store, and the order is the one the checks rely on: the two
// ratio modes come last.
#pragma once
#include <cstdint>

enum class AdMode : std::int16_t {
  ChannelA = 1,  // channel A in xa
  ChannelB = 2,  // channel B in xb
  Stereo = 3,    // A in xa, B in xb
  RatioAB = 4,   // A/B in xa (both recorded)
  RatioBA = 5,   // B/A in xa (both recorded)
};

// A stored number that names one of the modes.
inline bool is_admode(int code) {
  return code >= static_cast<int>(AdMode::ChannelA) && code <= static_cast<int>(AdMode::RatioBA);
}

// xa holds data: channel A, or the ratio taken from it; all but mode B.
inline bool has_a(AdMode m) { return m != AdMode::ChannelB; }
// xb holds channel B of its own: modes B and stereo (a ratio leaves it in xa).
inline bool has_b(AdMode m) { return m == AdMode::ChannelB || m == AdMode::Stereo; }
// Channel B is recorded: all but mode A (the ratio modes divide by or into it).
inline bool records_b(AdMode m) { return m != AdMode::ChannelA; }
inline bool is_ratio(AdMode m) { return m >= AdMode::RatioAB; }
