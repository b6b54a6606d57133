// The values a measurement is made with, handed from routine to routine as
// parameters: the sampling settings (Sampling), the records they fill
// (Records), the one rule on the record length per a/d mode, and the scale
// between output counts and volts.
//
// An entry routine takes them from the state blocks once (sampling_now,
// records_now in state/state.h); the routines below it see only these.
#pragma once
#include <cstdint>

#include "common/array.h"
#include "common/grid.h"
#include "common/modes.h"

// The longest record the signal arrays take.
constexpr int kLongestRecord = 16384;

// The longest record is one of channel A only: it runs on through channel
// B's storage, so the other modes' records at that length would run over
// each other. longest is the longest length on offer (kLongestRecord unless
// the program offers fewer).
inline bool length_allowed(int nfft, AdMode mode, int longest = kLongestRecord) {
  return nfft < longest || mode == AdMode::ChannelA;
}

// The output scale: 10 V are 32767 counts. Each form keeps the order of its
// operations, since the records and files depend on the exact floats.
constexpr float kFullVolts = 10.0f;
constexpr float kFullCounts = 32767.0f;
// volts · 32767 / 10
inline float counts_of(float volts) { return volts * kFullCounts / kFullVolts; }
// gain · 32767 · volts / 10: a level given as a fraction of volts.
inline float counts_of(float gain, float volts) { return gain * kFullCounts * volts / kFullVolts; }
// counts · 10 · scale / 32767: an output record in volts, times the
// spectrum scale of the data.
inline float volts_of(float counts, float scale) { return counts * kFullVolts * scale / kFullCounts; }

// The sampling settings of a measurement and the grid they give.
struct Sampling {
  int nfft = 0;                   // FFT length
  int iclk = 0;                   // sample clock period, us
  AdMode mode = AdMode::ChannelA; // a/d mode
  int navg = 1;                   // averages
  float volt = 0;                 // stimulus level, V
  float tcor = 0;                 // delay correction, ms
  int ich1 = 1, ich2 = 1;         // first and last channel the mode keeps
  Grid grid;                      // dt, fmax, df
};

// The records a measurement fills: channel A (running on into B and the
// stimulus with the longest record), channel B, the stimulus spectrum, the
// output record, and the spectrum scale of the data (0: no data).
struct Records {
  Vec<float> xa, xb, xs;
  Vec<std::int16_t> idac;
  float& fscal;
};
