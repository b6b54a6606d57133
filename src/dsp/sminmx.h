#pragma once

// Smallest and largest of x(1..n); both start from 1.0e34 as the routine
// always did, so an empty record gives xmin = 1.0e34, xmax = -1.0e34.
void SMINMX(const float* x, int n, float& xmin, float& xmax);
