// An impulse response as tyxroom reads it: the WAV parsed and, when it is
// taken and short enough to be quick, the figures worked out in octaves and
// third octaves, forward and reversed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tyxroom/room.h"
#include "tyxroom/wav.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  WavData w;
  std::string why;
  if (!parse_wav(bytes, w, why)) return 0;
  if (w.frames() > 20000 || w.rate > 400000) return 0;
  for (int b : {1, 3})
    for (bool reverse : {false, true}) {
      RoomOptions opt;
      opt.bands = b;
      opt.reverse = reverse;
      RoomResult r;
      (void)analyse_room(w, opt, r, why);
    }
  return 0;
}
