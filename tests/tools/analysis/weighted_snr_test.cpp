/*
 * Checks WeightedSnrMeter, which compares a reference with a decoded signal and yields one dB
 * value bounded by kMinFrameDb and kMaxFrameDb. The reference is a synthetic voiced signal.
 * Decoded versions are the same samples, silence, or the reference plus seeded Gaussian noise, so
 * every run sees the same numbers. The tests require the exact upper limit for identical input, 0
 * dB for silent output and a strict fall as noise grows. They also require NaN when no frame is
 * loud or long enough, finite bounded values for extreme pairs, and identical results however Add
 * calls split the input.
 */
#include "analysis/weighted_snr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <span>
#include <vector>

namespace zvoice {
namespace {

constexpr size_t kSamples = 8000;  // one second

int16_t Saturate(double x) {
  // Rounds to the nearest integer, then clamps to the int16 range, so out-of-range sums saturate
  // instead of wrapping: 40000 becomes 32767.
  return static_cast<int16_t>(std::clamp(std::lround(x), -32768L, 32767L));
}

// Voiced-speech-like: harmonics of 140 Hz falling off with frequency, its
// loudness swelling and fading four times a second.
std::vector<int16_t> Voiced() {
  std::vector<int16_t> out(kSamples);
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / 8000.0;
    double x = 0.0;
    // Harmonics h = 1 to 27 (27 * 140 = 3780, below 3800), each weighted 1/h.
    for (int h = 1; h * 140 < 3800; ++h) x += std::sin(2.0 * std::numbers::pi * 140.0 * h * t) / h;
    // The envelope factor 0.6 + 0.4 * sin runs between 0.2 and 1.0, four times a second.
    out[n] = Saturate(6000.0 * (0.6 + 0.4 * std::sin(2.0 * std::numbers::pi * 4.0 * t)) * x);
  }
  return out;
}

std::vector<int16_t> PlusNoise(const std::vector<int16_t> &signal, double noise_rms) {
  // Seed 7 is fixed, so two calls with the same signal and noise_rms add the same noise and the
  // results repeat.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, noise_rms);
  std::vector<int16_t> out(signal.size());
  for (size_t n = 0; n < out.size(); ++n) out[n] = Saturate(signal[n] + noise(random));
  return out;
}

double Measure(const std::vector<int16_t> &reference, const std::vector<int16_t> &decoded) {
  WeightedSnrMeter meter;
  meter.Add(reference, decoded);
  return meter.Result();
}

TEST(WeightedSnr, IdenticalSignalsGiveExactlyTheUpperLimit) {
  const std::vector<int16_t> voiced = Voiced();
  // EXPECT_EQ on a double: identical input must give kMaxFrameDb exactly, not merely close to it.
  EXPECT_EQ(Measure(voiced, voiced), WeightedSnrMeter::kMaxFrameDb);
}

TEST(WeightedSnr, DecodedSilenceGivesZeroDb) {
  // Every band's error is the whole band.
  EXPECT_NEAR(Measure(Voiced(), std::vector<int16_t>(kSamples)), 0.0, 1e-9);
}

TEST(WeightedSnr, FallsAsTheErrorGrowsLouder) {
  const std::vector<int16_t> voiced = Voiced();
  // Starting from the identical-signal value means the first noisy measure must already fall below
  // the upper limit.
  double previous = Measure(voiced, voiced);
  for (const double noise_rms : {100.0, 300.0, 1000.0, 3000.0, 10000.0}) {
    const double value = Measure(voiced, PlusNoise(voiced, noise_rms));
    EXPECT_LT(value, previous) << "noise rms " << noise_rms;
    // The lower bound must hold at every noise level, the loudest included.
    EXPECT_GE(value, WeightedSnrMeter::kMinFrameDb);
    previous = value;
  }
}

TEST(WeightedSnr, UndefinedWithoutALoudEnoughFrame) {
  // Noise alone serves as the decoded side for the silent and hum references below.
  const std::vector<int16_t> noise = PlusNoise(std::vector<int16_t>(kSamples), 1000.0);
  // Silent input, whatever was decoded.
  EXPECT_TRUE(std::isnan(Measure(std::vector<int16_t>(kSamples), noise)));
  // Below -50 dBFS (rms 104): a hum of amplitude 100.
  std::vector<int16_t> hum(kSamples);
  // Amplitude 100 gives an RMS of about 71, under the rms 104 threshold named above.
  for (size_t n = 0; n < hum.size(); ++n) hum[n] = Saturate(100.0 * std::sin(0.3 * n));
  EXPECT_TRUE(std::isnan(Measure(hum, noise)));
  // Shorter than one frame.
  const std::vector<int16_t> voiced = Voiced();
  const std::vector<int16_t> short_part(voiced.begin(), voiced.begin() + 239);
  // Fewer samples than one frame leave no measured frame, so the result is NaN.
  EXPECT_TRUE(std::isnan(Measure(short_part, short_part)));
  // A meter that was never given input also reports NaN.
  EXPECT_TRUE(std::isnan(WeightedSnrMeter().Result()));
}

TEST(WeightedSnr, FiniteAndWithinLimitsForExtremeSignals) {
  std::vector<int16_t> square(kSamples);
  // Flips every 20 samples between the int16 extremes.
  for (size_t n = 0; n < square.size(); ++n) square[n] = (n / 20) % 2 ? -32768 : 32767;
  std::vector<int16_t> inverted(kSamples);
  // -1 - x is the two's-complement negation minus one: 32767 maps to -32768 and -32768 to 32767,
  // so no value overflows.
  std::ranges::transform(square, inverted.begin(), [](int16_t x) { return Saturate(-1.0 - x); });
  const std::vector<int16_t> voiced = Voiced();
  std::vector<int16_t> clipped = voiced;
  // An eight-fold gain, saturated, turns the voiced peaks into flat clipping.
  for (int16_t &x : clipped) x = Saturate(x * 8.0);
  std::vector<int16_t> click(kSamples);
  // A single full-scale sample in the middle, zero everywhere else.
  click[kSamples / 2] = 32767;
  // Noise with RMS 20000 is clamped at the extremes by Saturate much of the time.
  const std::vector<int16_t> loud_noise = PlusNoise(std::vector<int16_t>(kSamples), 20000.0);
  const std::vector<int16_t> zeros(kSamples);

  const std::vector<int16_t> *signals[] = {&square, &inverted,   &voiced, &clipped,
                                           &click,  &loud_noise, &zeros};
  for (const std::vector<int16_t> *reference : signals) {
    // A silent reference gives NaN, which the test above covers, so it is skipped here.
    if (reference == &zeros) continue;
    for (const std::vector<int16_t> *decoded : signals) {
      const double value = Measure(*reference, *decoded);
      EXPECT_TRUE(std::isfinite(value));
      EXPECT_GE(value, WeightedSnrMeter::kMinFrameDb);
      EXPECT_LE(value, WeightedSnrMeter::kMaxFrameDb);
    }
  }
}

TEST(WeightedSnr, SameResultWhateverTheChunks) {
  const std::vector<int16_t> reference = Voiced();
  const std::vector<int16_t> decoded = PlusNoise(reference, 300.0);
  const double whole = Measure(reference, decoded);
  for (const size_t chunk : {1, 7, 1000}) {
    WeightedSnrMeter meter;
    for (size_t at = 0; at < reference.size(); at += chunk) {
      // n trims the final chunk, and both spans use the same offset and length, so the pair stays
      // aligned sample for sample.
      const size_t n = std::min(chunk, reference.size() - at);
      meter.Add(std::span(reference).subspan(at, n), std::span(decoded).subspan(at, n));
    }
    // Exact equality: frame state must carry across Add calls independent of chunk boundaries.
    EXPECT_EQ(meter.Result(), whole) << "chunks of " << chunk;
  }
}

}  // namespace
}  // namespace zvoice
