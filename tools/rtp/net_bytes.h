// Reading network-order fields out of packet bytes.
#pragma once

#include <cstdint>
#include <span>

namespace zvoice::rtp {

// Reads the bytes at `at` and `at`+1 as one big-endian value; the caller must make sure both lie
// inside the span.
inline uint16_t Be16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}
inline uint32_t Be32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 |
         uint32_t{b[at + 3]};
}
inline void PutBe16(uint8_t *p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
// Writes the high half first, so bytes 0..3 hold the most significant byte first, matching Be32.
inline void PutBe32(uint8_t *p, uint32_t v) {
  PutBe16(p, static_cast<uint16_t>(v >> 16));
  PutBe16(p + 2, static_cast<uint16_t>(v));
}

}  // namespace zvoice::rtp
