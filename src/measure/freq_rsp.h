// The frequency-response pipeline behind Freq_rsp and dElay, also run by the
// tone commands without the division by the stimulus.
//
// After a Freq_rsp pass xa (and xb in stereo) hold packed spectra (nfft + 2
// values) of the transfer function from the output to each channel, times
// volt, with DC cleared and the phase corrected by tcor ms; in the ratio
// modes xa holds A/B or B/A. xs holds the stimulus spectrum (modes 1-3).
#pragma once
#include <cstdint>
#include <vector>

#include "state/sampling.h"

// The Freq_rsp output record for the noise type (chirp or impulse) in idac,
// and its spectrum scale in fscal.
void frstim();
// One measurement pass on the output record r.idac with the settings s:
// acquisition, spectra, the plot of channels ich1..ich2 in the next curve
// colours, and (lfr) the division by the stimulus with the delay
// correction. False when the measurement was lost (given up, or the sound
// server gone): nothing drawn, the records as they were.
bool frpass(const Sampling& s, Records& r, bool lfr);

// The records on hand (xa, xb, xs, the output record idac and fscal, as
// far as a measurement of s's length reaches), taken before a measurement
// command makes its output record, and put back when none of its passes
// completes: a lost measurement leaves them as they were.
class KeptData {
 public:
  KeptData(const Sampling& s, const Records& r);
  void restore() const;

 private:
  Records where_;
  std::vector<float> xa_, xb_, xs_;
  std::vector<std::int16_t> idac_;
  float fscal_;
};

// The steps of a pass around the plot.
void frscal(const Sampling& s, Records& r);  // records scaled by fscal, stimulus in volts, transforms, ratio modes
void frplot(const Sampling& s, const Records& r);  // each channel ich1..ich2 in the next curve colour
void frdiv(const Sampling& s, Records& r, bool lfr);  // stimulus spectrum, division, delay correction, DC cleared
