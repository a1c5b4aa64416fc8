/*
 * Writes WAV data URIs for sample counts from zero to past one piece of text, with no piece
 * allowed over 48 KiB. Each URI is then decoded from base64, its 44-byte RIFF header is read field
 * by field, and every sample is read back as little-endian and compared with its input.
 */
#include "report/wav_data_uri.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base64_decoder.h"

namespace zvoice {
namespace {

// Reads `count` bytes starting at `at` as a little-endian number, folding from the highest byte
// down: bytes 0x10 0x27 give 0x2710 = 10000.
uint32_t Le(const std::vector<uint8_t> &bytes, size_t at, int count) {
  uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<size_t>(i)];
  return value;
}

std::string Tag(const std::vector<uint8_t> &bytes, size_t at) {
  return std::string(bytes.begin() + static_cast<long>(at),
                     bytes.begin() + static_cast<long>(at) + 4);
}

class WavDataUri : public ::testing::TestWithParam<size_t> {};

// Lengths around the writer's conversion block (12288 samples) and past one
// 48 KiB piece of text.
TEST_P(WavDataUri, DecodesToTheHeaderAndTheSamples) {
  std::vector<int16_t> samples(GetParam());
  for (size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<int16_t>(i * 7919 % 65536 - 32768);
  }
  // The first two samples are set to the two ends of the 16-bit range, so both extremes have to
  // survive the round trip.
  if (!samples.empty()) samples[0] = -32768;
  if (samples.size() > 1) samples[1] = 32767;
  std::string uri;
  size_t largest_piece = 0;
  WriteWavDataUri(samples, 16000, [&](std::string_view piece) {
    uri += piece;
    largest_piece = std::max(largest_piece, piece.size());
  });
  EXPECT_LE(largest_piece, 48u * 1024);

  const std::string prefix = "data:audio/wav;base64,";
  ASSERT_EQ(uri.substr(0, prefix.size()), prefix);
  const std::vector<uint8_t> wav =
      testing::DecodeBase64(std::string_view(uri).substr(prefix.size()));
  const uint32_t data_bytes = static_cast<uint32_t>(2 * samples.size());
  ASSERT_EQ(wav.size(), 44 + data_bytes);
  EXPECT_EQ(Tag(wav, 0), "RIFF");
  // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and
  // 8 for the data header, which makes 36 plus the data.
  EXPECT_EQ(Le(wav, 4, 4), 36 + data_bytes);
  EXPECT_EQ(Tag(wav, 8), "WAVE");
  EXPECT_EQ(Tag(wav, 12), "fmt ");
  EXPECT_EQ(Le(wav, 16, 4), 16u);     // fmt chunk size
  EXPECT_EQ(Le(wav, 20, 2), 1u);      // PCM
  EXPECT_EQ(Le(wav, 22, 2), 1u);      // mono
  EXPECT_EQ(Le(wav, 24, 4), 16000u);  // sample rate
  EXPECT_EQ(Le(wav, 28, 4), 32000u);  // bytes per second
  EXPECT_EQ(Le(wav, 32, 2), 2u);      // bytes per frame
  EXPECT_EQ(Le(wav, 34, 2), 16u);     // bits per sample
  EXPECT_EQ(Tag(wav, 36), "data");
  EXPECT_EQ(Le(wav, 40, 4), data_bytes);
  for (size_t i = 0; i < samples.size(); ++i) {
    ASSERT_EQ(static_cast<int16_t>(Le(wav, 44 + 2 * i, 2)), samples[i]) << "sample " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, WavDataUri,
                         ::testing::Values(0, 1, 2, 3, 12287, 12288, 12289, 40000));

}  // namespace
}  // namespace zvoice
