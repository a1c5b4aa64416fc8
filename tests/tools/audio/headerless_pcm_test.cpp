// Headerless PCM: each encoding's samples, float rounding and clipping, and
// a trailing part-frame reported after the whole frames before it.
#include "audio/headerless_pcm.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "common/cli_error.h"
#include "scratch_dir.h"

namespace zvoice {
namespace {

// Lays out each float as its four IEEE bits, lowest byte first, which is the byte order of F32le.
std::vector<uint8_t> Floats(std::initializer_list<float> values) {
  std::vector<uint8_t> bytes;
  for (float v : values) {
    const auto bits = std::bit_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(bits >> shift));
  }
  return bytes;
}

struct Case {
  const char *name;
  SampleEncoding encoding;
  int channels;
  std::vector<uint8_t> bytes;
  std::vector<int16_t> samples;
  uint64_t clipped;
  const char *damage;  // the end of the failure's line, or null for none
};

// S16le bytes 01 02 read as 0x0201, S16be as 0x0102. U8 subtracts 128 and scales by 256, so 0xff
// gives 127 * 256 = 32512. F32le scales by 32768 and rounds: 1e-5 gives 0 and -0.75 gives -24576.
// 1.0 (32768), 2.0 and -3.0 are clipped, for three clips. -1.0 lands exactly on -32768 and is not
// clipped. NaN is read as 0 and is not counted.
const Case kCases[] = {
    {"S16le",
     SampleEncoding::kS16le,
     1,
     {0x01, 0x02, 0xff, 0x7f, 0x00, 0x80},
     {0x0201, 32767, -32768},
     0,
     nullptr},
    {"S16be", SampleEncoding::kS16be, 1, {0x01, 0x02, 0x80, 0x00}, {0x0102, -32768}, 0, nullptr},
    {"U8", SampleEncoding::kU8, 1, {0x00, 0x80, 0xff}, {-32768, 0, 32512}, 0, nullptr},
    {"F32le",
     SampleEncoding::kF32le,
     1,
     Floats({0.5f, -1.0f, 1.0f, 2.0f, -3.0f, 1e-5f, -0.75f, NAN}),
     {16384, -32768, 32767, 32767, -32768, 0, -24576, 0},
     3,
     nullptr},
    {"S16leOddByte",
     SampleEncoding::kS16le,
     1,
     {1, 0, 2, 0, 3},
     {1, 2},
     0,
     "part-frame of 1 byte at byte 4 (a frame is 2 bytes)"},
    {"S16beStereoHalfFrame",
     SampleEncoding::kS16be,
     2,
     {0, 1, 0, 2, 0, 3},
     {1, 2},
     0,
     "part-frame of 2 bytes at byte 4 (a frame is 4 bytes)"},
    {"F32leOnlyAPart",
     SampleEncoding::kF32le,
     1,
     {0, 0, 0},
     {},
     0,
     "part-frame of 3 bytes at byte 0 (a frame is 4 bytes)"},
};

class HeaderlessPcmTest : public ::testing::TestWithParam<Case> {};

TEST_P(HeaderlessPcmTest, SamplesThenDamage) {
  const Case &c = GetParam();
  streams_test::ScratchDir dir;
  const std::string path = dir / "in.raw";
  streams_test::WriteFile(path, c.bytes);
  ByteSource bytes(path);
  // Headerless input has no header, so format() must echo the rate and channels passed in here.
  auto source = OpenHeaderlessPcm(bytes, {c.encoding, {16000, c.channels}});
  EXPECT_EQ(source->format().rate, 16000);
  EXPECT_EQ(source->format().channels, c.channels);

  std::vector<int16_t> got;
  std::string damage;
  try {
    // A block of exactly one frame makes every Read deliver at most one frame, so a trailing
    // part-frame is met only after all whole frames.
    std::vector<int16_t> block(static_cast<size_t>(c.channels));  // one frame per call
    while (const size_t n = source->Read(block))
      got.insert(got.end(), block.begin(), block.begin() + n);
  } catch (const CliError &e) {
    damage = e.what();
  }
  EXPECT_EQ(got, c.samples);
  EXPECT_EQ(source->clipped(), c.clipped);
  if (c.damage == nullptr) {
    EXPECT_EQ(damage, "");
  } else {
    // The message quotes the path, then gives the case's ending. In the stereo case, bytes 4 and 5
    // are one sample of a four-byte frame, hence 2 bytes at byte 4.
    EXPECT_EQ(damage, "'" + path + "' ends in a " + c.damage);
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, HeaderlessPcmTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(HeaderlessPcmLayoutTest, UnknownEncodingAndBadLayoutAreUsageErrors) {
  EXPECT_EQ(ParseSampleEncoding("f32le"), SampleEncoding::kF32le);
  // Names are case-sensitive and must include the byte order: "S16LE" and "s16" fail, as do an
  // unsupported width and the empty string.
  for (const char *name : {"s16", "S16LE", "s24le", ""}) {
    try {
      ParseSampleEncoding(name);
      ADD_FAILURE() << name;
    } catch (const CliError &e) {
      // Each rejection must carry kExitUsage, not merely be some CliError.
      EXPECT_EQ(e.exit_status(), kExitUsage);
    }
  }
  streams_test::ScratchDir dir;
  streams_test::WriteFile(dir / "in.raw", {0, 0});
  ByteSource bytes(dir / "in.raw");
  // Zero channels and a zero rate are both refused at open, before any sample is read.
  EXPECT_THROW(OpenHeaderlessPcm(bytes, {SampleEncoding::kS16le, {8000, 0}}), CliError);
  EXPECT_THROW(OpenHeaderlessPcm(bytes, {SampleEncoding::kS16le, {0, 1}}), CliError);
}

}  // namespace
}  // namespace zvoice
