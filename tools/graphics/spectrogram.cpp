#include "graphics/spectrogram.h"

#include <kissfft/kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "graphics/canvas.h"

namespace zvoice {
namespace {

// Viridis (van der Walt and Smith, matplotlib's default map, CC0) at nine
// evenly spaced points: lightness rises steadily and it stays readable to
// the colour blind and in grey.
constexpr std::array<Rgb, 9> kColourMap = {{{68, 1, 84},
                                            {71, 45, 123},
                                            {59, 82, 139},
                                            {44, 114, 142},
                                            {33, 145, 140},
                                            {40, 174, 128},
                                            {94, 201, 98},
                                            {173, 220, 48},
                                            {253, 231, 37}}};

// A frame of about 32 ms, a power of two for the FFT: 256 samples at 8 kHz.
int FrameLength(int rate) {
  int length = 16;
  while (length < rate / 32) length *= 2;
  return length;
}

struct KissFftrFree {
  void operator()(kiss_fftr_state *state) const { kiss_fftr_free(state); }
};

// Power spectra of Hann-windowed frames, scaled so that a sine of amplitude
// 1.0 centred on a bin reads 1.0 in that bin.
class FramePower {
 public:
  explicit FramePower(int length)
      : length_(length),
        fft_(kiss_fftr_alloc(length, 0, nullptr, nullptr)),
        window_(static_cast<size_t>(length)),
        frame_(static_cast<size_t>(length)),
        spectrum_(static_cast<size_t>(length / 2 + 1)) {
    if (!fft_) throw Failure("spectrogram: KISS FFT could not start");
    double sum = 0;
    for (int i = 0; i < length; ++i) {
      const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / length);
      window_[static_cast<size_t>(i)] = static_cast<float>(w);
      sum += w;
    }
    scale_ = 4.0 / (sum * sum);
  }

  int bins() const { return length_ / 2 + 1; }

  // Adds the power of the frame centred on sample `centre` to `power`.
  void Add(std::span<const float> samples, long long centre, std::vector<double> &power) {
    const long long start = centre - length_ / 2;
    const auto n = static_cast<long long>(samples.size());
    for (int i = 0; i < length_; ++i) {
      const long long at = start + i;
      const float x = at >= 0 && at < n ? samples[static_cast<size_t>(at)] : 0.0f;
      frame_[static_cast<size_t>(i)] = x * window_[static_cast<size_t>(i)];
    }
    kiss_fftr(fft_.get(), frame_.data(), spectrum_.data());
    for (size_t k = 0; k < spectrum_.size(); ++k) {
      const double re = spectrum_[k].r;
      const double im = spectrum_[k].i;
      power[k] += (re * re + im * im) * scale_;
    }
  }

 private:
  int length_;
  std::unique_ptr<kiss_fftr_state, KissFftrFree> fft_;
  std::vector<float> window_;
  std::vector<float> frame_;
  std::vector<kiss_fft_cpx> spectrum_;
  double scale_ = 1.0;
};

// Which bins make up each row, bottom row first: the bins whose centre lies
// in the row's band, or, where none does, the two around its middle.
struct RowBins {
  int first = 0;
  int last = 0;         // inclusive
  double fraction = 0;  // for an interpolated row: weight of `last`
  bool interpolated = false;
};

std::vector<RowBins> MapRows(int height, int bins) {
  // Bin k's centre is at k / (bins - 1) of the height (0 Hz .. rate / 2).
  const double bins_per_row = static_cast<double>(bins - 1) / height;
  std::vector<RowBins> rows(static_cast<size_t>(height));
  for (int r = 0; r < height; ++r) {
    const double low = r * bins_per_row;
    const double high = (r + 1) * bins_per_row;
    RowBins &row = rows[static_cast<size_t>(r)];
    row.first = static_cast<int>(std::ceil(low));
    row.last = static_cast<int>(std::ceil(high)) - 1;
    if (r == height - 1) row.last = bins - 1;
    if (row.last < row.first) {
      const double middle = (r + 0.5) * bins_per_row;
      row.first = std::min(static_cast<int>(middle), bins - 2);
      row.last = row.first + 1;
      row.fraction = middle - row.first;
      row.interpolated = true;
    }
  }
  return rows;
}

}  // namespace

std::array<uint8_t, 3> SpectrogramColour(double level_db) {
  if (std::isnan(level_db)) return kColourMap.front();
  const double t = std::clamp(
      (level_db - kSpectrogramFloorDb) / (kSpectrogramTopDb - kSpectrogramFloorDb), 0.0, 1.0);
  const double at = t * (kColourMap.size() - 1);
  const size_t below = std::min(static_cast<size_t>(at), kColourMap.size() - 2);
  const double f = at - static_cast<double>(below);
  Rgb colour{};
  for (size_t c = 0; c < 3; ++c) {
    const double v = kColourMap[below][c] + f * (kColourMap[below + 1][c] - kColourMap[below][c]);
    colour[c] = static_cast<uint8_t>(std::lround(v));
  }
  return colour;
}

Raster DrawSpectrogram(std::span<const float> samples, int rate, int width, int height) {
  if (rate < 1) throw Failure("spectrogram: sample rate " + std::to_string(rate) + " Hz");
  Raster image = FilledRaster(width, height, SpectrogramColour(kSpectrogramFloorDb));
  if (samples.empty()) return image;

  FramePower frames(FrameLength(rate));
  const std::vector<RowBins> rows = MapRows(height, frames.bins());
  const double hop = FrameLength(rate) / 2.0;
  const double span = static_cast<double>(samples.size()) / width;  // samples per column
  const int per_column = std::max(1, static_cast<int>(std::ceil(span / hop)));
  std::vector<double> power(static_cast<size_t>(frames.bins()));
  for (int x = 0; x < width; ++x) {
    std::fill(power.begin(), power.end(), 0.0);
    for (int f = 0; f < per_column; ++f) {
      const double centre = (x + (f + 0.5) / per_column) * span;
      frames.Add(samples, static_cast<long long>(std::floor(centre)), power);
    }
    for (int r = 0; r < height; ++r) {
      const RowBins &row = rows[static_cast<size_t>(r)];
      double p = 0;
      if (row.interpolated) {
        p = (1 - row.fraction) * power[static_cast<size_t>(row.first)] +
            row.fraction * power[static_cast<size_t>(row.last)];
      } else {
        for (int k = row.first; k <= row.last; ++k) p += power[static_cast<size_t>(k)];
        p /= row.last - row.first + 1;
      }
      p /= per_column;
      const double level_db = p > 0 ? 10 * std::log10(p) : kSpectrogramFloorDb;
      SetPixel(image, x, height - 1 - r, SpectrogramColour(level_db));
    }
  }
  return image;
}

}  // namespace zvoice
