// Integer bounds strictly beyond x: at an exact integer they step to the next
// one, which gives the decade loops one extra (clipped) step and never one too few.
#include "plot/axes.h"

// A float truncated toward zero; beyond 2e9 there is no fraction to drop.
static float ce_int(float x) {
  if (x > 2.0e9f || x < -2.0e9f || x != x) return x;
  return static_cast<float>(static_cast<long>(x));
}

void CEIL(float& r, float x) { r = x >= 0.0f ? ce_int(x) + 1.0f : ce_int(x); }

void FLOOR(float& r, float x) { r = x > 0.0f ? ce_int(x) : ce_int(x - 1.0f); }
