// The pass formulation of FAST / FSST: radix-2 and radix-4 passes over the
// whole real array, then two in-place reorderings. Same definition, layout,
// scaling and messages as FAST / FSST (fft.h); slower. Kept as the reference
// the faster formulation is checked and timed against.
#pragma once

void fast_passes(float* b, int n);
void fsst_passes(float* b, int n);
