// The concealer's promises: received audio passes unchanged, a gap follows
// the signal's period, fades from 10 ms on and is silent from 60 ms.
#include "concealment/loss_concealer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace zvoice {
namespace {

// Two sines a third harmonic apart, the fundamental repeating every `period` samples; peaks stay
// within 8000 + 3000 = 11000, so the cast to int16_t never wraps.
std::vector<int16_t> Voiced(size_t n, double period) {
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i) {
    const double phase = 2 * M_PI * static_cast<double>(i) / period;
    pcm[i] = static_cast<int16_t>(8000 * std::sin(phase) + 3000 * std::sin(3 * phase + 0.5));
  }
  return pcm;
}

// Copies everything the concealer has made ready before calling Consume on it, so the next call
// returns only samples not yet taken.
std::vector<int16_t> Take(LossConcealer &c) {
  std::vector<int16_t> out(c.ready().begin(), c.ready().end());
  c.Consume(out.size());
  return out;
}

TEST(LossConcealer, PassesReceivedAudioUnchangedInAnyPieces) {
  const std::vector<int16_t> pcm = Voiced(5000, 57.3);
  LossConcealer c;
  std::vector<int16_t> out;
  size_t at = 0;
  // Pieces of 1, 7, 160, 33, 999 and 2 samples (1202 in all) fall at uneven offsets; the remaining
  // 3798 follow in one call.
  for (size_t piece : {1, 7, 160, 33, 999, 2}) {
    c.Received(std::span(pcm).subspan(at, piece));
    at += piece;
    const auto got = Take(c);
    out.insert(out.end(), got.begin(), got.end());
  }
  c.Received(std::span(pcm).subspan(at));
  // Flush releases anything still held back; without it the output could fall short of the 5000
  // input samples.
  c.Flush();
  const auto rest = Take(c);
  out.insert(out.end(), rest.begin(), rest.end());
  EXPECT_EQ(out, pcm);
  EXPECT_EQ(c.concealed(), 0u);
}

double Rms(std::span<const int16_t> x) {
  const double sum = std::accumulate(
      x.begin(), x.end(), 0.0, [](double s, int16_t v) { return s + static_cast<double>(v) * v; });
  return std::sqrt(sum / static_cast<double>(x.size()));
}

class Periods : public testing::TestWithParam<double> {};

// A 10 ms gap in a steady voiced signal is continued closely: the pitch is
// found and the joints do not click.
TEST_P(Periods, ShortGapFollowsThePitch) {
  const std::vector<int16_t> pcm = Voiced(4000, GetParam());
  LossConcealer c;
  c.Received(std::span(pcm).first(2000));
  c.Lost(80);
  // Reception resumes at 2080, just after the 80 lost samples, so the output lines up sample for
  // sample with pcm.
  c.Received(std::span(pcm).subspan(2080));
  c.Flush();
  const auto out = Take(c);
  ASSERT_EQ(out.size(), pcm.size());
  std::vector<int16_t> error(out.size());
  for (size_t i = 0; i < out.size(); ++i) error[i] = static_cast<int16_t>(out[i] - pcm[i]);
  // The window from 1960 to 2160 holds 40 received samples before the gap, the 80 concealed ones
  // and 80 after it, so both joints count.
  EXPECT_LT(Rms(std::span(error).subspan(1960, 200)), 0.1 * Rms(pcm));
}

// 57.3 is not a whole number of samples, so a period that falls between sample positions is
// covered too.
INSTANTIATE_TEST_SUITE_P(Pitches, Periods, testing::Values(40.0, 57.3, 80.0, 119.0));

TEST(LossConcealer, LongGapsFadeFromTenMsAndAreSilentFromSixty) {
  const std::vector<int16_t> pcm = Voiced(3000, 64);
  LossConcealer c;
  c.Received(pcm);
  c.Lost(800);
  c.Flush();
  const auto out = Take(c);
  ASSERT_EQ(out.size(), 3800u);
  const auto gap = std::span(out).subspan(3000);
  // 640 samples are ten whole periods of 64, so no partial cycle skews the reference level.
  const double level = Rms(std::span(pcm).last(640));
  // At 80 samples per 10 ms: the first 10 ms stays near full level, 40 to 50 ms (samples 320 to
  // 400) is below half, and from 60 ms (sample 480) only zeros remain.
  EXPECT_GT(Rms(gap.first(80)), 0.8 * level);
  EXPECT_LT(Rms(gap.subspan(320, 80)), 0.5 * level);
  EXPECT_TRUE(std::all_of(gap.begin() + 480, gap.end(), [](int16_t s) { return s == 0; }));
  EXPECT_EQ(c.concealed(), 800u);
}

// With no received audio before it, the 100 lost samples come out as zeros, followed by the 100
// received ones.
TEST(LossConcealer, AGapBeforeAnyAudioIsSilent) {
  LossConcealer c;
  c.Lost(100);
  c.Received(Voiced(100, 50));
  c.Flush();
  const auto out = Take(c);
  ASSERT_EQ(out.size(), 200u);
  EXPECT_TRUE(std::all_of(out.begin(), out.begin() + 100, [](int16_t s) { return s == 0; }));
}

}  // namespace
}  // namespace zvoice
