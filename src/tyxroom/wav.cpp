// The WAV reader (see wav.h): the RIFF chunks walked with their sizes
// checked against what is there, the format chunk read in full (the
// extensible form by its sub-format), the samples scaled to full scale 1.
#include "tyxroom/wav.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "common/le_bytes.h"

namespace {

constexpr std::uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

std::int32_t sample_int(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t u = 0;
  for (int k = 0; k < bytes; ++k) u |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + k])) << (8 * k);
  u <<= 8 * (4 - bytes);  // the sign bit to the top
  return static_cast<std::int32_t>(u);
}

}  // namespace

bool parse_wav(std::string_view b, WavData& out, std::string& why) {
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") {
    why = b.empty() ? "empty file" : "not a WAV file (no RIFF/WAVE header)";
    return false;
  }
  bool have_fmt = false;
  std::uint16_t tag = 0, nch = 0, bits = 0, align = 0;
  std::uint32_t rate = 0;
  std::string_view data;
  bool have_data = false;
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    std::string_view id = b.substr(at, 4);
    std::uint32_t size = get_u32(b, at + 4);
    std::size_t body = at + 8;
    std::size_t avail = b.size() - body;
    if (id == "data") {
      // A writer that could not seek back may leave the size too large: the
      // data then runs to the end of the file.
      data = b.substr(body, std::min<std::size_t>(size, avail));
      have_data = true;
      break;
    }
    if (size > avail) {
      why = "a chunk runs past the end of the file";
      return false;
    }
    if (id == "fmt ") {
      if (size < 16) {
        why = "its format chunk is too short";
        return false;
      }
      tag = get_u16(b, body);
      nch = get_u16(b, body + 2);
      rate = get_u32(b, body + 4);
      align = get_u16(b, body + 12);
      bits = get_u16(b, body + 14);
      if (tag == kExtensible) {
        if (size < 40) {
          why = "its extensible format chunk is too short";
          return false;
        }
        tag = get_u16(b, body + 24);  // the first two bytes of the sub-format GUID
      }
      have_fmt = true;
    }
    at = body + size + (size & 1);
  }
  if (!have_fmt) {
    why = "no format chunk";
    return false;
  }
  if (!have_data) {
    why = "no data chunk";
    return false;
  }
  const bool pcm = tag == kPcm && (bits == 16 || bits == 24 || bits == 32);
  const bool flt = tag == kFloat && (bits == 32 || bits == 64);
  if (!pcm && !flt) {
    why = "samples of format " + std::to_string(tag) + " with " + std::to_string(bits) +
          " bits are not read (16/24/32-bit integer or 32/64-bit float)";
    return false;
  }
  if (nch == 0 || align != nch * (bits / 8)) {
    why = "its format chunk is inconsistent (channels " + std::to_string(nch) + ", block " + std::to_string(align) + ")";
    return false;
  }
  if (rate == 0) {
    why = "a rate of 0 Hz";
    return false;
  }
  const std::size_t width = bits / 8, frames = data.size() / align;
  out = WavData{};
  out.rate = rate;
  out.bits = bits;
  out.is_float = flt;
  out.channels.assign(nch, std::vector<double>(frames));
  for (std::size_t i = 0; i < frames; ++i)
    for (std::size_t c = 0; c < nch; ++c) {
      std::size_t p = i * align + c * width;
      double v;
      if (flt && bits == 32) v = std::bit_cast<float>(get_u32(data, p));
      else if (flt) {
        std::uint64_t u = get_u32(data, p) | (static_cast<std::uint64_t>(get_u32(data, p + 4)) << 32);
        v = std::bit_cast<double>(u);
      } else {
        v = sample_int(data, p, static_cast<int>(width)) / 2147483648.0;
      }
      out.channels[c][i] = v;
    }
  return true;
}
