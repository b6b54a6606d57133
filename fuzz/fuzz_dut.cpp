// The device model's description (TYRAX_DUT) as the model back end reads it:
// parsed, and when it is taken, the device's response, load and divider
// worked out over the audio band and beyond, and a full-scale take through
// the model. A description that is taken must give finite numbers
// everywhere and samples within the model's bound: anything else aborts.
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

#include "daq/model.h"

namespace {

void finite_or_abort(std::complex<double> v) {
  if (!std::isfinite(v.real()) || !std::isfinite(v.imag())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Dut dut;
  std::string err;
  if (!parse_dut(text, dut, err)) return 0;
  for (double f : {0.0, 1e-3, 0.37, 1.0, 40.0, 1000.0, 12207.03125, 25000.0, 96000.0, 384000.0, 1.0e6}) {
    finite_or_abort(dut.h(f));
    if (dut.load) {
      finite_or_abort(dut.z(f));
      finite_or_abort(dut.divider(f));
    }
  }
  (void)dut.flat();
  // A take of 256 samples at 48 kHz: a full-scale tone on bin 5.
  const int n = 256;
  std::vector<float> out(n), xa(n), xb(n);
  for (int i = 0; i < n; ++i) out[i] = static_cast<float>(10.0 * std::cos(2.0 * std::numbers::pi * 5 * i / n));
  DeviceModel model(dut);
  std::int16_t ierr = 0;
  model.play_record_once(out.data(), n, 48000.0, xa.data(), xb.data(), ierr);
  if (ierr != 0) std::abort();
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(xa[i]) || !std::isfinite(xb[i]) || std::fabs(xa[i]) > 1e30f || std::fabs(xb[i]) > 1e30f)
      std::abort();
  return 0;
}
