// The live analyser's engine: two channels streamed in, frames out. Per
// frame each channel's spectrum, the transfer function H1 = Gxy/Gxx from the
// reference to the measured channel with its coherence, the impulse
// response and the delay it shows, the real-time analyser's bands and the
// sound level meter's readings.
#pragma once
#include <complex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daq/calfile.h"
#include "tyxlive/meter.h"

enum class LiveWindow { kHann, kBlackmanHarris, kFlatTop };
enum class LiveAvg { kOff, kExp, kFifo };
enum class LiveDelay { kOff, kAuto, kFixed };

struct LiveConfig {
  int fft = 16384;             // 2^10 .. 2^17
  LiveAvg avg = LiveAvg::kExp;
  double avg_s = 1.0;          // exp: the time constant
  int avg_n = 16;              // fifo: frames, 1 .. 1024
  LiveWindow window = LiveWindow::kHann;
  char ref = 'b';              // the reference channel; the other is measured
  double rate = 48000;
  int rta = 3;                 // 1/N octave bands, 0: the FFT's bins
  bool log = false;            // the transfer function on 48 points per octave
  LiveDelay delay = LiveDelay::kOff;
  long delay_fixed = 0;        // samples, the measured channel later than the reference
  double full_scale = 10.0;    // volts peak: 0 dBFS is a sine of this peak
};

// The frames come every hop(fft, rate) samples: half the FFT size, or less
// so that at least 24 come in a second.
int live_hop(int fft, double rate);
// The largest FIFO the engine holds at an FFT size (its frames' cross
// spectra are kept, at most 256 MiB).
int live_fifo_most(int fft, bool log);

struct LiveChannel {
  std::vector<double> rta_hz, rta_db;  // band centres (or bins) and levels
  MeterReading meter;                  // mean squares in the channel's unit
  bool pascals = false;                // dB SPL, else dBFS
};

struct LiveFrame {
  long frame = 0;
  double time_s = 0;            // the frame's end on the stream's clock
  long xruns = 0;
  int fft = 0;
  int averages = 0;             // frames in the average (exp: the time constant's)
  std::vector<double> freq_hz, h_db, h_deg, coherence;
  std::vector<double> ir;       // the impulse response from lag ir_start on
  long ir_start = 0;
  long delay_samples = 0;       // the delay the impulse response shows, total
  double delay_ms = 0;
  long delay_applied = 0;       // the delay taken off the phase (the frames aligned by it)
  LiveChannel a, b;
};

// One channel's calibration: the curve and whether it reads pascals.
struct LiveCal {
  CalCurve curve;
  bool pascals = false;
};

class LiveEngine {
 public:
  LiveEngine(const LiveConfig& c, std::optional<LiveCal> cal_a = {}, std::optional<LiveCal> cal_b = {});
  ~LiveEngine();
  // n samples of both channels (volts) after those fed before; spoiled:
  // some of them are not what the inputs heard, and every frame that takes
  // any of them is dropped. Returns the frames completed (usually 0 or 1).
  std::vector<LiveFrame> feed(const float* a, const float* b, int n, bool spoiled, long xruns);

  // The controls: apply the found delay (or stop applying one), reset the
  // Leq, and set the delay mode.
  void toggle_delay();
  void set_delay(LiveDelay mode, long samples = 0);
  void reset_leq();
  const LiveConfig& config() const { return c_; }

 private:
  struct Level;
  void frame_at(long long t, LiveFrame& f);
  void clear_averages();
  double band_ms(const Level& lv, bool meas, double lo, double hi) const;

  LiveConfig c_;
  std::optional<LiveCal> cal_a_, cal_b_;
  int hop_;
  bool fifo_ = false;
  std::vector<std::unique_ptr<Level>> levels_;  // the FFT sizes: fft, and longer ones in log mode
  std::vector<float> hist_a_, hist_b_;          // the recent samples
  long long hist_start_ = 0;                    // stream index of hist_*[0]
  long long total_ = 0;                         // samples fed
  long long next_ = 0;                          // the next frame's end
  long long spoiled_until_ = 0;
  long frames_ = 0;
  long found_ = 0;                              // the delay the last frame showed
  long applied_ = 0;
  long auto_seen_ = 0;
  int auto_runs_ = 0;
  bool apply_first_ = false;  // d before the first frame
  Meter meter_a_, meter_b_;
  double scale_a_ = 1, scale_b_ = 1;            // volts to the meter's unit
  std::vector<float> work_;
};
