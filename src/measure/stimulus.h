// Stimulus records and the acquisition entry point.
#pragma once
#include <cstdint>

#include "state/sampling.h"

// Chirp of n samples into chirp (room for n + 2 reals: its packed spectrum
// is built there and turned into the waveform in place), scaled to a peak of
// target; peak receives the peak before scaling.
void DFSWEEP(float* chirp, int n, float target, float& peak);
// Cosine record of n samples on 1-based bin kb with amplitude amp (counts).
void DFSINE(std::int16_t* out, int n, int kb, float amp);

// Plays out(1..n) at a clock of iclk us and returns the recorded channels in
// volts, averaged over navg records; ierr is the status (>= 3: failure).
// iadflag is the number of an AdMode, as the back ends take it; the start-up
// call, which measures nothing, passes 0.
void GETDAT(int navg, int iclk, std::int16_t* out, float* xa, float* xb, int n,
            std::int16_t& ierr, int iadflag);
// GETDAT's status for a measurement that did not happen while the program
// runs on: given up with Escape, or the sound server gone (its message
// shown). The buffers GETDAT was given are as they were.
bool measurement_lost(std::int16_t ierr);

// What one acquisition gave.
enum class Acquired {
  ok,      // the records hold the new recording
  kept,    // nothing recorded and the program runs on (given up, the sound
           // server gone, or the back end ended a series): the records as they were
  failed,  // the device failed: the caller ends the program
};
// Which pass an acquisition is: a single one, or the first or a later one of
// a series (the noise floor's), which the back end may end.
enum class Pass { single, first, later };
// GETDAT of the output record out with s's averages, clock and length into
// r's xa and xb, for the a/d mode of number mode (0: the start-up call).
Acquired acquire(const Sampling& s, std::int16_t* out, const Records& r, int mode,
                 Pass pass = Pass::single);
// The next GETDAT is the first call of the run again, and the simulated loop
// is the active back end (program state reset; tests).
void reset_acquisition();
// The back end the run measures with, chosen from TYRAX_ADC (and TYRAX_DUT)
// at start; a bad value ends the program with status 2.
void choose_acquisition();

// The stimulus records of the measurement commands.
// The chirp of n samples into xchirp (peak 32767; the peak before scaling in
// cpeak), then the stimulus scratch file (open) rewritten with n and the n
// values.
void make_chirp(int n, Vec<float> xchirp, float& cpeak);
// Chirp output record of s into r: xchirp reloaded from the stimulus
// scratch file, then idac(i) = trunc(xchirp(i) volt/10); fscal = cpeak,
// the chirp's peak before scaling.
void chirp_record(const Sampling& s, Records& r, Vec<float> xchirp, float cpeak);
// Impulse output record: idac cleared, idac(1) = trunc(volt 32767/10); fscal = 1.
void impulse_record(const Sampling& s, Records& r);
