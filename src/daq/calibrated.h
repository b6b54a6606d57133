// The calibrated back end: any back end with the correction curves of
// TYRAX_CAL_A and TYRAX_CAL_B applied to what it records, so that every view,
// file and export downstream is calibrated. It plays and records through the
// back end it wraps and changes nothing else.
#pragma once
#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "daq/backend.h"
#include "daq/calfile.h"

// One channel's curve and where it came from.
struct CalChannel {
  std::string var;   // TYRAX_CAL_A or TYRAX_CAL_B
  std::string path;  // the file, as the variable names it
  CalCurve curve;
};

// The start notice's line for channel ch ('A', 'B'): the file, its points,
// range and sensitivity.
std::string cal_notice(char ch, const CalChannel& c);

// The file named by the variable var read into a channel; nullopt when the
// variable is unset or empty. A fault ends the program: ProgramEnd, status 2,
// the message naming var, the file and the line.
std::optional<CalChannel> cal_channel(const std::string& var);

class CalibratedBackend : public AcqBackend {
 public:
  CalibratedBackend(AcqBackend& inner, std::optional<CalChannel> a, std::optional<CalChannel> b);

  // The notice line of each calibrated channel, then the wrapped back end's own start.
  void start(std::int16_t& ierr) override;
  void play_record(int navg, int iclk, const std::int16_t* out, float* xa, float* xb, int n,
                   std::int16_t& ierr, int iadflag) override;
  std::string measure_notice(int iclk) override { return inner_.measure_notice(iclk); }
  void play_record_once(const float* out, int n, double rate, float* xa, float* xb,
                        std::int16_t& ierr) override;
  std::string once_error() override { return once_error_.empty() ? inner_.once_error() : once_error_; }
  double native_rate() override { return inner_.native_rate(); }
  double full_scale() override { return inner_.full_scale(); }

  AcqBackend& inner() { return inner_; }
  // The largest sample of channel 'a' or 'b' in the last single take as the
  // wrapped back end recorded it, before the curve (what the input's full
  // scale bounds); 0 before a take.
  double raw_peak(char ch) const { return ch == 'a' ? raw_peak_a_ : raw_peak_b_; }
  // Whether the channel's file gives a sensitivity, so that it reads pascals.
  bool reads_pascals(char ch) const;
  // The notice's lines, one per calibrated channel (UTF-8).
  std::vector<std::string> notice_lines() const;

 private:
  struct Channel {
    CalChannel cal;
    int n = 0;        // the record length the divisors are for
    double df = 0;    // and their bin spacing, Hz
    std::vector<std::complex<float>> div;
  };
  void calibrate(std::optional<Channel>& c, float* x, int n, double df);
  // Why the calibrated records at xa, xb (either null when not calibrated)
  // cannot be handed on: a sample not finite or beyond the bound; empty when good.
  std::string beyond(const float* xa, const float* xb, int n) const;

  AcqBackend& inner_;
  std::optional<Channel> a_, b_;
  std::vector<float> work_;
  std::vector<float> keep_a_, keep_b_;  // the records as they were before a take
  std::string once_error_;  // a take this wrapper refused
  double raw_peak_a_ = 0, raw_peak_b_ = 0;
};
