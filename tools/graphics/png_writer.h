// PNG encoding of a raster, in memory, through libpng.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/raster.h"

namespace zvoice {

// The PNG file of `image` (8-bit RGB, no interlacing). Throws zvoice's
// Failure when the raster's size does not match its pixels or libpng
// refuses it (an image wider or taller than libpng writes).
std::vector<uint8_t> EncodePng(const Raster &image);

}  // namespace zvoice
