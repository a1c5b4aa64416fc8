// Spectrograms: a tone is brightest in its own row, louder is brighter on
// the one fixed scale, silence and no samples are the bottom colour.
#include "graphics/spectrogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "common/cli_error.h"

namespace zvoice {
namespace {

std::array<uint8_t, 3> Pixel(const Raster &image, int x, int y) {
  const size_t at =
      3 * (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x));
  return {image.rgb[at], image.rgb[at + 1], image.rgb[at + 2]};
}

// The colour map's lightness rises with the level.
double Lightness(std::array<uint8_t, 3> c) {
  return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2];
}

int BrightestRow(const Raster &image, int x) {
  int best = 0;
  for (int y = 1; y < image.height; ++y) {
    if (Lightness(Pixel(image, x, y)) > Lightness(Pixel(image, x, best))) best = y;
  }
  return best;
}

std::vector<float> Tone(double hz, double amplitude, int rate, double seconds) {
  std::vector<float> x(static_cast<size_t>(rate * seconds));
  for (size_t i = 0; i < x.size(); ++i) {
    x[i] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * hz * i / rate));
  }
  return x;
}

TEST(SpectrogramColour, LightnessRisesWithTheLevelAndStopsAtTheEnds) {
  double last = -1;
  for (double db = kSpectrogramFloorDb; db <= kSpectrogramTopDb; db += 2.5) {
    const double now = Lightness(SpectrogramColour(db));
    EXPECT_GT(now, last) << db;
    last = now;
  }
  EXPECT_EQ(SpectrogramColour(kSpectrogramFloorDb - 50), SpectrogramColour(kSpectrogramFloorDb));
  EXPECT_EQ(SpectrogramColour(-INFINITY), SpectrogramColour(kSpectrogramFloorDb));
  EXPECT_EQ(SpectrogramColour(NAN), SpectrogramColour(kSpectrogramFloorDb));
  EXPECT_EQ(SpectrogramColour(12), SpectrogramColour(kSpectrogramTopDb));
}

struct ToneCase {
  int rate;
  double hz;
  int width;
  int height;
};

class ToneRow : public testing::TestWithParam<ToneCase> {};

TEST_P(ToneRow, IsTheBrightestInEveryColumn) {
  const ToneCase c = GetParam();
  const Raster image = DrawSpectrogram(Tone(c.hz, 0.5, c.rate, 1.0), c.rate, c.width, c.height);
  ASSERT_EQ(image.width, c.width);
  ASSERT_EQ(image.height, c.height);
  ASSERT_EQ(image.rgb.size(), 3u * static_cast<size_t>(c.width * c.height));
  // The row whose band holds the tone, counted from the top.
  const int row = c.height - 1 - static_cast<int>(c.hz / (c.rate / 2.0) * c.height);
  for (int x = 0; x < c.width; ++x) EXPECT_EQ(BrightestRow(image, x), row) << "column " << x;
}

// Tones in the middle of a row's band; more rows than frequency bins, fewer,
// and more columns than samples.
INSTANTIATE_TEST_SUITE_P(Sizes, ToneRow,
                         testing::Values(ToneCase{8000, 1025, 60, 80}, ToneCase{8000, 3125, 7, 16},
                                         ToneCase{8000, 437.5, 200, 400},
                                         ToneCase{16000, 5100, 90, 40},
                                         ToneCase{8000, 1750, 9000, 8}));

TEST(DrawSpectrogram, ALouderToneIsBrighterOnTheSameScale) {
  const Raster loud = DrawSpectrogram(Tone(1025, 1.0, 8000, 0.5), 8000, 20, 80);
  const Raster quiet = DrawSpectrogram(Tone(1025, 0.01, 8000, 0.5), 8000, 20, 80);
  const Raster very_quiet = DrawSpectrogram(Tone(1025, 0.0001, 8000, 0.5), 8000, 20, 80);
  const int row = 79 - 20;
  EXPECT_GT(Lightness(Pixel(loud, 10, row)), Lightness(Pixel(quiet, 10, row)));
  EXPECT_GT(Lightness(Pixel(quiet, 10, row)), Lightness(Pixel(very_quiet, 10, row)));
  // A full-scale sine is near the top of the scale, at most a few dB below.
  EXPECT_GT(Lightness(Pixel(loud, 10, row)), Lightness(SpectrogramColour(-4)));
}

TEST(DrawSpectrogram, SilenceAndNoSamplesAreTheBottomColour) {
  const auto bottom = SpectrogramColour(kSpectrogramFloorDb);
  for (const std::vector<float> &samples : {std::vector<float>(8000), std::vector<float>{}}) {
    const Raster image = DrawSpectrogram(samples, 8000, 31, 17);
    ASSERT_EQ(image.rgb.size(), 3u * 31 * 17);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) ASSERT_EQ(Pixel(image, x, y), bottom) << x << "," << y;
    }
  }
}

TEST(DrawSpectrogram, RefusesImpossibleArguments) {
  EXPECT_THROW(DrawSpectrogram({}, 0, 10, 10), CliError);
  EXPECT_THROW(DrawSpectrogram({}, 8000, 0, 10), CliError);
  EXPECT_THROW(DrawSpectrogram({}, 8000, 10, 20000), CliError);
}

}  // namespace
}  // namespace zvoice
