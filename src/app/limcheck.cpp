// Limit pairs: dB values of a voltage and the five-digit form of the setup file.
#include "app/limcheck.h"

#include <cfloat>
#include <cmath>

float db_of(float v, float ref) {
  double db = 20.0 * std::log10(std::fabs(static_cast<double>(v) / static_cast<double>(ref)));
  if (!(db >= -FLT_MAX)) return -FLT_MAX;  // v = 0 (or NaN): the lowest level a REAL holds
  if (db > FLT_MAX) return FLT_MAX;
  return static_cast<float>(db);
}
