// Little-endian numbers in byte strings: the order every binary file of the
// program keeps, whatever the order of the machine it runs on.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Appending to a std::string or a vector of bytes, lowest byte first.
template <class Bytes>
void put_u16(Bytes& out, std::uint16_t v) {
  using B = typename Bytes::value_type;
  out.push_back(static_cast<B>(v & 0xff));
  out.push_back(static_cast<B>(v >> 8));
}
template <class Bytes>
void put_u32(Bytes& out, std::uint32_t v) {
  put_u16(out, static_cast<std::uint16_t>(v & 0xffff));
  put_u16(out, static_cast<std::uint16_t>(v >> 16));
}
template <class Bytes>
void put_i16(Bytes& out, std::int16_t v) {
  put_u16(out, static_cast<std::uint16_t>(v));  // two's complement
}
template <class Bytes>
void put_f32(Bytes& out, float v) {
  put_u32(out, std::bit_cast<std::uint32_t>(v));  // the IEEE single bits, NaN payloads kept
}

// Reading the number that starts at byte at; the caller has made sure the
// bytes are there (at + 2 or at + 4 <= bytes.size()).
inline std::uint16_t get_u16(std::string_view bytes, std::size_t at) {
  auto b = [&](std::size_t k) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at + k])); };
  return static_cast<std::uint16_t>(b(0) | (b(1) << 8));
}
inline std::uint32_t get_u32(std::string_view bytes, std::size_t at) {
  return get_u16(bytes, at) | (static_cast<std::uint32_t>(get_u16(bytes, at + 2)) << 16);
}
inline std::int16_t get_i16(std::string_view bytes, std::size_t at) {
  return static_cast<std::int16_t>(get_u16(bytes, at));
}
inline float get_f32(std::string_view bytes, std::size_t at) { return std::bit_cast<float>(get_u32(bytes, at)); }
