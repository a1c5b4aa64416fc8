// The waveform of 16-bit audio as an image.
#pragma once

#include <cstdint>
#include <span>

#include "graphics/raster.h"

namespace zvoice {

// A `width` x `height` image of `samples`, time left to right over the whole
// span: each pixel column spans from the smallest to the largest sample of
// its stretch (joined to the column before it, so that a few samples across
// many columns still draw a line), +32767 at the top row, -32768 at the
// bottom, dark blue on a light background with a grey line at zero. No
// samples draw only the zero line. Throws zvoice's Failure for a size below
// 1x1 or above 16384 pixels a side.
Raster DrawWaveform(std::span<const int16_t> samples, int width, int height);

}  // namespace zvoice
