// The loss pattern: the share asked for, bursts within their bounds, and the
// same frames for the same seed.
#include "compare/frame_loss.h"

#include <gtest/gtest.h>

#include <vector>

namespace zvoice {
namespace {

std::vector<bool> Pattern(double percent, int burst, uint64_t seed, size_t frames) {
  FrameLoss loss(percent, burst, seed);
  std::vector<bool> lost(frames);
  for (size_t i = 0; i < frames; ++i) lost[i] = loss.NextLost();
  return lost;
}

struct LossCase {
  double percent;
  int burst;
};

class FrameLossShare : public testing::TestWithParam<LossCase> {};

TEST_P(FrameLossShare, LosesTheShareAskedForInBurstsOfOneToN) {
  const auto [percent, burst] = GetParam();
  const std::vector<bool> lost = Pattern(percent, burst, 7, 200000);
  size_t count = 0;
  size_t run = 0;
  size_t longest = 0;
  for (const bool l : lost) {
    count += l;
    run = l ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  EXPECT_NEAR(100.0 * static_cast<double>(count) / lost.size(), percent, 0.5);
  if (percent > 0 && percent < 10) {
    // Bursts rarely touch at low loss: the longest run is a few bursts at most.
    EXPECT_LE(longest, 3u * burst);
    EXPECT_GE(longest, static_cast<size_t>(burst));
  }
}

INSTANTIATE_TEST_SUITE_P(Shares, FrameLossShare,
                         testing::Values(LossCase{0, 1}, LossCase{1, 1}, LossCase{5, 3},
                                         LossCase{5, 8}, LossCase{30, 4}, LossCase{100, 2}));

TEST(FrameLoss, SameSeedSameFramesOtherSeedOthers) {
  EXPECT_EQ(Pattern(10, 3, 42, 5000), Pattern(10, 3, 42, 5000));
  EXPECT_NE(Pattern(10, 3, 42, 5000), Pattern(10, 3, 43, 5000));
}

}  // namespace
}  // namespace zvoice
