/*
 * Measures how far decoded audio is from its reference by adding up signal energy (reference
 * squared) and noise energy (difference squared) in 160-sample segments. Each full segment loud
 * enough adds its clamped dB ratio to a running sum, then folds its energies into the totals.
 * Result adds any partial segment to the totals.
 */
#include "analysis/signal_quality.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zvoice {
namespace {

constexpr size_t kSegmentSamples = 160;  // 20 ms at 8000 Hz
constexpr double kMinSegmentDb = -10.0;
constexpr double kMaxSegmentDb = 60.0;
// -50 dBFS: mean square of a full-scale sample times 10^-5.
constexpr double kQuietMeanSquare = 32768.0 * 32768.0 * 1e-5;

double RatioDb(double signal, double noise) {
  // Silent reference with nonzero noise gives log10(0), that is -inf.
  if (noise == 0.0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(signal / noise);
}

}  // namespace

void QualityMeter::Add(std::span<const int16_t> reference, std::span<const int16_t> decoded) {
  // Only reference.size() samples are read, so decoded must be at least that long.
  for (size_t i = 0; i < reference.size(); ++i) {
    const double x = reference[i];
    const double d = x - decoded[i];
    segment_.signal += x * x;
    segment_.noise += d * d;
    if (++segment_fill_ < kSegmentSamples) continue;
    // The bar is about 1717987 per segment: a constant amplitude of 104 (10816 per sample) passes,
    // 103 (10609) does not.
    if (segment_.signal >= kQuietMeanSquare * kSegmentSamples) {
      segment_db_sum_ +=
          std::clamp(RatioDb(segment_.signal, segment_.noise), kMinSegmentDb, kMaxSegmentDb);
      ++segments_;
    }
    total_.signal += segment_.signal;
    total_.noise += segment_.noise;
    segment_ = {};
    segment_fill_ = 0;
  }
}

SignalQuality QualityMeter::Result() const {
  SignalQuality q{RatioDb(total_.signal + segment_.signal, total_.noise + segment_.noise),
                  std::numeric_limits<double>::quiet_NaN()};
  // With no loud segment, segmental_snr_db stays NaN.
  if (segments_ > 0) q.segmental_snr_db = segment_db_sum_ / static_cast<double>(segments_);
  return q;
}

SignalQuality MeasureQuality(std::span<const int16_t> reference, std::span<const int16_t> decoded) {
  QualityMeter meter;
  meter.Add(reference, decoded);
  return meter.Result();
}

}  // namespace zvoice
