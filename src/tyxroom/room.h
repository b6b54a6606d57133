// The room-acoustic figures of an impulse response, per band and broadband,
// each with whether it can be trusted and why not.
#pragma once
#include <string>
#include <vector>

#include "tyxroom/decay.h"
#include "tyxroom/filters.h"
#include "tyxroom/wav.h"

struct RoomOptions {
  int bands = 1;         // 1 octaves, 3 third octaves
  double from = 0;       // the nominal midbands kept, Hz
  double to = 1e9;
  int channel = 1;       // 1-based
  bool reverse = false;  // filter the time-reversed response
};

// What a decay time, an energy ratio or the centre time came to.
struct Figure {
  bool computed = false;  // else the value is empty in every form
  double value = 0;
  bool valid = false;
  std::vector<std::string> why;  // the reasons it is not trusted (or not computed)
};

struct RoomRow {
  bool broadband = false;
  Band band{};  // for a band
  Decay decay;
  DecayFit fit_edt, fit_t20, fit_t30;
  double r_edt = 0, r_t20 = 0, r_t30 = 0;
  Figure edt, t20, t30, c50, c80, d50, ts;  // s, s, s, dB, dB, -, ms
};

struct LeftOut {
  double nominal;
  std::string why;
};

struct RoomResult {
  double fs = 0;
  int bits = 0;
  bool is_float = false;
  int channels = 0;
  std::size_t frames = 0;
  std::size_t onset = 0;  // the sample the time origin is at
  double peak = 0;        // the largest |sample|
  RoomOptions opt;
  std::vector<BandFilter> filters;  // of the bands analysed
  std::vector<RoomRow> rows;        // the bands low to high, then broadband
  std::vector<LeftOut> left;
};

// The decay ranges each figure needs (dB of the decay at its onset above the
// noise): the bottom of its evaluation range 10 dB clear of the noise, and
// 5 dB of margin for T20 and T30.
constexpr double kRangeEdt = 20, kRangeT20 = 40, kRangeT30 = 50, kRangeEnergy = 20;
// A regression whose points lie further from a line than this (1000 (1 - r^2), per mille) is curved.
constexpr double kMostCurvature = 10;
// The least product of a band's bandwidth and a decay time its filter does
// not distort: forward, and through the time-reversed response.
constexpr double kLeastBtForward = 16, kLeastBtReverse = 4;

// The onset: the first sample whose square reaches 20 dB below the largest.
std::size_t room_onset(const std::vector<double>& x);

// false with the reason (a phrase) for input the figures cannot come from.
bool analyse_room(const WavData& wav, const RoomOptions& opt, RoomResult& out, std::string& why);
