// The device model's description (TYRAX_DUT) as the model back end reads it:
// parsed, and when it is taken, the device's response, load and divider
// worked out over the audio band and beyond.
#include <cstddef>
#include <cstdint>
#include <string>

#include "daq/model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Dut dut;
  std::string err;
  if (!parse_dut(text, dut, err)) return 0;
  for (double f : {0.0, 1.0, 40.0, 1000.0, 25000.0, 1.0e6}) {
    (void)dut.h(f);
    if (dut.load) {
      (void)dut.z(f);
      (void)dut.divider(f);
    }
  }
  (void)dut.flat();
  return 0;
}
