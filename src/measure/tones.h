// The tone commands (Tone, I_modulation), the distortion view and the noise
// floor, with the computations behind them as plain functions.
#pragma once
#include <string>

#include "state/command.h"

// ---- tones on exact bins ----

// The line that refuses tone frequency f for bin width df and maximum
// frequency fmax, or "" when df <= f <= fmax - df.
std::string tonechk(float f, float df, float fmax);
// The 1-based bin of f for nh = nfft/2 + 1 bins up to fmax (nearest,
// halves away from zero).
int tonebin(float f, int nh, float fmax);
// The line that refuses amplitude a outside 0 .. amax, or "".
std::string ampchk(float a, float amax);

// Tone and I_modulation up to the pipeline: the questions, the output record
// in idac and fscal = 2/nfft. false: an entry was cancelled, nothing to measure.
bool tone();
bool imodul();

// ---- distortion ----

// The amplitudes of one recorded tone on 1-based bin kb of the packed
// spectrum x (nfft points): A(k) = (2/nfft)|X_k|.
struct Harmonics {
  float a1;    // fundamental, V
  float ssq;   // sum |X_k|^2 over bins 1 .. nfft/2-1 but the tone's
  float rest;  // (2/nfft) sqrt(ssq): everything but the tone, V
  float a2, a3;  // 2nd and 3rd harmonic, V (0 where the bin lies beyond Nyquist)
  int b2, b3;    // their 0-based bins
};
Harmonics harmonics(const float* x, int nfft, int kb);

// Level L = 1 .. 15 of the level sweep as a factor of the full output level
// (6 dB steps), and how many levels lie at or above the axis minimum
// max(yl, 0.001) for output level volt.
float lvlgain(int L);
int lvlcount(float volt, float yl);
// The limits of the gain (out/in) plot for gains g[0 .. n-1].
void gainlims(const float* g, int n, float& glo, float& ghi);

void TYXDI();

// ---- noise floor ----

Command TYXNF();  // hands on to no command
