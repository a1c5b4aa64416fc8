#include "analysis/speech_level.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvoice {
namespace {

constexpr double kTimeConstantSeconds = 0.03;
constexpr double kHangoverSeconds = 0.2;
constexpr double kMarginDb = 15.9;
constexpr double kThresholdStepDb = 1.0;
// A full-scale square wave, rms 32768, in dB re one step: 20 log10(2^15).
constexpr double kFullScaleDb = 90.308998699194358;

}  // namespace

SpeechLevelMeter::SpeechLevelMeter(int rate)
    : smoothing_(std::exp(-1.0 / (kTimeConstantSeconds * rate))),
      hangover_(std::llround(kHangoverSeconds * rate)) {
  for (size_t j = 0; j < kThresholds; ++j) {
    thresholds_[j] = std::pow(10.0, kThresholdStepDb * static_cast<double>(j) / 20.0);
  }
  // Long enough ago that no threshold counts as reached.
  last_reached_.fill(std::numeric_limits<int64_t>::min() / 2);
}

void SpeechLevelMeter::Add(std::span<const int16_t> samples) {
  for (const int16_t sample : samples) {
    const double x = sample;
    energy_ += static_cast<uint64_t>(int64_t{sample} * sample);
    envelope1_ = smoothing_ * envelope1_ + (1.0 - smoothing_) * std::abs(x);
    envelope2_ = smoothing_ * envelope2_ + (1.0 - smoothing_) * envelope1_;
    // The envelope moves slowly: step the count of reached thresholds.
    while (reached_ < kThresholds && envelope2_ >= thresholds_[reached_]) ++reached_;
    while (reached_ > 0 && envelope2_ < thresholds_[reached_ - 1]) --reached_;
    std::fill_n(last_reached_.begin(), reached_, samples_);
    if (reached_ >= active_) {
      active_ = reached_;
    } else {
      while (active_ > 0 && samples_ - last_reached_[active_ - 1] > hangover_) --active_;
    }
    ++samples_active_for_[active_];
    ++samples_;
  }
}

SpeechLevelMeter::Measurement SpeechLevelMeter::Measure() const {
  constexpr Measurement kNone{std::numeric_limits<double>::quiet_NaN(), 0.0};
  if (energy_ == 0) return kNone;
  const double energy = static_cast<double>(energy_);
  // Walk up the thresholds; the active samples for threshold j are those
  // active for more than j thresholds.
  uint64_t active = static_cast<uint64_t>(samples_) - samples_active_for_[0];
  double previous_level = 0.0;
  double previous_excess = 0.0;
  uint64_t previous_active = 0;
  for (size_t j = 0; j < kThresholds && active > 0; ++j) {
    const double level = 10.0 * std::log10(energy / static_cast<double>(active));
    const double excess = level - kThresholdStepDb * static_cast<double>(j) - kMarginDb;
    if (excess <= 0.0) {
      if (j == 0) return kNone;  // quieter than the margin above the lowest step
      // Interpolate in dB to where the excess is zero.
      const double t = previous_excess / (previous_excess - excess);
      const double share_before = static_cast<double>(previous_active);
      const double share_after = static_cast<double>(active);
      return {previous_level + t * (level - previous_level),
              (share_before + t * (share_after - share_before)) / static_cast<double>(samples_)};
    }
    previous_level = level;
    previous_excess = excess;
    previous_active = active;
    active -= samples_active_for_[j + 1];
  }
  // Active speech never came within the margin of a threshold: a click or
  // other burst, not speech.
  return kNone;
}

double SpeechLevelMeter::ActiveLevelDbov() const {
  return Measure().level_db - kFullScaleDb;
}

double SpeechLevelMeter::Activity() const {
  return Measure().activity;
}

}  // namespace zvoice
