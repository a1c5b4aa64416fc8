// Scale-factor rows of the AVX2 build (x86/g726_avx2.cpp): for every value of
// y >> 2 that MIX can give (136..1280), what the quantizer and the inverse
// quantizer do at that scale factor, worked out at compile time. Portable
// constant data, so that tests check it on every host.
//
// QUAN compares dln = LOG(|d|) - (y >> 2) with its decision levels. LOG
// never decreases as |d| grows, so dln >= level holds exactly when |d| is at
// least the smallest magnitude whose LOG reaches level + (y >> 2): each
// level becomes a threshold on |d| itself, and the encoder finds the
// interval k by comparing |d| with all of them at once. RECONST, ADDA and
// ANTILOG of a magnitude index depend on y >> 2 alone as well, and grow with
// the index: the row holds the magnitude of dq at index 0 and the steps from
// each index to the next, so that the magnitude at index k is the sum of the
// steps of the first k lanes and that first magnitude, which the comparisons
// select without a table look-up. The steps are stored negated: the
// comparisons give -1 in the lanes taken, and a multiply-add of the two sums
// the steps.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "g726/g726_quantizer.h"

namespace zt {

inline constexpr int32_t kG726MinYq = 544 >> 2;   // y >> 2 of the smallest y
inline constexpr int32_t kG726MaxYq = 5120 >> 2;  // and of the largest

// At 5 bits the row spans both halves of a 256-bit register, so a copy with
// the halves swapped lets each half compare and sum all sixteen lanes.
template <int kBits>
struct G726YRowSwapped {};

template <>
struct G726YRowSwapped<5> {
  int16_t below[16];
  int16_t minus_step[16];
};

template <int kBits>
struct alignas(32) G726YRow {
  static constexpr int kLevels = (1 << (kBits - 1)) - 1;
  static constexpr int kLanes = kBits == 5 ? 16 : 8;  // whole vectors of 16-bit lanes
  static constexpr int kBase = kLanes - 1;            // the lane of the first magnitude
  // Lanes below kLevels: |d| > below[i] exactly when dln reaches decision
  // level i, and minus_step[i] is the magnitude of dq at index i less that
  // at index i + 1. Lane kBase: below -1, which every |d| exceeds, and minus
  // the magnitude of dq at index 0. Lanes between: below 32767, which no
  // magnitude of 15 bits exceeds, and 0.
  int16_t below[kLanes];
  int16_t minus_step[kLanes];
  [[no_unique_address]] G726YRowSwapped<kBits> swapped;
};

// The smallest magnitude 0..32767 whose LOG reaches dl, or 32768 when none
// does. Within the octave of exponent e = dl >> 7, LOG's fraction is
// (m - 2^e) scaled to 7 bits, floored; a fraction beyond the octave's reach
// moves to the first magnitude of the next octave.
constexpr int32_t G726_LogThreshold(int32_t dl) noexcept {
  if (dl <= 0) return 0;
  const int32_t e = dl >> 7;
  const int32_t f = dl & 127;
  if (e >= 15) return 32768;
  const int32_t m =
      e >= 7 ? (1 << e) + (f << (e - 7)) : (1 << e) + ((f + (1 << (7 - e)) - 1) >> (7 - e));
  return m < (2 << e) ? m : (2 << e);
}

// The magnitude of dq at magnitude index mag and y >> 2 = yq.
template <int kBits>
constexpr int32_t G726_DqAt(int32_t mag, int32_t yq) noexcept {
  return ANTILOG(RECONST<kBits>(mag) + yq, 0);
}

template <int kBits>
using G726YRows = std::array<G726YRow<kBits>, kG726MaxYq - kG726MinYq + 1>;

template <int kBits>
constexpr G726YRows<kBits> G726_MakeYRows() noexcept {
  G726YRows<kBits> rows{};
  constexpr auto &levels = G726Rate<kBits>::kLevels;
  for (int32_t yq = kG726MinYq; yq <= kG726MaxYq; ++yq) {
    G726YRow<kBits> &row = rows[static_cast<std::size_t>(yq - kG726MinYq)];
    for (int i = 0; i < G726YRow<kBits>::kLanes; ++i) {
      int32_t below = 32767;
      int32_t step = 0;
      if (i < G726YRow<kBits>::kLevels) {
        below = G726_LogThreshold(levels[static_cast<std::size_t>(i)] + yq) - 1;
        step = G726_DqAt<kBits>(i + 1, yq) - G726_DqAt<kBits>(i, yq);
      } else if (i == G726YRow<kBits>::kBase) {
        below = -1;
        step = G726_DqAt<kBits>(0, yq);
      }
      row.below[i] = static_cast<int16_t>(below);
      row.minus_step[i] = static_cast<int16_t>(-step);
    }
    if constexpr (kBits == 5) {
      for (int i = 0; i < 16; ++i) {
        row.swapped.below[i] = row.below[i ^ 8];
        row.swapped.minus_step[i] = row.minus_step[i ^ 8];
      }
    }
  }
  return rows;
}

template <int kBits>
inline constexpr G726YRows<kBits> kG726YRows = G726_MakeYRows<kBits>();

// Whether the magnitude index gives dq = 0: only the zero level of RECONST
// does, as y >> 2 >= 136 lifts every other level of dqln (-66 at least) to
// a dql >= 0, whose ANTILOG is at least 1. So whether dq is 0 is known from
// the code word alone.
template <int kBits>
constexpr bool G726_ZeroDq(int32_t mag) noexcept {
  return RECONST<kBits>(mag) + kG726MinYq < 0;
}

// QUAN's code word for interval k of a d that is negative or not: k, or its
// ones' complement for a negative d, and all ones for the lowest interval
// at 3 to 5 bits whatever the sign.
template <int kBits>
constexpr std::array<std::array<uint8_t, 1u << (kBits - 1)>, 2> G726_MakeCodes() noexcept {
  std::array<std::array<uint8_t, 1u << (kBits - 1)>, 2> codes{};
  for (int32_t negative = 0; negative <= 1; ++negative) {
    for (int32_t k = 0; k < (1 << (kBits - 1)); ++k) {
      const int32_t mask = (1 << kBits) - 1;
      const int32_t code = k == 0 && kBits > 2 ? mask : (negative != 0 ? k ^ mask : k);
      codes[static_cast<std::size_t>(negative)][static_cast<std::size_t>(k)] =
          static_cast<uint8_t>(code);
    }
  }
  return codes;
}

template <int kBits>
inline constexpr std::array<std::array<uint8_t, 1u << (kBits - 1)>, 2> kG726Codes =
    G726_MakeCodes<kBits>();

// The row of scale factor y (544..5120).
template <int kBits>
inline const G726YRow<kBits> &G726_YRow(int32_t y) noexcept {
  return kG726YRows<kBits>[static_cast<std::size_t>((y >> 2) - kG726MinYq)];
}

}  // namespace zt
