// Numbers as the command lines and settings files of the programs beside
// tyrax read and show them.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

// The whole text as one finite number in strtod's form: false for an empty
// text, anything after the number, an infinity or a not-a-number.
inline bool whole_number(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return *end == '\0' && std::isfinite(v);
}

// v in %g form (20, 0.5, 1e+06).
inline std::string g_text(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}
