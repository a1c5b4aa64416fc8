// Helpers the drawing functions share: a raster of one colour, and pixels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/cli_error.h"
#include "graphics/raster.h"

namespace zvoice {

using Rgb = std::array<uint8_t, 3>;

// Images larger than this a side are a caller's mistake, not a request.
inline constexpr int kMaxImageSide = 16384;

inline Raster FilledRaster(int width, int height, Rgb colour) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
    throw Failure("image size " + std::to_string(width) + "x" + std::to_string(height) +
                  " out of range (1 to " + std::to_string(kMaxImageSide) + " a side)");
  }
  Raster image{width, height, {}};
  image.rgb.resize(3 * static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < image.rgb.size(); i += 3) {
    image.rgb[i] = colour[0];
    image.rgb[i + 1] = colour[1];
    image.rgb[i + 2] = colour[2];
  }
  return image;
}

// Pixel (x, y) in range, as FilledRaster made it.
inline void SetPixel(Raster &image, int x, int y, Rgb colour) {
  const size_t at =
      3 * (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x));
  image.rgb[at] = colour[0];
  image.rgb[at + 1] = colour[1];
  image.rgb[at + 2] = colour[2];
}

}  // namespace zvoice
