// Little- and big-endian fields of container headers, read from and written
// to byte spans whatever the host's byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zvoice {

inline uint64_t ReadLe(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

inline uint64_t ReadBe(std::span<const uint8_t> bytes) {
  uint64_t value = 0;
  for (const uint8_t b : bytes) value = value << 8 | b;
  return value;
}

inline void WriteLe(std::span<uint8_t> bytes, uint64_t value) {
  for (uint8_t &b : bytes) {
    b = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

inline void WriteBe(std::span<uint8_t> bytes, uint64_t value) {
  for (size_t i = bytes.size(); i-- > 0;) {
    bytes[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

}  // namespace zvoice
