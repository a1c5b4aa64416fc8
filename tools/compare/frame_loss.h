// Which frames a lossy link drops: PCT percent of them overall, in bursts
// whose length is drawn uniformly from 1 to N frames. The same settings and
// seed give the same pattern on every platform, so every codec of one
// comparison loses the same stretches of the input.
#pragma once

#include <cstdint>
#include <random>

namespace zvoice {

class FrameLoss {
 public:
  // `percent` in 0..100, `max_burst` >= 1.
  FrameLoss(double percent, int max_burst, uint64_t seed);

  // Whether the next frame is lost.
  bool NextLost();

 private:
  double burst_start_;  // chance that a frame outside a burst starts one
  int max_burst_;
  int burst_left_ = 0;  // frames still to drop in the burst under way
  std::mt19937_64 random_;
};

}  // namespace zvoice
