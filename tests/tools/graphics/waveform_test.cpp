// Waveforms: the exact size, full scale at the very top and bottom, and a
// line through every column however few the samples.
#include "graphics/waveform.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/cli_error.h"

namespace zvoice {
namespace {

bool IsBackground(const Raster &image, int x, int y) {
  const size_t at =
      3 * (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x));
  return image.rgb[at] > 240 && image.rgb[at + 1] > 240 && image.rgb[at + 2] > 240;
}

// The rows of column x that are drawn darker than the zero line.
std::vector<int> WaveRows(const Raster &image, int x) {
  std::vector<int> rows;
  for (int y = 0; y < image.height; ++y) {
    const size_t at =
        3 * (static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x));
    if (image.rgb[at] < 150) rows.push_back(y);
  }
  return rows;
}

std::vector<int16_t> Square(size_t n, size_t period) {
  std::vector<int16_t> pcm(n);
  for (size_t i = 0; i < n; ++i) pcm[i] = (i % period) < period / 2 ? 32767 : -32768;
  return pcm;
}

TEST(DrawWaveform, HasExactlyTheSizeAskedFor) {
  for (const auto &[n, width, height] :
       {std::tuple{0, 10, 7}, {1, 1, 1}, {5, 333, 41}, {48000, 800, 120}, {799, 800, 2}}) {
    const Raster image = DrawWaveform(Square(static_cast<size_t>(n), 16), width, height);
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    EXPECT_EQ(image.rgb.size(), 3u * static_cast<size_t>(width * height));
  }
  EXPECT_THROW(DrawWaveform({}, 0, 10), CliError);
  EXPECT_THROW(DrawWaveform({}, 10, -1), CliError);
}

TEST(DrawWaveform, AFullScaleSquareTouchesTopAndBottomInEveryColumn) {
  const Raster image = DrawWaveform(Square(8000, 16), 200, 60);
  for (int x = 0; x < image.width; ++x) {
    const std::vector<int> rows = WaveRows(image, x);
    ASSERT_EQ(rows.size(), 60u) << "column " << x;
  }
}

TEST(DrawWaveform, FewSamplesStillDrawAConnectedLine) {
  // Three samples over 90 columns: every column is drawn, and the step from
  // the top to the bottom is drawn in full where it happens.
  const std::vector<int16_t> pcm = {32767, 32767, -32768};
  const Raster image = DrawWaveform(pcm, 90, 30);
  for (int x = 0; x < image.width; ++x) EXPECT_FALSE(WaveRows(image, x).empty()) << x;
  EXPECT_EQ(WaveRows(image, 0), std::vector<int>{0});
  EXPECT_EQ(WaveRows(image, 60).size(), 30u);
  EXPECT_EQ(WaveRows(image, 89), std::vector<int>{29});
}

TEST(DrawWaveform, SilenceIsOneLineAtZeroOnTheBackground) {
  const Raster image = DrawWaveform(std::vector<int16_t>(1000), 50, 21);
  for (int x = 0; x < image.width; ++x) {
    EXPECT_EQ(WaveRows(image, x), std::vector<int>{10});
    EXPECT_TRUE(IsBackground(image, x, 0));
    EXPECT_TRUE(IsBackground(image, x, 20));
  }
}

}  // namespace
}  // namespace zvoice
