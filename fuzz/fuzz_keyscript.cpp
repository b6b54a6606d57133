// The key-script parser on any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keyscript.h"

// Feeds the input bytes to the key-script parser as text and drops its results, so only the
// parsing is exercised.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<pc::Input> out;
  std::string error;
  pc::parse_key_script(std::string_view(reinterpret_cast<const char*>(data), size), out, error);
  return 0;
}
