/*
 * Checks SpeechLevelMeter against signals whose level is known in advance. Sine and square tones
 * must give their RMS level in dBov. On/off tones must keep that level while lowering the activity
 * fraction, and silence must give NaN with zero activity. Measure builds a fresh meter, feeds
 * every sample in one Add call and reads ActiveLevelDbov and Activity, so each result depends only
 * on the samples and the rate. The chunking test feeds the same samples in pieces and demands
 * identical doubles, so the meter's state must not depend on where Add calls split the input.
 */
#include "analysis/speech_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <span>
#include <vector>

namespace zvoice {
namespace {

// A tone of the given amplitude, on for `on_seconds` and then off for as long
// again when `on_seconds` is above 0, for `seconds` in all.
std::vector<int16_t> Tone(double amplitude, double seconds, int rate = 8000,
                          double on_seconds = 0.0) {
  // The length truncates seconds * rate: 5 s at 8000 Hz gives 40000 samples.
  std::vector<int16_t> out(static_cast<size_t>(seconds * rate));
  for (size_t n = 0; n < out.size(); ++n) {
    const double t = static_cast<double>(n) / rate;
    // With on_seconds 4, t mod 8 below 4 is on and 4 up to 8 is off; skipped samples keep the
    // vector's zero.
    if (on_seconds > 0.0 && std::fmod(t, 2.0 * on_seconds) >= on_seconds) continue;
    out[n] =
        static_cast<int16_t>(std::lround(amplitude * std::sin(2.0 * std::numbers::pi * 440.0 * t)));
  }
  return out;
}

struct Level {
  double dbov;
  double activity;
};

Level Measure(std::span<const int16_t> samples, int rate = 8000) {
  SpeechLevelMeter meter(rate);
  meter.Add(samples);
  return {meter.ActiveLevelDbov(), meter.Activity()};
}

double SineDbov(double amplitude) {
  // A sine's RMS is amplitude / sqrt(2), taken relative to 32768 as full scale: amplitude 10000
  // gives 7071 / 32768, about -13.3 dBov.
  return 20.0 * std::log10(amplitude / std::sqrt(2.0) / 32768.0);
}

struct ContinuousCase {
  const char *name;
  std::vector<int16_t> samples;
  int rate;
  double expected_dbov;
};

void PrintTo(const ContinuousCase &c, std::ostream *os) {
  *os << c.name;
}

class ContinuousSignal : public testing::TestWithParam<ContinuousCase> {};

TEST_P(ContinuousSignal, IsActiveThroughoutAtItsRmsLevel) {
  const Level level = Measure(GetParam().samples, GetParam().rate);
  EXPECT_NEAR(level.dbov, GetParam().expected_dbov, 0.5);
  // Activity is a fraction of the input, so a continuous tone must count as nearly all of it and
  // never above 1.
  EXPECT_GT(level.activity, 0.97);
  EXPECT_LE(level.activity, 1.0);
}

std::vector<int16_t> FullScaleSquare() {
  std::vector<int16_t> out(5 * 8000);
  // Flips every 10 samples between the int16 extremes, so its RMS is essentially 32768 and the
  // expected level is 0 dBov.
  for (size_t n = 0; n < out.size(); ++n) out[n] = (n / 10) % 2 ? -32768 : 32767;
  return out;
}

INSTANTIATE_TEST_SUITE_P(
    SpeechLevel, ContinuousSignal,
    testing::Values(ContinuousCase{"loud_sine", Tone(10000.0, 5.0), 8000, SineDbov(10000.0)},
                    ContinuousCase{"full_scale_sine", Tone(32767.0, 5.0), 8000, SineDbov(32767.0)},
                    ContinuousCase{"quiet_sine", Tone(100.0, 5.0), 8000, SineDbov(100.0)},
                    ContinuousCase{"sine_at_16k", Tone(10000.0, 5.0, 16000), 16000,
                                   SineDbov(10000.0)},
                    ContinuousCase{"full_scale_square", FullScaleSquare(), 8000, 0.0}),
    [](const testing::TestParamInfo<ContinuousCase> &info) {
      return std::string(info.param.name);
    });

TEST(SpeechLevel, PausesDoNotLowerTheLevel) {
  // On for 4 s, off for 4 s; the hangover and the envelope's decay count a
  // little of each pause as active.
  const Level continuous = Measure(Tone(10000.0, 32.0));
  const Level paused = Measure(Tone(10000.0, 32.0, 8000, 4.0));
  EXPECT_NEAR(paused.dbov, continuous.dbov, 0.5);
  EXPECT_GT(paused.activity, 0.5);
  // 0.56 of 32 s is 17.92 s, against 16 s of tone, so the four pauses together may add at most
  // 1.92 s, about 0.48 s each.
  EXPECT_LT(paused.activity, 0.56);
}

TEST(SpeechLevel, FollowsAGainChange) {
  const double loud = Measure(Tone(12000.0, 5.0)).dbov;
  const double quiet = Measure(Tone(6000.0, 5.0)).dbov;
  // Halving the amplitude must lower the level by 20 * log10(0.5), about -6.02 dB, within 0.05 dB.
  EXPECT_NEAR(quiet - loud, 20.0 * std::log10(0.5), 0.05);
}

TEST(SpeechLevel, UndefinedWithoutActiveSpeech) {
  SpeechLevelMeter nothing;
  // A meter that has seen no samples reports NaN for the level rather than a number.
  EXPECT_TRUE(std::isnan(nothing.ActiveLevelDbov()));
  EXPECT_EQ(nothing.Activity(), 0.0);

  std::vector<int16_t> near_silence(8000 * 5);  // digital silence with +-1 dither
  for (size_t n = 0; n < near_silence.size(); ++n)
    near_silence[n] = n % 3 == 0 ? 1 : n % 3 == 1 ? -1 : 0;
  // Both all-zero input and the one-step dither must count as no speech at all.
  for (const std::vector<int16_t> &samples : {std::vector<int16_t>(8000 * 5), near_silence}) {
    const Level level = Measure(samples);
    EXPECT_TRUE(std::isnan(level.dbov));
    EXPECT_EQ(level.activity, 0.0);
  }
}

TEST(SpeechLevel, SameResultWhateverTheChunks) {
  const std::vector<int16_t> samples = Tone(8000.0, 6.0, 8000, 0.7);
  const Level whole = Measure(samples);
  // 48000 samples are not a multiple of 7, so in that round the last chunk is shorter and std::min
  // trims it.
  for (const size_t chunk : {1, 7, 1000}) {
    SpeechLevelMeter meter;
    for (size_t at = 0; at < samples.size(); at += chunk) {
      meter.Add(std::span(samples).subspan(at, std::min(chunk, samples.size() - at)));
    }
    // EXPECT_EQ rather than NEAR: any chunking must reproduce the whole-input doubles exactly.
    EXPECT_EQ(meter.ActiveLevelDbov(), whole.dbov) << "chunks of " << chunk;
    EXPECT_EQ(meter.Activity(), whole.activity) << "chunks of " << chunk;
  }
}

}  // namespace
}  // namespace zvoice
