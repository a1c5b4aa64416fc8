#include "compare/frame_loss.h"

namespace zvoice {
namespace {

// Uniform in [0, 1) from the generator's raw output (the standard
// distributions differ between platforms).
double Uniform(std::mt19937_64 &random) {
  return static_cast<double>(random() >> 11) * 0x1.0p-53;
}

}  // namespace

// Outside bursts each frame starts one with chance q. With mean burst length
// L = (N + 1) / 2, a burst follows (1 - q) / q received frames on average,
// so the lost share is qL / (qL + 1 - q); solved for the share P wanted:
// q = P / (L (1 - P) + P).
FrameLoss::FrameLoss(double percent, int max_burst, uint64_t seed)
    : max_burst_(max_burst), random_(seed) {
  const double share = percent / 100.0;
  const double mean_burst = (max_burst + 1) / 2.0;
  burst_start_ = share <= 0.0 ? 0.0 : share / (mean_burst * (1.0 - share) + share);
}

bool FrameLoss::NextLost() {
  if (burst_left_ > 0) {
    --burst_left_;
    return true;
  }
  if (burst_start_ == 0.0 || Uniform(random_) >= burst_start_) return false;
  burst_left_ = static_cast<int>(random_() % static_cast<uint64_t>(max_burst_));
  return true;
}

}  // namespace zvoice
