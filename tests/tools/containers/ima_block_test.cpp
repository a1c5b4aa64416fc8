// IMA ADPCM WAV blocks: the block layout on a known example, and blocks of
// several sizes, longer than one frame, read back as the library's frames
// decode them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container_files.h"
#include "containers/coded_formats.h"
#include "containers/ima_block.h"
#include "containers/wav_header.h"

namespace zvoice::test {
namespace {

// From the reset state, 0, 1000, -1000, 1000, -1000 code as 7, 15, 7, 15
// after the first sample: the block header 00 00 00 00, then F7 F7 (the
// first code of each pair in the low nibble).
TEST(ImaBlock, LayoutOfAKnownBlock) {
  ImaBlockEncoder encoder;
  std::vector<uint8_t> block;
  encoder.Encode(std::vector<int16_t>{0, 1000, -1000, 1000, -1000, 0, 0, 0, 0}, block);
  ASSERT_EQ(block.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 6),
            (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00, 0xF7, 0xF7}));
  std::vector<int16_t> decoded;
  DecodeImaBlock(block, decoded);
  ASSERT_EQ(decoded.size(), 9u);
  EXPECT_EQ(std::vector<int16_t>(decoded.begin(), decoded.begin() + 5),
            (std::vector<int16_t>{0, 11, -19, 44, -92}));
}

class LongBlocks : public ::testing::TestWithParam<uint16_t> {};

// A WAV of blocks of `block_bytes`, written block by block through the
// encoder, and read through OpenInput.
TEST_P(LongBlocks, DecodeAsTheLibraryFrames) {
  const uint16_t block_bytes = GetParam();
  const size_t block_samples = ImaSamplesPerBlock(block_bytes);
  const std::vector<int16_t> pcm = TestSignal(3 * block_samples + 100);
  ImaBlockEncoder encoder;
  std::vector<uint8_t> data;
  for (size_t at = 0; at < pcm.size(); at += block_samples) {
    std::vector<int16_t> block(block_samples, 0);
    const size_t n = std::min(block_samples, pcm.size() - at);
    std::copy_n(pcm.begin() + static_cast<std::ptrdiff_t>(at), n, block.begin());
    encoder.Encode(block, data);  // the last block padded whole, as others write it
  }
  WavFormat format{
      kWavTagImaAdpcm, 1, 8000, 4000, block_bytes, 4, static_cast<uint16_t>(block_samples)};
  std::vector<uint8_t> file = SerializeWavHeader(
      format, WavSizes{static_cast<uint32_t>(data.size()), static_cast<uint32_t>(pcm.size())});
  file.insert(file.end(), data.begin(), data.end());
  ScratchDir dir;
  WriteBytes(dir.Path("long.wav"), file);
  const ReadResult read = ReadInput(dir.Path("long.wav"));
  ASSERT_EQ(read.error, "");
  ASSERT_EQ(read.samples.size(), pcm.size());
  std::vector<int16_t> expected = LibraryImaRoundTrip(pcm, block_samples);
  EXPECT_EQ(read.samples, expected);
  // A block decoded in the wrong order or from the wrong state is noise.
  EXPECT_GT(SnrDb(pcm, read.samples), 12.0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, LongBlocks, ::testing::Values(36, 244, 256, 260, 512, 1024, 2048),
                         [](const auto &info) { return std::to_string(info.param) + "_bytes"; });

}  // namespace
}  // namespace zvoice::test
