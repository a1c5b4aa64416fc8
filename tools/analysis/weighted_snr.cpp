#include "analysis/weighted_snr.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <numbers>

namespace zvoice {
namespace {

// The frame is zero-padded to a power of two; 256 points put a bin every
// 31.25 Hz, at least two in the narrowest band (the 30 ms Hann window itself
// resolves about 130 Hz, so more padding would only interpolate).
constexpr size_t kFftSize = 256;
constexpr size_t kBins = kFftSize / 2 + 1;
constexpr size_t kBands = kWeightedSnrBandEdgesHz.size() - 1;

// The first FFT bin of each band (and, last, one past the Nyquist bin): the
// lowest bin at or above the band's lower edge.
constexpr std::array<size_t, kBands + 1> kBandFirstBin = [] {
  std::array<size_t, kBands + 1> first{};
  for (size_t j = 0; j < kBands; ++j) {
    const auto edge = static_cast<size_t>(kWeightedSnrBandEdgesHz[j]);
    first[j] = (edge * kFftSize + WeightedSnrMeter::kRate - 1) / WeightedSnrMeter::kRate;
  }
  first[kBands] = kBins;
  return first;
}();
static_assert(std::ranges::adjacent_find(kBandFirstBin, std::greater_equal{}) ==
                  kBandFirstBin.end(),
              "every band needs at least one FFT bin");
static_assert(kWeightedSnrBandEdgesHz.back() * 2 == WeightedSnrMeter::kRate);

// -50 dBFS: mean square of a full-scale sample times 10^-5, as for the
// segmental SNR.
constexpr double kQuietMeanSquare = 32768.0 * 32768.0 * 1e-5;
constexpr double kWeightExponent = 0.2;
// 20 log10(x) = kDbPerNeper * ln(x).
constexpr double kDbPerNeper = 20.0 / std::numbers::ln10;

}  // namespace

struct WeightedSnrMeter::Fft {
  struct FreeConfig {
    void operator()(kiss_fftr_state *config) const { kiss_fftr_free(config); }
  };
  std::unique_ptr<kiss_fftr_state, FreeConfig> config{
      kiss_fftr_alloc(kFftSize, 0, nullptr, nullptr)};
  std::array<float, kFrameSamples> window{};
  std::array<float, kFftSize> input{};  // the padding stays zero
  std::array<kiss_fft_cpx, kBins> spectrum{};

  Fft() {
    if (!config) throw std::bad_alloc();
    for (size_t n = 0; n < kFrameSamples; ++n) {
      const double phase = std::numbers::pi * static_cast<double>(n) / kFrameSamples;
      window[n] = static_cast<float>(std::sin(phase) * std::sin(phase));
    }
  }

  // Sums of the bin magnitudes of one windowed frame in each band.
  std::array<double, kBands> BandMagnitudes(std::span<const int16_t, kFrameSamples> frame) {
    for (size_t n = 0; n < kFrameSamples; ++n) input[n] = window[n] * frame[n];
    kiss_fftr(config.get(), input.data(), spectrum.data());
    std::array<double, kBands> bands{};
    for (size_t j = 0; j < kBands; ++j) {
      for (size_t k = kBandFirstBin[j]; k < kBandFirstBin[j + 1]; ++k) {
        const float re = spectrum[k].r;
        const float im = spectrum[k].i;
        bands[j] += std::sqrt(re * re + im * im);
      }
    }
    return bands;
  }
};

WeightedSnrMeter::WeightedSnrMeter() : fft_(std::make_unique<Fft>()) {}
WeightedSnrMeter::~WeightedSnrMeter() = default;
WeightedSnrMeter::WeightedSnrMeter(WeightedSnrMeter &&) noexcept = default;
WeightedSnrMeter &WeightedSnrMeter::operator=(WeightedSnrMeter &&) noexcept = default;

void WeightedSnrMeter::Add(std::span<const int16_t> reference, std::span<const int16_t> decoded) {
  size_t taken = 0;
  while (taken < reference.size()) {
    const size_t n = std::min(reference.size() - taken, kFrameSamples - fill_);
    std::copy_n(reference.begin() + taken, n, reference_.begin() + fill_);
    std::copy_n(decoded.begin() + taken, n, decoded_.begin() + fill_);
    taken += n;
    fill_ += n;
    if (fill_ < kFrameSamples) break;
    MeasureFrame();
    // Keep the last three quarters as the start of the next frame.
    std::copy(reference_.begin() + kHopSamples, reference_.end(), reference_.begin());
    std::copy(decoded_.begin() + kHopSamples, decoded_.end(), decoded_.begin());
    fill_ = kFrameSamples - kHopSamples;
  }
}

void WeightedSnrMeter::MeasureFrame() {
  double energy = 0.0;
  for (const int16_t x : reference_) energy += static_cast<double>(x) * x;
  if (energy < kQuietMeanSquare * kFrameSamples) return;

  const std::array<double, kBands> clean = fft_->BandMagnitudes(reference_);
  const std::array<double, kBands> processed = fft_->BandMagnitudes(decoded_);
  // Each band's distance below the upper limit is summed, so that a frame of
  // exact bands comes out at exactly the limit.
  double weight_sum = 0.0;
  double weighted_shortfall = 0.0;
  for (size_t j = 0; j < kBands; ++j) {
    if (clean[j] == 0.0) continue;  // no weight, and no ratio to take
    const double log_clean = std::log(clean[j]);
    const double weight = std::exp(kWeightExponent * log_clean);
    const double error = std::abs(clean[j] - processed[j]);
    const double band_db = error == 0.0 ? kMaxFrameDb : kDbPerNeper * (log_clean - std::log(error));
    weight_sum += weight;
    weighted_shortfall += weight * (band_db - kMaxFrameDb);
  }
  if (weight_sum == 0.0) return;
  frame_db_sum_ +=
      std::clamp(kMaxFrameDb + weighted_shortfall / weight_sum, kMinFrameDb, kMaxFrameDb);
  ++frames_;
}

double WeightedSnrMeter::Result() const {
  if (frames_ == 0) return std::numeric_limits<double>::quiet_NaN();
  return frame_db_sum_ / static_cast<double>(frames_);
}

}  // namespace zvoice
