// The spectrogram of audio as an image, on one fixed colour scale, so that
// the images of an input, its decoded audio and the error between them can
// be compared by eye.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "graphics/raster.h"

namespace zvoice {

// The colour scale in dBFS: a full-scale sine's frequency shows at about
// 0 dBFS; anything at or below the floor, silence included, is the bottom
// colour, anything at or above the top the top colour.
inline constexpr double kSpectrogramFloorDb = -100.0;
inline constexpr double kSpectrogramTopDb = 0.0;

// The colour of a level in dBFS on that scale (dark violet through blue and
// green to yellow, lightness rising with the level), for a legend.
std::array<uint8_t, 3> SpectrogramColour(double level_db);

// A `width` x `height` image of `samples` (full scale 1.0; an error signal
// may exceed it) at `rate` Hz: time left to right over the whole span,
// frequency 0 at the bottom to rate / 2 at the top. Each column is the power
// spectrum, averaged over Hann-windowed frames of about 32 ms centred in the
// column's stretch of time (one frame at least, zero outside the span);
// each row the mean power of the frequency bins inside its band, or
// interpolated between the two nearest where the band holds none. No
// samples draw a blank image of the bottom colour. Throws zvoice's Failure
// for a rate below 1 Hz or a size below 1x1 or above 16384 pixels a side.
Raster DrawSpectrogram(std::span<const float> samples, int rate, int width, int height);

}  // namespace zvoice
