// The acquisition back end behind GETDAT. GETDAT (src/measure) keeps the
// "first call of the run" flag and hands the work to the active back end; the
// simulated loop (output wired straight to both inputs) is active unless
// another is set.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

// The status a back end gives GETDAT (ierr). 1 and 2 are warnings (2: the
// noise floor's passes end); 3 is a failure of the device, which ends the
// program. A measurement that did not happen but leaves the program running:
// abandoned by the person (Escape while the back end waited on the device),
// or the sound server gone (its message already shown). In both the record
// buffers are as they were.
enum AcqStatus : std::int16_t { kAcqOk = 0, kAcqFailed = 3, kAcqAbandoned = 4, kAcqGone = 5 };

// How a back end speaks to the person while it measures; set by GETDAT
// (which shows them with the program's own services), empty otherwise.
struct AcqNotices {
  std::function<void(const std::string& reason)> busy;  // still at work: why it takes so long
  std::function<void(const std::string& line)> warn;    // one line the person must see, taken with a key
};

class AcqBackend {
 public:
  virtual ~AcqBackend() = default;

  // The first call of the run (the start-up call): show the notice (which
  // back end, its settings, "Hit any key to continue...") and wait for one
  // key, or initialise the device. ierr: 0 success, 1 and 2 warnings, >= 3 failure.
  virtual void start(std::int16_t& ierr) = 0;

  // Plays out[0..n-1] (DAC counts, 32767 = 10 V) with a sample period of
  // iclk us and records n samples of the inputs at the same clock, averaged
  // over navg records, in volts: channel A into xa for a/d modes 1, 3, 4, 5,
  // channel B into xb for modes 2, 3, 4, 5 (iadflag is an AdMode's number:
  // has_a and records_b of common/modes.h). xb is null when channel B has no
  // storage of its own (n = 16384, channel A only); then it is not written.
  // ierr comes in as the caller's request (1, or 2 from the noise floor's
  // later passes) and goes out as the status, as for start().
  virtual void play_record(int navg, int iclk, const std::int16_t* out, float* xa, float* xb,
                           int n, std::int16_t& ierr, int iadflag) = 0;

  // A warning for the person before a measurement at a clock of iclk us
  // (a sound card that cannot reach fmax), given once per clock; empty when
  // there is nothing to say.
  virtual std::string measure_notice(int /*iclk*/) { return {}; }

  // One take for the programs beside tyrax (tyxsweep): plays out[0..n-1]
  // (volts) once at rate Hz and records n samples of both inputs at the same
  // rate, in volts, sample j of a record answering sample j of the output
  // (the back end's own delay taken off). n is a power of two, 2..2^20; xb
  // may be null (channel A only). ierr as for play_record; a back end that
  // cannot take one sets kAcqFailed and says why in once_error().
  virtual void play_record_once(const float* out, int n, double rate, float* xa, float* xb,
                                std::int16_t& ierr) {
    (void)out, (void)n, (void)rate, (void)xa, (void)xb;
    ierr = kAcqFailed;
  }
  // Why the last play_record_once failed (one line), empty when it did not.
  virtual std::string once_error() { return "this back end cannot play a single take"; }
  // The rate the back end runs at, Hz (a sound server's); 0 when it takes
  // any rate (the loop, the model).
  virtual double native_rate() { return 0; }
  // The largest peak it plays, volts (the loop's and the model's 10 V).
  virtual double full_scale() { return 10.0; }

  // The stream of the live analyser (tyxlive): one continuous play and
  // record. stream_open readies it at rate Hz (false with stream_error()
  // saying why: a rate the back end refuses, a device that fails); each
  // stream() then plays out[0..n-1] (volts) right after the samples played
  // before and gives the next n samples of each input in xa, xb (volts, xb
  // may be null). Both inputs lie behind the output by the back end's
  // latency, and always by the same samples as each other, so that what one
  // channel answers the other answers at the same sample (after an xrun
  // their delay to the output may have moved). st.xruns counts the losses
  // since the open (one for each xrun the server reports, one for each run
  // of blocks in which a ring between us and the server ran dry or over), and
  // st.spoiled says that some of this block's input is not what the inputs
  // heard (an xrun filled it): the caller drops what it computes from them.
  // false ends the stream (the device failed or the server went away;
  // stream_error() says which).
  struct StreamState {
    long xruns = 0;
    bool spoiled = false;
  };
  virtual bool stream_open(double rate) {
    (void)rate;
    return false;
  }
  virtual bool stream(const float* out, float* xa, float* xb, int n, StreamState& st) {
    (void)out, (void)xa, (void)xb, (void)n, (void)st;
    return false;
  }
  virtual void stream_close() {}
  virtual std::string stream_error() { return "this back end cannot stream"; }

  AcqNotices notices;
  // The clock (us) the program's measurements will start at, known before the
  // start-up call: a warning about it (a sound card slower than its fmax)
  // belongs in the start-up notice, which takes its key anyway, and is then
  // not given again before the first measurement. 0: not known.
  int start_iclk = 0;
};

AcqBackend& acq_backend();            // the active back end
AcqBackend& simulated_loop();         // the loop, the default back end
void set_acq_backend(AcqBackend* b);  // nullptr: the simulated loop again

// Program start: the back end named by TYRAX_ADC (loop when unset or empty,
// model with the device of TYRAX_DUT, jack) becomes the active one, behind
// the calibration of TYRAX_CAL_A / TYRAX_CAL_B when either names a file. A
// bad value of any of them ends the program: ProgramEnd, status 2.
void choose_acq_backend();
