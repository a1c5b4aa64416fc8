#include "rtp/comfort_noise.h"

#include <algorithm>
#include <cmath>

namespace zvoice::rtp {

void ComfortNoise::SetLevel(uint8_t minus_dbov) {
  active_ = true;
  // 0 dBov is the RMS of a full-scale square wave; uniform noise of peak A
  // has an RMS of A / sqrt(3).
  const double rms = 32767.0 * std::pow(10.0, -(minus_dbov & 0x7F) / 20.0);
  amplitude_ = std::min(32767.0, rms * std::sqrt(3.0));
}

void ComfortNoise::Fill(size_t count, std::vector<int16_t> &out) {
  for (size_t i = 0; i < count; ++i) {
    if (!active_) {
      out.push_back(0);
      continue;
    }
    random_ = random_ * 1664525u + 1013904223u;
    const double u = static_cast<double>(random_ >> 8) / 8388608.0 - 1.0;  // [-1, 1)
    out.push_back(static_cast<int16_t>(std::lround(u * amplitude_)));
  }
}

}  // namespace zvoice::rtp
