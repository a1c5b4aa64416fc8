// An RGB image in memory, as the drawing functions make it and the PNG
// writer takes it.
#pragma once

#include <cstdint>
#include <vector>

namespace zvoice {

// Row-major RGB8: pixel (x, y) is rgb[3 * (y * width + x)] and the two bytes
// after it; row 0 is the top of the image.
struct Raster {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

}  // namespace zvoice
