// The BIOS equipment list word, as far as a PC of today can tell it.
// Bit 1 (value 2) says a math coprocessor is installed; it is taken from the
// processor's own report of an on-chip FPU. The other bits stay 0: nothing
// here reads them. Header-only so that fpucheck needs nothing else of ours.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace pc {

// True when the processor says it has a floating-point unit.
inline bool cpu_reports_fpu() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d)) return (d & 1u) != 0;  // CPUID.1:EDX bit 0 = FPU
  return false;
#else
  // Elsewhere the kernel lists the processor's features.
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    if (key.find("Features") == std::string::npos && key.find("flags") == std::string::npos) continue;
    std::istringstream words(line.substr(colon + 1));
    std::string w;
    while (words >> w)
      if (w == "fpu" || w == "fp" || w == "vfp" || w == "vfpv3" || w == "vfpv4" || w == "d") return true;
  }
  return false;
#endif
}

inline std::uint16_t equipment_word() { return cpu_reports_fpu() ? 0x0002 : 0x0000; }

}  // namespace pc
