// GETDAT: the start-up call and the measurement calls, handed to the active
// acquisition back end (src/daq).
#include <functional>

#include "daq/backend.h"
#include "measure/stimulus.h"
#include "state/sampling.h"
#include "ui/ui.h"

namespace {

bool first_call = true;

}  // namespace

void reset_acquisition() {
  first_call = true;
  set_acq_backend(nullptr);
}

void choose_acquisition() { choose_acq_backend(); }

void GETDAT(int navg, int iclk, std::int16_t* out, float* xa, float* xb, int n,
            std::int16_t& ierr, int iadflag) {
  if (first_call) {
    first_call = false;
    acq_backend().start(ierr);
    return;
  }
  // With the longest record channel A's samples run on into xb's storage:
  // channel B has none of its own then, and no back end may write it.
  std::less_equal<const float*> le;
  if (n >= kLongestRecord || (le(xa, xb) && !le(xa + n, xb))) xb = nullptr;
  AcqBackend& be = acq_backend();
  if (std::string w = be.measure_notice(iclk); !w.empty()) TYXANYKEY(w);
  be.notices.busy = [](const std::string& why) { busy_notice(why); };
  be.notices.warn = [](const std::string& line) { TYXANYKEY(line); };
  be.play_record(navg, iclk, out, xa, xb, n, ierr, iadflag);
}

bool measurement_lost(std::int16_t ierr) { return ierr == kAcqAbandoned || ierr == kAcqGone; }

Acquired acquire(const Sampling& s, std::int16_t* out, const Records& r, int mode, Pass pass) {
  // A later pass of a series is asked for with status 2; the back end
  // answers 2 when the series ends.
  std::int16_t ierr = pass == Pass::later ? 2 : 1;
  GETDAT(s.navg, s.iclk, out, r.xa.data(), r.xb.data(), s.nfft, ierr, mode);
  if (measurement_lost(ierr)) return Acquired::kept;
  if (pass != Pass::single && ierr == 2) return Acquired::kept;
  if (ierr >= kAcqFailed) return Acquired::failed;
  return Acquired::ok;
}
