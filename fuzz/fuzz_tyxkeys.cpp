// The function-key table: every key looked up in any text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "macro/tyxmac.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string name;
  for (int k = 1; k <= 10; ++k)
    if (keys_lookup(text, k, name) == KeysFound::name && (name.empty() || name.size() > kMacNameMax)) __builtin_trap();
  return 0;
}
