// The sound level meter of tyxlive: frequency weighting A, C and Z, time
// weighting F and S, Leq since the start and since the last reset, and the
// peak, worked sample by sample on one channel.
#pragma once
#include <array>
#include <vector>

// A and C as cascades of first-order sections: the analog weightings (poles
// at 20.6, 107.7, 737.9 and 12194 Hz, zeros at 0 Hz) by the bilinear
// transform at the rate used, normalised to 0 dB at 1 kHz. At 44.1 kHz and
// above it meets class 1 of the sound level meters' standard at every
// frequency of its table (the transform's droop is 1.2 dB at 10 kHz and
// 6.4 dB at 16 kHz at 48 kHz, inside -3 and -17 dB).
class Weighting {
 public:
  enum Kind { kA, kC, kZ };
  Weighting(Kind kind, double rate);
  double step(double x);
  // The filter's gain at f Hz (for tests and the README's table).
  double gain_db(double f) const;

 private:
  struct Section {
    double b0, b1, a1;  // y = b0 x + b1 x' - a1 y'
    double x1 = 0, y1 = 0;
  };
  std::vector<Section> s_;
  double k_ = 1;
  double rate_;
};

// What a meter reads, as mean squares (units^2) and the peak (units).
struct MeterReading {
  double zf = 0, af = 0, cf = 0, as = 0;  // time weighted F (0.125 s) and S (1 s)
  double zeq = 0, aeq = 0, ceq = 0;       // since the start
  double zeq_r = 0, aeq_r = 0, ceq_r = 0; // since the last reset
  double zpeak = 0;                       // largest |x| since the start
  double seconds = 0, seconds_r = 0;
};

class Meter {
 public:
  explicit Meter(double rate);
  // x[0..n-1] times scale (volts to the meter's unit).
  void feed(const float* x, int n, double scale);
  void reset();  // the Leq since the last reset starts again
  MeterReading reading() const;

 private:
  double rate_;
  Weighting a_, c_;
  double kf_, ks_;
  double zf_ = 0, af_ = 0, cf_ = 0, asv_ = 0;
  double sz_ = 0, sa_ = 0, sc_ = 0, srz_ = 0, sra_ = 0, src_ = 0;
  long long count_ = 0, count_r_ = 0;
  double peak_ = 0;
};
