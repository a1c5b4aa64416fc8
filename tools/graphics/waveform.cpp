#include "graphics/waveform.h"

#include <algorithm>

#include "graphics/canvas.h"

namespace zvoice {
namespace {

constexpr Rgb kBackground = {250, 250, 248};
constexpr Rgb kZeroLine = {200, 200, 200};
constexpr Rgb kWave = {31, 78, 154};

// The row of a sample value: +32767 on row 0, -32768 on the last row.
int RowOf(int value, int height) {
  const long long from_top = 32767 - value;  // 0..65535
  return static_cast<int>((from_top * (height - 1) + 32767) / 65535);
}

}  // namespace

Raster DrawWaveform(std::span<const int16_t> samples, int width, int height) {
  Raster image = FilledRaster(width, height, kBackground);
  const int zero_row = RowOf(0, height);
  for (int x = 0; x < width; ++x) SetPixel(image, x, zero_row, kZeroLine);
  const size_t n = samples.size();
  if (n == 0) return image;
  const auto w = static_cast<size_t>(width);
  size_t previous_last = 0;
  for (size_t x = 0; x < w; ++x) {
    // Column x shows its own stretch of the span (at least one sample) and
    // the last sample of the column before, so that the line is joined.
    const size_t first = x * n / w;
    const size_t end = (x + 1) * n / w;
    const size_t last = end > first ? end - 1 : first;
    const auto [low, high] = std::minmax_element(
        samples.begin() + static_cast<ptrdiff_t>(std::min(first, previous_last)),
        samples.begin() + static_cast<ptrdiff_t>(last) + 1);
    previous_last = last;
    for (int y = RowOf(*high, height); y <= RowOf(*low, height); ++y) {
      SetPixel(image, static_cast<int>(x), y, kWave);
    }
  }
  return image;
}

}  // namespace zvoice
