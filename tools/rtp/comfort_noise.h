// Comfort noise (RFC 3389) for the silence a sender leaves out: white noise
// at the level the last CN packet signalled (its first byte, in -dBov). The
// spectral shape CN packets may carry is not reproduced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zvoice::rtp {

class ComfortNoise {
 public:
  // The level of a CN payload's first byte: 0 (loudest) to 127 -dBov.
  void SetLevel(uint8_t minus_dbov);
  bool active() const { return active_; }
  // Appends `count` samples of noise at the level, or of silence before any CN.
  void Fill(size_t count, std::vector<int16_t> &out);

 private:
  bool active_ = false;
  double amplitude_ = 0;  // peak of the uniform noise
  uint32_t random_ = 0x2545F491u;
};

}  // namespace zvoice::rtp
