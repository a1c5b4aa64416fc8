// Every codec in every container that holds it: what OpenCodedSink writes,
// OpenInput reads back as the library's own frames decode the same samples.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "common/cli_error.h"
#include "container_files.h"
#include "containers/coded_sink.h"
#include "containers/wav_header.h"
#include "streams/output_target.h"
#include "zelt_voice_engine.h"

namespace zvoice::test {
namespace {

constexpr OutputType kTypes[] = {OutputType::kWav, OutputType::kAu, OutputType::kZvf,
                                 OutputType::kRaw};

// Lengths around the containers' units: one sample, part of a G.726 byte,
// part of an IMA block word, one IMA block and a bit, several frames.
constexpr size_t kLengths[] = {1, 7, 506, 4003};

int FrameSamplesOf(const Codec &codec) {
  return FrameSamplesForMs(codec, 20);
}

// What reading back yields: every sample for WAV and .zvf; for headerless
// data and AU, whole codes of the last byte too (G.726 at 24 and 40 kbit/s).
size_t ExpectedCount(const Codec &codec, OutputType type, size_t n) {
  if (codec.family != CodecFamily::kG726 || type == OutputType::kWav || type == OutputType::kZvf) {
    return n;
  }
  const auto bits = static_cast<size_t>(codec.bits_per_code);
  return (n * bits + 7) / 8 * 8 / bits;
}

std::vector<int16_t> Expected(const Codec &codec, OutputType type,
                              const std::vector<int16_t> &pcm) {
  if (type == OutputType::kZvf) {
    return LibraryFrameRoundTrip(codec, pcm, static_cast<size_t>(FrameSamplesOf(codec)),
                                 pcm.size());
  }
  if (codec.type == ZT_VOICE_ADPCM_LEAD) return LibraryImaRoundTrip(pcm, 505);
  return LibraryFrameRoundTrip(codec, pcm, ZT_VOICE_BLOCK_SAMPLES, pcm.size());
}

class RoundTrip : public ::testing::TestWithParam<std::tuple<int, OutputType>> {};

TEST_P(RoundTrip, DecodesAsTheLibraryDoes) {
  const Codec &codec = *CodecOfType(std::get<0>(GetParam()));
  const OutputType type = std::get<1>(GetParam());
  ScratchDir dir;
  const std::string path = dir.Path(std::string("out.") + OutputTypeName(type));
  if (!ContainerHolds(type, codec)) {
    try {
      WriteCoded(path, type, codec, TestSignal(100));
      FAIL() << "wrote " << codec.name << " into " << OutputTypeName(type);
    } catch (const CliError &e) {
      EXPECT_EQ(e.exit_status(), kExitUsage);
      EXPECT_NE(std::string(e.what()).find(ContainersFor(codec)), std::string::npos) << e.what();
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    return;
  }
  for (const size_t n : kLengths) {
    SCOPED_TRACE("samples " + std::to_string(n));
    const std::vector<int16_t> pcm = TestSignal(n, static_cast<uint32_t>(n));
    WriteCoded(path, type, codec, pcm, FrameSamplesOf(codec));
    const ReadResult read =
        type == OutputType::kRaw ? ReadInput(path, {std::nullopt, &codec}) : ReadInput(path);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.format.rate, 8000);
    EXPECT_EQ(read.format.channels, 1);
    ASSERT_EQ(read.samples.size(), ExpectedCount(codec, type, n));
    // A header says how many; headerless data does not.
    EXPECT_EQ(read.declared_frames, type == OutputType::kRaw
                                        ? std::nullopt
                                        : std::optional<uint64_t>(read.samples.size()));
    const std::vector<int16_t> head(read.samples.begin(),
                                    read.samples.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(head, Expected(codec, type, pcm));
  }
}

// What a .zvf says of itself: its codec and frames, counted when the header
// gives the total.
TEST(RoundTrip, ZvfDescribesItsFrames) {
  ScratchDir dir;
  const std::string path = dir.Path("s.zvf");
  WriteCoded(path, OutputType::kZvf, FindCodec("g726-24"), TestSignal(12345), 480);
  EXPECT_EQ(ReadInput(path).description, "zvoice stream file, g726-24, 26 frames of 480 samples");
}

std::string Name(const ::testing::TestParamInfo<RoundTrip::ParamType> &info) {
  std::string name = CodecOfType(std::get<0>(info.param))->name;
  for (char &c : name) {
    if (c == '-') c = '_';
  }
  return name + "_" + OutputTypeName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(AllCodecs, RoundTrip,
                         ::testing::Combine(::testing::Values(1, 2, 3, 35, 4, 5, 6, 7, 36, 37, 38,
                                                              39),
                                            ::testing::ValuesIn(kTypes)),
                         Name);

// A G.711 file of several channels decodes channel by channel, interleaved
// as it was written; so does a plain PCM file written by OpenPcmFileSink.
TEST(RoundTrip, StereoALawAndPcmFiles) {
  ScratchDir dir;
  const std::vector<int16_t> left = TestSignal(999, 1);
  const std::vector<int16_t> right = TestSignal(999, 2);
  std::vector<int16_t> stereo;
  for (size_t i = 0; i < left.size(); ++i) {
    stereo.push_back(left[i]);
    stereo.push_back(right[i]);
  }
  for (const OutputType type : {OutputType::kWav, OutputType::kAu}) {
    const std::string path = dir.Path(std::string("pcm.") + OutputTypeName(type));
    WritePcm(path, type, {16000, 2}, stereo);
    const ReadResult read = ReadInput(path);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.format.rate, 16000);
    EXPECT_EQ(read.format.channels, 2);
    EXPECT_EQ(read.samples, stereo);
  }
  // A stereo A-law WAV as a call recorder writes it, built by hand.
  const Codec &alaw = *CodecOfType(ZT_VOICE_G711A);
  const std::vector<int16_t> expected = LibraryFrameRoundTrip(alaw, stereo, 80, stereo.size());
  const std::vector<uint8_t> codes = LibraryCodes(alaw, stereo);
  WavFormat format{kWavTagALaw, 2, 8000, 16000, 2, 8, 0};
  std::vector<uint8_t> file = SerializeWavHeader(
      format, WavSizes{static_cast<uint32_t>(codes.size()), static_cast<uint32_t>(left.size())});
  file.insert(file.end(), codes.begin(), codes.end());
  WriteBytes(dir.Path("stereo.wav"), file);
  const ReadResult read = ReadInput(dir.Path("stereo.wav"));
  ASSERT_EQ(read.error, "");
  EXPECT_EQ(read.format.channels, 2);
  EXPECT_EQ(read.samples, expected);
}

}  // namespace
}  // namespace zvoice::test
