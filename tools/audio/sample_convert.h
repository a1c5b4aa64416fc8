// Samples wider than 16 bits to 16 bits: rounded to the nearest step and
// clipped to full scale, counting what was clipped.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zvoice {

// `value` on the scale of floating-point audio, where 1.0 is a 16-bit
// sample of 32768. NaN becomes 0.
inline int16_t ClipToSample(double value, uint64_t &clipped) {
  const double scaled = std::nearbyint(value * 32768.0);
  if (!(scaled >= -32768.0)) {  // also NaN
    if (scaled != scaled) return 0;
    ++clipped;
    return -32768;
  }
  if (scaled > 32767.0) {
    ++clipped;
    return 32767;
  }
  return static_cast<int16_t>(scaled);
}

}  // namespace zvoice
