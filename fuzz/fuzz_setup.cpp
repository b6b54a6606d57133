// The setup-file reader on any text, from the defaults each time.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/state.h"
#include "files/setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reset_program_state();
  colors.ncolor = 15;
  rdfdef();
  rdflines(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
