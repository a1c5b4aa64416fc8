// Groups of code words: eight codes of b bits fill exactly b bytes, so the
// packing works on groups held in a 64-bit accumulator, the group's bytes
// read as one integer, first byte least significant (LSB-first) or most
// significant (MSB-first). A shorter group at the end of a run is handled
// the same way with fewer codes and bytes.
#pragma once

#include <cstdint>

#include "g726/g726.h"

namespace zt {

// The nbytes (1..8) bytes at p as one integer in the order's byte significance.
template <G726Order kOrder>
inline uint64_t G726_LoadGroup(const uint8_t *p, int nbytes) noexcept {
  uint64_t acc = 0;
  for (int i = 0; i < nbytes; ++i) {
    if constexpr (kOrder == G726Order::kMsbFirst) {
      acc = (acc << 8) | p[i];
    } else {
      acc |= uint64_t{p[i]} << (8 * i);
    }
  }
  return acc;
}

template <G726Order kOrder>
inline void G726_StoreGroup(uint8_t *p, uint64_t acc, int nbytes) noexcept {
  for (int i = 0; i < nbytes; ++i) {
    const int shift = kOrder == G726Order::kMsbFirst ? 8 * (nbytes - 1 - i) : 8 * i;
    p[i] = static_cast<uint8_t>(acc >> shift);
  }
}

// Where code j of a group of nbits bits starts, counted from the group
// integer's least significant bit.
template <G726Order kOrder>
constexpr int G726_CodeShift(int j, int b, int nbits) noexcept {
  return kOrder == G726Order::kMsbFirst ? nbits - (j + 1) * b : j * b;
}

}  // namespace zt
