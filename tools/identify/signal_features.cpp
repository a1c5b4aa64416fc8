#include "identify/signal_features.h"

#include <algorithm>
#include <cmath>

namespace zvoice {
namespace {

constexpr int kOrder = 10;             // predictor order: formants and tones at 8 kHz
constexpr double kActiveEnergy = 256;  // frames quieter than 16 LSB rms (-66 dBFS) are pauses
constexpr double kFullScale = 32768.0 * 32768.0;
constexpr double kMaxGain = 1e4;  // a predictor gains at most 40 dB: the noise floor of the sums

// The prediction error left by the best order-kOrder linear predictor for
// autocorrelation r (Levinson-Durbin), relative to r[0].
double ResidualShare(const std::array<double, kOrder + 1> &r) {
  std::array<double, kOrder + 1> a{};
  std::array<double, kOrder + 1> next{};
  a[0] = 1;
  double error = r[0] * (1 + 1 / kMaxGain);
  for (int i = 1; i <= kOrder; ++i) {
    double acc = r[i];
    for (int j = 1; j < i; ++j) acc += a[j] * r[i - j];
    const double k = -acc / error;
    next = a;
    for (int j = 1; j < i; ++j) next[j] = a[j] + k * a[i - j];
    next[i] = k;
    a = next;
    error *= 1 - k * k;
    if (error <= 0) break;
  }
  return std::max(error, r[0] / kMaxGain) / r[0];
}

}  // namespace

std::span<const char *const> FeatureNames() {
  static constexpr std::array<const char *, kFeatureCount> kNames{
      "gain_db",          "frame_gain_db",  "tilt",
      "level_db",         "loudness_db",    "level_spread_db",
      "offset_db",        "clipped",        "active",
      "high_band_db",     "peak_gain_db",   "quiet_db",
      "quiet_noise_db",   "gain_excess_db", "frame_gain_excess_db",
      "offset_excess_db", "steadiness_db"};
  return kNames;
}

void SignalFeatures::Add(std::span<const int16_t> samples) {
  for (int16_t s : samples) {
    // Each sample hashed with its position; the sum does not depend on stretch sizes.
    uint64_t h = 1469598103934665603ull ^ samples_;
    h = (h ^ static_cast<uint16_t>(s)) * 1099511628211ull;
    fingerprint_ += h * 0x9E3779B97F4A7C15ull;
    silent_ = silent_ && s == 0;
    ++samples_;
  }
  for (size_t start = 0; start + kFrameSamples <= samples.size(); start += kFrameSamples)
    AddFrame(samples.subspan(start, kFrameSamples));
}

void SignalFeatures::AddFrame(std::span<const int16_t> frame) {
  double mean = 0;
  for (int16_t s : frame) {
    mean += s;
    if (s >= 32000 || s <= -32000) clipped_ += 1;
  }
  mean /= static_cast<double>(frame.size());
  std::array<double, kFrameSamples> x;
  for (size_t i = 0; i < frame.size(); ++i) x[i] = frame[i] - mean;
  std::array<double, kOrder + 1> r{};
  for (int lag = 0; lag <= kOrder; ++lag) {
    double acc = 0;
    for (size_t i = static_cast<size_t>(lag); i < frame.size(); ++i) acc += x[i] * x[i - lag];
    r[static_cast<size_t>(lag)] = acc;
  }
  frames_ += 1;
  offset_energy_ += mean * mean;
  const double energy = r[0] / static_cast<double>(frame.size());
  if (energy < kActiveEnergy) return;
  const double residual = ResidualShare(r);
  const double level_db = 10 * std::log10(energy / kFullScale);
  active_frames_ += 1;
  energy_ += r[0];
  residual_ += r[0] * residual;
  gain_db_ += -10 * std::log10(residual);
  frame_gains_db_.push_back(-10 * std::log10(residual));
  level_db_ += level_db;
  level_db_squares_ += level_db * level_db;
  tilt_ += r[1] / r[0];
  // The second difference weighs 4 kHz 16 times and 500 Hz 0.06 times: the
  // high band where speech and tones are weak and decoding errors are not.
  double curvature = 0;
  for (size_t i = 2; i < frame.size(); ++i) {
    const double d = x[i] - 2 * x[i - 1] + x[i - 2];
    curvature += d * d;
  }
  high_band_ += curvature;
}

// The prediction gain that a tenth of the active frames reach: clean
// steady sounds reach high, a decoding's error noise caps it.
double SignalFeatures::PeakGainDb() const {
  if (frame_gains_db_.empty()) return 0;
  std::vector<double> gains = frame_gains_db_;
  const auto tenth = gains.begin() + static_cast<std::ptrdiff_t>(gains.size() * 9 / 10);
  std::nth_element(gains.begin(), tenth, gains.end());
  return *tenth;
}

FeatureVector SignalFeatures::Features() const {
  const double frames = std::max(frames_, 1.0);
  const double active = std::max(active_frames_, 1.0);
  const double level_db = active_frames_ > 0 ? level_db_ / active : -66;
  const double spread = std::sqrt(
      std::max(0.0, level_db_squares_ / active - (level_db_ / active) * (level_db_ / active)));
  const double gain_db = active_frames_ > 0 ? 10 * std::log10(energy_ / residual_) : 0;
  const double frame_gain_db = gain_db_ / active;
  const double offset_db = 10 * std::log10(offset_energy_ / frames / kFullScale + 1e-7);
  auto beyond = [](double value, double limit) { return std::max(0.0, value - limit); };
  return {
      gain_db,
      frame_gain_db,
      tilt_ / active,
      level_db,
      beyond(level_db, -20),  // loudness: where wrong decoders live
      spread,
      offset_db,
      clipped_ / std::max(1.0, frames_ * kFrameSamples),
      active_share(),
      active_frames_ > 0 ? 10 * std::log10(high_band_ / energy_ + 1e-6) : 0,
      PeakGainDb(),
      // Where a measure leaves telephone audio's range, so that a weighted
      // sum does not reward it for going further. Bytes that are not audio
      // decode quietly where they hold runs of zeros (G.726 steps down),
      // and quiet noise is no more plausible than loud; their long runs of
      // equal values are more predictable than speech and carry an offset;
      // their level is steadier than syllables and pauses.
      beyond(-45, level_db),
      beyond(-40, level_db) * beyond(8, gain_db),
      beyond(gain_db, 14),
      beyond(frame_gain_db, 14),
      beyond(offset_db, -40),
      beyond(4, spread),
  };
}

}  // namespace zvoice
