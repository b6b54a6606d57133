#pragma once

// Multiplies x(1..n) by the Hamming window 0.54 + 0.46 cos(2 pi ((i-1)/(n-1) - 1/2));
// a one-point record is left as it is.
void HAM(float* x, int n);
