// PNG files read back through libpng's own reader: same size, same pixels.
#include "graphics/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include "common/cli_error.h"

namespace zvoice {
namespace {

// Decodes through libpng's simplified reader; a failure is recorded without stopping the test and
// an empty raster is returned, so the size and pixel checks that follow fail as well.
Raster Decode(const std::vector<uint8_t> &file) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&reader, file.data(), file.size())) {
    ADD_FAILURE() << reader.message;
    return {};
  }
  // The output format is set before the finish call so that libpng converts whatever it reads to
  // three bytes per pixel, the layout Raster uses.
  reader.format = PNG_FORMAT_RGB;
  Raster image{static_cast<int>(reader.width), static_cast<int>(reader.height), {}};
  image.rgb.resize(PNG_IMAGE_SIZE(reader));
  // A row stride of 0 asks for tightly packed rows; the buffer was sized for that by
  // PNG_IMAGE_SIZE.
  if (!png_image_finish_read(&reader, nullptr, image.rgb.data(), 0, nullptr)) {
    ADD_FAILURE() << reader.message;
  }
  return image;
}

Raster Pattern(int width, int height) {
  Raster image{width, height, std::vector<uint8_t>(3 * static_cast<size_t>(width * height))};
  // Byte i holds i * 7 + i / 5, truncated to 8 bits. For example, i = 10 gives 72, so neighbouring
  // bytes and channels differ and a shifted or swapped pixel shows up.
  for (size_t i = 0; i < image.rgb.size(); ++i) image.rgb[i] = static_cast<uint8_t>(i * 7 + i / 5);
  return image;
}

TEST(EncodePng, LibpngReadsBackTheSameSizeAndPixels) {
  // The sizes cover a single pixel, a single row, a single column and odd widths.
  for (const auto &[width, height] : {std::pair{1, 1}, {3, 2}, {640, 1}, {1, 300}, {173, 61}}) {
    const Raster image = Pattern(width, height);
    const std::vector<uint8_t> file = EncodePng(image);
    const Raster back = Decode(file);
    EXPECT_EQ(back.width, width);
    EXPECT_EQ(back.height, height);
    EXPECT_EQ(back.rgb, image.rgb) << width << "x" << height;
  }
}

TEST(EncodePng, RefusesPixelsThatDoNotMatchTheSize) {
  Raster image = Pattern(4, 4);
  // Removing one byte leaves 47 bytes for a 4x4 image that needs 48.
  image.rgb.pop_back();
  EXPECT_THROW(EncodePng(image), CliError);
  // A width of zero is refused even though the empty pixel vector matches 0 by 5.
  EXPECT_THROW(EncodePng(Raster{0, 5, {}}), CliError);
}

TEST(EncodePng, ReportsWhatLibpngRefusesAsAFailure) {
  // Wider than libpng writes by default (1,000,000 pixels): its error comes
  // back through the jump out of libpng as an exception with its message.
  const Raster image{1'000'001, 1, std::vector<uint8_t>(3'000'003)};
  try {
    EncodePng(image);
    // This is reached only if EncodePng returned normally.
    FAIL() << "no failure";
  } catch (const CliError &e) {
    EXPECT_EQ(e.exit_status(), kExitFailure);
    // The message must carry libpng's own text after the fixed prefix.
    EXPECT_NE(std::string(e.what()), "PNG image: ");
  }
}

}  // namespace
}  // namespace zvoice
