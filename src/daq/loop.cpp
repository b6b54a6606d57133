// The simulated loop: no acquisition hardware, the output record comes back
// as the recording of both inputs.
#include <cmath>
#include <string>

#include "daq/backend.h"
#include "pc/console.h"
#include "pc/keyboard.h"

namespace {

class SimLoop : public AcqBackend {
 public:
  void start(std::int16_t& ierr) override {
    pc::console_line("This version of Tyrax is a demo version.");
    pc::console_line("It assumes that you do not have the QRM-40 Velmar Board.");
    pc::console_line("It simulates a DAC-ADC looped condition.");
    pc::console_line("Hit any key to continue...");
    // One key press: an extended key is the 0 and its scan code.
    pc::read_whole_key();
    ierr = 0;
  }

  void play_record(int, int, const std::int16_t* out, float* xa, float* xb, int n,
                   std::int16_t& ierr, int) override {
    ierr = 0;
    // The input reads 10/32768 V per count (the output is 10/32767): the
    // loop shows a gain of 32767/32768.
    for (int i = 0; i < n; ++i) xa[i] = static_cast<float>(out[i]) * (10.0f / 32768.0f);
    if (xb)
      for (int i = 0; i < n; ++i) xb[i] = xa[i];
  }

  // The single take is the output itself on both inputs, at any rate: its
  // impulse response is one sample at 0.
  void play_record_once(const float* out, int n, double rate, float* xa, float* xb,
                        std::int16_t& ierr) override {
    error_.clear();
    if (n < 2 || n > (1 << 20) || (n & (n - 1)) != 0 || !(rate > 0.0)) {
      error_ = "the loop takes a power of two from 2 to 1048576 samples at a rate above 0 Hz";
      ierr = kAcqFailed;
      return;
    }
    ierr = 0;
    for (int i = 0; i < n; ++i) xa[i] = out[i];
    if (xb)
      for (int i = 0; i < n; ++i) xb[i] = out[i];
  }
  std::string once_error() override { return error_; }

  // The stream is the output on both inputs, sample for sample, at any rate.
  bool stream_open(double rate) override {
    if (!(rate > 0.0) || !std::isfinite(rate)) {
      error_ = "the loop streams at a rate above 0 Hz";
      return false;
    }
    return true;
  }
  bool stream(const float* out, float* xa, float* xb, int n, StreamState& st) override {
    st.spoiled = false;
    for (int i = 0; i < n; ++i) xa[i] = out[i];
    if (xb)
      for (int i = 0; i < n; ++i) xb[i] = out[i];
    return true;
  }
  std::string stream_error() override { return error_; }

 private:
  std::string error_;
};

SimLoop simloop;

}  // namespace

AcqBackend& simulated_loop() { return simloop; }
