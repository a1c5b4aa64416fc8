// Active speech level, as ITU-T P.56 method B measures it: the level of the
// signal over the time speech is active rather than over the pauses too, so
// that a talker's level does not depend on how much they pause.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zvoice {

// Measures audio as it arrives, in chunks of any length, with fixed memory.
//
// The envelope is the magnitude smoothed twice by a first-order filter with a
// 30 ms time constant. For each of a ladder of thresholds 1 dB apart, from one
// step of the 16-bit range up to full scale, a sample counts as active when the
// envelope reached the threshold within the last 200 ms (the hangover that
// bridges the gaps between syllables). For a threshold, the active level is
// the signal's energy over the active samples; the speech level is the active
// level at the threshold 15.9 dB below it, interpolated between the two
// thresholds around that margin.
//
// Levels are in dBov: 0 dBov is the level of a full-scale square wave (rms
// 32768), so a full-scale sine is at -3 dBov; telephony measures at -26 dBov.
class SpeechLevelMeter {
 public:
  // rate: samples per second, above 0.
  explicit SpeechLevelMeter(int rate = 8000);

  void Add(std::span<const int16_t> samples);
  // The active speech level in dBov of everything added so far; NaN when there
  // is no active speech (silence, or a signal too quiet or too brief to have
  // any).
  double ActiveLevelDbov() const;
  // The share of the samples that were active speech, 0..1 (0 when the level is
  // NaN).
  double Activity() const;

 private:
  // Thresholds 0, 1, ..., 90 dB above one step of the 16-bit range; full scale
  // is 90.3 dB.
  static constexpr size_t kThresholds = 91;

  struct Measurement {
    double level_db;  // re one step of the 16-bit range
    double activity;
  };
  Measurement Measure() const;

  double smoothing_;  // weight of the previous envelope value
  int64_t hangover_;  // samples
  double envelope1_ = 0.0;
  double envelope2_ = 0.0;
  // How many thresholds the envelope reaches now, and how many it reached
  // within the hangover.
  size_t reached_ = 0;
  size_t active_ = 0;
  int64_t samples_ = 0;
  uint64_t energy_ = 0;  // sum of squares, exact
  std::array<double, kThresholds> thresholds_{};
  // The last sample at which the envelope reached each threshold; never
  // increases from one threshold to the next.
  std::array<int64_t, kThresholds> last_reached_{};
  // How many samples were active for exactly the lowest n thresholds.
  std::array<uint64_t, kThresholds + 1> samples_active_for_{};
};

}  // namespace zvoice
