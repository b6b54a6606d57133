// Limit pairs: dB values of a voltage and the five-digit form of the setup file.
#include "ui/limcheck.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>

#include "common/fmt.h"

float db_of(float v, float ref) {
  double db = 20.0 * std::log10(std::fabs(static_cast<double>(v) / static_cast<double>(ref)));
  if (!(db >= -FLT_MAX)) return -FLT_MAX;  // v = 0 (or NaN): the lowest level a float holds
  if (db > FLT_MAX) return FLT_MAX;
  return static_cast<float>(db);
}

float as_saved(float v) {
  std::string s = fmt_G(v, 12, 5);
  return std::strtof(s.c_str(), nullptr);
}

bool limits_apart(float lo, float hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
  return as_saved(lo) != as_saved(hi);
}
