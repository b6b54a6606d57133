/*
 * One pass tracks both extremes; NaN fails both comparisons, leaving them unchanged.
 */
#include "dsp/sminmx.h"

void SMINMX(const float* x, int n, float& xmin, float& xmax) {
  xmin = 1.0e34f;
  xmax = -1.0e34f;
  for (int i = 0; i < n; ++i) {
    if (x[i] < xmin) xmin = x[i];
    if (x[i] > xmax) xmax = x[i];
  }
}
