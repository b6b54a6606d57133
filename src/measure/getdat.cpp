// GETDAT and the simulated loop: in this build no acquisition hardware is
// present, so the output record comes back as the recording of both inputs.
#include <functional>

#include "measure/backend.h"
#include "measure/stimulus.h"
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
};

SimLoop simloop;
AcqBackend* active = &simloop;
bool first_call = true;

}  // namespace

AcqBackend& acq_backend() { return *active; }
AcqBackend& simulated_loop() { return simloop; }
void set_acq_backend(AcqBackend* b) { active = b ? b : &simloop; }

void reset_acquisition() {
  first_call = true;
  active = &simloop;
}

void GETDAT(int navg, int iclk, std::int16_t* out, float* xa, float* xb, int n,
            std::int16_t& ierr, int iadflag) {
  if (first_call) {
    first_call = false;
    acq_backend().start(ierr);
    return;
  }
  // A 16384-point record of channel A runs on through xb: channel B then
  // has no record of its own, and the back end is given none.
  std::less_equal<const float*> le;
  bool b_inside_a = xb != nullptr && (n >= 16384 || (le(xa, xb) && !le(xa + n, xb)));
  acq_backend().play_record(navg, iclk, out, xa, b_inside_a ? nullptr : xb, n, ierr, iadflag);
}
