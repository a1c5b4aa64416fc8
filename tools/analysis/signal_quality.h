// How close decoded audio is to its input, measured as the two arrive, so
// that a long input needs no more memory than a short one.
#pragma once

#include <cstdint>
#include <span>

namespace zvoice {

struct SignalQuality {
  // Signal-to-noise ratio over the whole signal, in dB; +inf when identical.
  double snr_db;
  // Mean SNR of the 20 ms segments whose input is louder than -50 dBFS, each
  // held within -10..60 dB so that near-silent or perfect segments do not
  // swamp the mean; NaN when no segment is that loud.
  double segmental_snr_db;
};

class QualityMeter {
 public:
  // Takes the next stretch of the input and of the decoded audio, the same
  // length.
  void Add(std::span<const int16_t> reference, std::span<const int16_t> decoded);
  // The figures for everything added so far; a last part-segment counts
  // towards the SNR only.
  SignalQuality Result() const;

 private:
  struct Energies {
    double signal = 0.0;
    double noise = 0.0;
  };
  Energies total_;
  Energies segment_;
  size_t segment_fill_ = 0;
  double segment_db_sum_ = 0.0;
  uint64_t segments_ = 0;
};

// The figures for two whole signals of the same length.
SignalQuality MeasureQuality(std::span<const int16_t> reference, std::span<const int16_t> decoded);

}  // namespace zvoice
