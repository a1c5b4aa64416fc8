// Header bytes as the published definitions of WAV and AU lay them out,
// checked against tables written out by hand, on a regular file (sizes
// completed at the end) and on a pipe ("length unknown" values).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "container_files.h"
#include "containers/coded_sink.h"
#include "streams/output_target.h"
#include "zelt_voice_engine.h"

namespace zvoice::test {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const char *id) {
  return Bytes(id, id + 4);
}

// 0, 1000 and -1000: A-law D5 FA 7A, mu-law FF CE 4E.
const std::vector<int16_t> kThree{0, 1000, -1000};

const Codec &Named(const char *name) {
  return FindCodec(name);
}

struct FileCase {
  const char *name;
  const char *codec;  // "" for 16-bit PCM
  OutputType type;
  std::vector<int16_t> pcm;
  Bytes expected;
};

const FileCase kFiles[] = {
    {"ALawWav", "g711a", OutputType::kWav, kThree,
     Concat({Text("RIFF"),
             {0x36, 0, 0, 0},
             Text("WAVE"),
             Text("fmt "),
             {18, 0, 0, 0},
             {0x06, 0x00, 0x01, 0x00, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 0x01, 0x00, 0x08, 0x00,
              0x00, 0x00},
             Text("fact"),
             {4, 0, 0, 0},
             {3, 0, 0, 0},
             Text("data"),
             {3, 0, 0, 0},
             {0xD5, 0xFA, 0x7A, 0x00}})},
    {"MuLawWav", "g711u", OutputType::kWav, kThree,
     Concat({Text("RIFF"),
             {0x36, 0, 0, 0},
             Text("WAVE"),
             Text("fmt "),
             {18, 0, 0, 0},
             {0x07, 0x00, 0x01, 0x00, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 0x01, 0x00, 0x08, 0x00,
              0x00, 0x00},
             Text("fact"),
             {4, 0, 0, 0},
             {3, 0, 0, 0},
             Text("data"),
             {3, 0, 0, 0},
             {0xFF, 0xCE, 0x4E, 0x00}})},
    // One sample: a block of its header alone (the sample, step index 0, 0).
    {"ImaWav",
     "ima",
     OutputType::kWav,
     {1000},
     Concat({Text("RIFF"),
             {0x38, 0, 0, 0},
             Text("WAVE"),
             Text("fmt "),
             {20, 0, 0, 0},
             {0x11, 0x00, 0x01, 0x00, 0x40, 0x1F, 0,    0,    0xD7, 0x0F,
              0,    0,    0x00, 0x01, 0x04, 0x00, 0x02, 0x00, 0xF9, 0x01},
             Text("fact"),
             {4, 0, 0, 0},
             {1, 0, 0, 0},
             Text("data"),
             {4, 0, 0, 0},
             {0xE8, 0x03, 0x00, 0x00}})},
    {"PcmWav",
     "",
     OutputType::kWav,
     {1, -2},
     Concat({Text("RIFF"),
             {0x28, 0, 0, 0},
             Text("WAVE"),
             Text("fmt "),
             {16, 0, 0, 0},
             {0x01, 0x00, 0x01, 0x00, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 0x02, 0x00, 0x10, 0x00},
             Text("data"),
             {4, 0, 0, 0},
             {0x01, 0x00, 0xFE, 0xFF}})},
    {"ALawAu", "g711a", OutputType::kAu, kThree,
     Concat({Text(".snd"),
             {0, 0, 0, 32},
             {0, 0, 0, 3},
             {0, 0, 0, 27},
             {0, 0, 0x1F, 0x40},
             {0, 0, 0, 1},
             Bytes(8, 0),
             {0xD5, 0xFA, 0x7A}})},
    {"MuLawAu", "g711u", OutputType::kAu, kThree,
     Concat({Text(".snd"),
             {0, 0, 0, 32},
             {0, 0, 0, 3},
             {0, 0, 0, 1},
             {0, 0, 0x1F, 0x40},
             {0, 0, 0, 1},
             Bytes(8, 0),
             {0xFF, 0xCE, 0x4E}})},
    {"PcmAu",
     "",
     OutputType::kAu,
     {1, -2},
     Concat({Text(".snd"),
             {0, 0, 0, 32},
             {0, 0, 0, 4},
             {0, 0, 0, 3},
             {0, 0, 0x1F, 0x40},
             {0, 0, 0, 1},
             Bytes(8, 0),
             {0x00, 0x01, 0xFF, 0xFE}})},
    {"PcmRaw", "", OutputType::kRaw, {1, -2}, {0x01, 0x00, 0xFE, 0xFF}},
};

class WholeFile : public ::testing::TestWithParam<FileCase> {};

void Write(const std::string &path, const FileCase &c) {
  if (c.codec[0] == '\0') {
    WritePcm(path, c.type, {8000, 1}, c.pcm);
  } else {
    WriteCoded(path, c.type, Named(c.codec), c.pcm);
  }
}

TEST_P(WholeFile, IsByteForByteTheTable) {
  ScratchDir dir;
  const std::string path = dir.Path("out");
  Write(path, GetParam());
  EXPECT_EQ(ReadBytes(path), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Containers, WholeFile, ::testing::ValuesIn(kFiles),
                         [](const auto &info) { return std::string(info.param.name); });

// G.726 WAV (tag 0x45): the code width in wBitsPerSample, the bit rate / 8
// in nAvgBytesPerSec, blocks of 1, 3, 1, 5 bytes, cbSize 0, a fact chunk;
// the data whole blocks, and a pad byte after odd data.
struct G726Case {
  int bits;
  size_t samples;
  uint32_t data_bytes;
};

class G726Wav : public ::testing::TestWithParam<G726Case> {};

TEST_P(G726Wav, FormatAndSizes) {
  const G726Case c = GetParam();
  ScratchDir dir;
  const std::string path = dir.Path("out.wav");
  WriteCoded(path, OutputType::kWav, G726Codec(c.bits, false), TestSignal(c.samples));
  const Bytes file = ReadBytes(path);
  const uint16_t avg = static_cast<uint16_t>(1000 * c.bits);
  const uint8_t align[] = {0, 0, 1, 3, 1, 5};
  const Bytes header =
      Concat({Text("RIFF"),
              Bytes(4, 0),
              Text("WAVE"),
              Text("fmt "),
              {18, 0, 0, 0},
              {0x45, 0x00, 0x01, 0x00, 0x40, 0x1F, 0, 0, static_cast<uint8_t>(avg & 0xFF),
               static_cast<uint8_t>(avg >> 8), 0, 0, align[c.bits], 0x00,
               static_cast<uint8_t>(c.bits), 0x00, 0x00, 0x00},
              Text("fact"),
              {4, 0, 0, 0},
              {static_cast<uint8_t>(c.samples), 0, 0, 0},
              Text("data"),
              {static_cast<uint8_t>(c.data_bytes), 0, 0, 0}});
  ASSERT_EQ(file.size(), 58 + c.data_bytes + c.data_bytes % 2);
  Bytes got(file.begin(), file.begin() + 58);
  std::fill(got.begin() + 4, got.begin() + 8, 0);  // the RIFF size, checked next
  EXPECT_EQ(got, header);
  EXPECT_EQ(file[4], file.size() - 8);
}

INSTANTIATE_TEST_SUITE_P(Rates, G726Wav,
                         ::testing::Values(G726Case{2, 5, 2}, G726Case{3, 9, 6}, G726Case{4, 3, 2},
                                           G726Case{5, 9, 10}, G726Case{5, 8, 5}),
                         [](const auto &info) {
                           return std::to_string(8 * info.param.bits) + "k_" +
                                  std::to_string(info.param.samples);
                         });

// G.726 AU: encodings 25, 23 and 26, LSB-first code words.
TEST(G726Au, EncodingsAndBitOrder) {
  ScratchDir dir;
  const std::vector<int16_t> pcm = TestSignal(160);
  for (const int bits : {3, 4, 5}) {
    const std::string path = dir.Path("out.au");
    // Named by the MSB-first type: the container chooses the order anyway.
    WriteCoded(path, OutputType::kAu, G726Codec(bits, true), pcm);
    const Bytes file = ReadBytes(path);
    const uint8_t encoding[] = {0, 0, 0, 25, 23, 26};
    const Bytes header = Concat({Text(".snd"),
                                 {0, 0, 0, 32},
                                 {0, 0, 0, static_cast<uint8_t>(20 * bits)},
                                 {0, 0, 0, encoding[bits]},
                                 {0, 0, 0x1F, 0x40},
                                 {0, 0, 0, 1},
                                 Bytes(8, 0)});
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 32), header);
    EXPECT_EQ(Bytes(file.begin() + 32, file.end()), LibraryCodes(G726Codec(bits, false), pcm));
  }
  // And a WAV holds the same codes MSB-first, whatever -c names.
  const std::string path = dir.Path("out.wav");
  WriteCoded(path, OutputType::kWav, G726Codec(4, false), pcm);
  const Bytes file = ReadBytes(path);
  EXPECT_EQ(Bytes(file.begin() + 58, file.end()), LibraryCodes(G726Codec(4, true), pcm));
}

// On a pipe: the "length unknown" values, no pad byte, and the reader takes
// the data to the end of the stream.
TEST(PipeHeaders, CarryLengthUnknown) {
  ScratchDir dir;
  const auto through = [&](OutputType type, const char *codec) {
    return ThroughFifo(
        dir, [&](const std::string &fifo) { WriteCoded(fifo, type, Named(codec), kThree); });
  };
  const Bytes wav = through(OutputType::kWav, "g711a");
  ASSERT_EQ(wav.size(), 61u);
  EXPECT_EQ(Bytes(wav.begin() + 4, wav.begin() + 8), Bytes(4, 0xFF));    // RIFF
  EXPECT_EQ(Bytes(wav.begin() + 46, wav.begin() + 50), Bytes(4, 0xFF));  // fact
  EXPECT_EQ(Bytes(wav.begin() + 54, wav.begin() + 58), Bytes(4, 0xFF));  // data
  const Bytes au = through(OutputType::kAu, "g711u");
  ASSERT_EQ(au.size(), 35u);
  EXPECT_EQ(Bytes(au.begin() + 8, au.begin() + 12), Bytes(4, 0xFF));
  const Bytes zvf = through(OutputType::kZvf, "g711a");
  EXPECT_EQ(Bytes(zvf.begin() + 12, zvf.begin() + 20), Bytes(8, 0xFF));

  const std::vector<int16_t> pcm = TestSignal(1234);
  const Bytes pcm_wav = ThroughFifo(dir, [&](const std::string &fifo) {
    WritePcm(fifo, OutputType::kWav, {8000, 1}, pcm);
  });
  EXPECT_EQ(Bytes(pcm_wav.begin() + 40, pcm_wav.begin() + 44), Bytes(4, 0xFF));

  // Read back: everything to the end; a .zvf of unknown length keeps every
  // frame, the last one's padding included.
  struct Piped {
    OutputType type;
    const char *codec;
    size_t expected;
  };
  for (const Piped &p :
       {Piped{OutputType::kWav, "ima", 1234}, Piped{OutputType::kAu, "g726-32", 1234},
        Piped{OutputType::kWav, "g726-24", 1234}, Piped{OutputType::kZvf, "g711a", 1280}}) {
    SCOPED_TRACE(std::string(p.codec) + " " + OutputTypeName(p.type));
    const size_t expected = p.expected;
    const Bytes file = ThroughFifo(
        dir, [&](const std::string &fifo) { WriteCoded(fifo, p.type, Named(p.codec), pcm); });
    WriteBytes(dir.Path("piped"), file);
    const ReadResult read = ReadInput(dir.Path("piped"));
    EXPECT_EQ(read.error, "");
    // IMA blocks and G.726 at 24 kbit/s end in whole units past the last
    // sample; without a count every decoded sample is kept.
    EXPECT_GE(read.samples.size(), expected);
    EXPECT_LE(read.samples.size(), expected + 80);
  }
}

}  // namespace
}  // namespace zvoice::test
