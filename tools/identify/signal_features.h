// Measures of how much a decoded signal behaves like telephone audio, taken
// over 20 ms frames: how well a short linear predictor foresees each sample
// (speech, tones and music are predictable; a wrong decoder's output is
// close to white noise), the level and its spread from frame to frame,
// the spectral tilt and the high band, clipping and offset; and where each
// leaves the range of telephone audio, for a score that is a weighted sum.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace zvoice {

// The measures the scorer weighs, one value each (see FeatureNames()).
inline constexpr size_t kFeatureCount = 17;
using FeatureVector = std::array<double, kFeatureCount>;

std::span<const char *const> FeatureNames();

// Sums over the frames of one hypothesis's decoded samples. Frames do not
// straddle calls to Add(): each call is a stretch of the stream.
class SignalFeatures {
 public:
  static constexpr size_t kFrameSamples = 160;

  void Add(std::span<const int16_t> samples);
  FeatureVector Features() const;
  uint64_t samples() const { return samples_; }
  // A fingerprint of the samples and their positions, to tell hypotheses
  // apart that decode these bytes to the very same signal.
  uint64_t fingerprint() const { return fingerprint_; }
  // True when every sample so far was 0: digital silence, the same under
  // several hypotheses whatever their sample counts.
  bool silent() const { return silent_; }
  // The share of frames loud enough to be measured, 0 to 1.
  double active_share() const { return active_frames_ / std::max(frames_, 1.0); }

 private:
  void AddFrame(std::span<const int16_t> frame);
  double PeakGainDb() const;

  uint64_t samples_ = 0;
  uint64_t fingerprint_ = 0;
  bool silent_ = true;
  std::vector<double> frame_gains_db_;  // of the active frames
  double frames_ = 0;
  double active_frames_ = 0;
  double energy_ = 0;            // mean-removed energy of the active frames
  double residual_ = 0;          // their prediction error energy
  double gain_db_ = 0;           // sum of each active frame's prediction gain
  double level_db_ = 0;          // sum of each active frame's level
  double level_db_squares_ = 0;  // for the spread of the levels
  double tilt_ = 0;              // sum of the first normalised autocorrelation
  double offset_energy_ = 0;     // sum of squared frame means
  double clipped_ = 0;           // samples at or beyond +-32000
  double high_band_ = 0;         // second-difference energy of the active frames
};

}  // namespace zvoice
