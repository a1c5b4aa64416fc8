// The parts of identify: decoding under a hypothesis, the code-order
// evidence, magic numbers, the excerpt read from a file, and the reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/cli_error.h"
#include "identify/code_order.h"
#include "identify/excerpt.h"
#include "identify/headed_formats.h"
#include "identify/hypotheses.h"
#include "identify/identify.h"
#include "identify/identify_report.h"
#include "test_signals.h"

namespace {

using identify_test::TestFile;

// Looks a hypothesis up by name. The name must be one of AllHypotheses, because the result of
// find_if is dereferenced without a check.
const zvoice::Hypothesis &Named(const std::string &name) {
  const auto all = zvoice::AllHypotheses();
  return *std::find_if(all.begin(), all.end(),
                       [&](const zvoice::Hypothesis &h) { return h.name == name; });
}

std::vector<int16_t> Decode(const std::string &name, const std::vector<uint8_t> &bytes) {
  // A fresh decoder is made for each call, so nothing carries over from an earlier stream.
  zvoice::HypothesisDecoder decoder(Named(name));
  std::vector<int16_t> out;
  decoder.Decode(bytes, out);
  return out;
}

TEST(HypothesisDecoderTest, PcmLayoutsAndTheirByteOrders) {
  const std::vector<uint8_t> bytes{0x01, 0x82, 0x00, 0x80, 0x7F};  // odd: the last byte is no s16
  // In little-endian order, 0x01 0x82 reads as 0x8201 = -32255 and 0x00 0x80 reads as -32768. The
  // fifth byte cannot complete a sample and is dropped.
  EXPECT_EQ(Decode("s16le", bytes), (std::vector<int16_t>{-32255, -32768}));
  EXPECT_EQ(Decode("s16be", bytes), (std::vector<int16_t>{0x0182, 0x0080}));
  // Each u8 byte b becomes (b - 128) * 256. For example, 0x7F gives -256 and 0x80 gives 0.
  EXPECT_EQ(Decode("u8", bytes), (std::vector<int16_t>{-127 * 256, 2 * 256, -128 * 256, 0, -256}));
}

// SpeechClip(0.6) gives 4800 samples. Decoding the same bytes in 30 ms pieces must give the same
// samples, which shows the decoder keeps its state across calls.
TEST(HypothesisDecoderTest, CodecStreamDecodesAlikeInOneCallOrBlockByBlock) {
  for (const char *name : {"pcmu", "G726-16", "AAL2-G726-24", "G726-40"}) {
    const auto bytes = identify_test::Encode(identify_test::SpeechClip(0.6), name);
    const std::vector<int16_t> whole = Decode(name, bytes);
    EXPECT_EQ(whole.size(), 4800u) << name;

    zvoice::HypothesisDecoder decoder(Named(name));
    std::vector<int16_t> pieces;
    // The piece is three hundredths of the byte rate. At 8000 bytes per second that is 240 bytes,
    // and the final piece is cut short by the min below.
    const size_t piece = 3 * static_cast<size_t>(Named(name).bytes_per_second) / 100;  // 30 ms
    for (size_t at = 0; at < bytes.size(); at += piece)
      decoder.Decode(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)), pieces);
    EXPECT_EQ(pieces, whole) << name;
  }
}

TEST(HypothesisDecoderTest, BytesShortOfA10msBlockAreLeftOut) {
  // 79 bytes hold one whole 40-byte block, which is 10 ms or 80 samples; the other 39 bytes are
  // dropped.
  EXPECT_EQ(Decode("G726-32", std::vector<uint8_t>(79, 0x5A)).size(), 80u);  // block: 40 bytes
  // 79 bytes fall short of a single 80-byte block, so nothing is decoded.
  EXPECT_EQ(Decode("pcma", std::vector<uint8_t>(79, 0xD5)).size(), 0u);      // block: 80 bytes
}

// A code sequence in which each code fixes the next one and all codes are
// equally common carries `bits` bits of mutual information between
// neighbours when read in the order it was packed. One in which a code
// often repeats the one before carries more in that order than in the
// other, which pairs codes three apart across byte boundaries.
class CodeOrderTest : public testing::TestWithParam<int> {};

// Packs codes of `bits` bits into bytes, either from the high bit down or from the low bit up;
// codes that do not fill a whole byte at the end are left out. With bits = 3 and codes 5, 2, 7,
// the MSB-first order emits 171 and the LSB-first order emits 213.
std::vector<uint8_t> Pack(const std::vector<uint32_t> &codes, int bits, bool msb_first) {
  std::vector<uint8_t> bytes;
  uint64_t buffer = 0;
  int held = 0;
  for (uint32_t code : codes) {
    if (msb_first) {
      // Only the lowest held + 8 bits of the buffer are ever read, so bits shifted out of the top
      // do not matter.
      buffer = buffer << bits | code;
    } else {
      buffer |= static_cast<uint64_t>(code) << held;
    }
    held += bits;
    while (held >= 8) {
      held -= 8;
      bytes.push_back(static_cast<uint8_t>(msb_first ? buffer >> held : buffer));
      // In the LSB-first order the emitted byte is the low one, so it is shifted away.
      if (!msb_first) buffer >>= 8;
    }
  }
  return bytes;
}

// Packs in one bit order and reads back in the same or the other order, returning the mutual
// information between neighbouring codes as CodeNeighbours measures it.
double Information(const std::vector<uint32_t> &codes, int bits, bool packed_msb_first,
                   bool read_msb_first) {
  zvoice::CodeNeighbours neighbours(bits, read_msb_first);
  neighbours.Add(Pack(codes, bits, packed_msb_first));
  return neighbours.MutualInformation();
}

TEST_P(CodeOrderTest, RightReadingCarriesMoreThanTheOther) {
  const int bits = GetParam();
  const uint32_t symbols = 1u << bits;
  std::vector<uint32_t> cycle;
  std::vector<uint32_t> sticky;
  // Seeding with the code width makes each width's sticky sequence reproducible.
  std::mt19937 random(bits);
  uint32_t code = 0;
  // There are 400 codes for each possible symbol. At 4 bits, for instance, that is 6400 codes,
  // enough for the 0.01 tolerances below.
  for (uint32_t i = 0; i < symbols * 400; ++i) {
    cycle.push_back(code);
    code = (code * 5 + 1) % symbols;  // a full cycle through every code
    // With odds of 1 in 4 a new random code is drawn; otherwise the previous code repeats.
    sticky.push_back(sticky.empty() || random() % 4 == 0 ? random() % symbols : sticky.back());
  }
  for (bool msb_first : {false, true}) {
    EXPECT_NEAR(Information(cycle, bits, msb_first, msb_first), bits, 0.01) << msb_first;
    zvoice::CodeNeighbours counted(bits, msb_first);
    counted.Add(Pack(cycle, bits, msb_first));
    // In the cycle every code is equally common, so the expected share is 1 / symbols, for example
    // 1/16 at 4 bits.
    EXPECT_NEAR(counted.DominantShare(), 1.0 / symbols, 0.01) << msb_first;
    EXPECT_GT(Information(sticky, bits, msb_first, msb_first),
              Information(sticky, bits, msb_first, !msb_first) + 0.2)
        << msb_first;
  }
}

INSTANTIATE_TEST_SUITE_P(G726Rates, CodeOrderTest, testing::Values(2, 3, 4, 5));

TEST(HeadedFormatTest, MagicNumbersNameTheFile) {
  struct Case {
    std::string start;
    const char *name;  // nullptr: not a headed file
  };
  // The first two strings are built with an explicit length of 16 so the bytes after their
  // embedded zeros are kept. The literal split further down stops the hex escape from swallowing
  // the letter that follows.
  const Case cases[] = {
      {std::string("RIFF\x24\x00\x00\x00WAVEfmt ", 16), "WAV"},
      {std::string("RIFF\x24\x00\x00\x00AVI LIST", 16), "RIFF"},
      {".snd\x00\x00\x00\x18", "AU"},
      {"ZVFS\x01\x00", "zvoice stream file"},
      {"\xd4\xc3\xb2\xa1\x02\x00", "pcap"},
      {"\xa1\xb2\xc3\xd4\x00\x02", "pcap"},
      {"\x4d\x3c\xb2\xa1\x02\x00", "pcap"},
      {"\x0a\x0d\x0d\x0a\x1c\x00", "pcapng"},
      {"fLaC\x00\x00\x00\x22", "FLAC"},
      {"OggS\x00\x02", "Ogg"},
      {"RIF", nullptr},
      {"\x7f"
       "ELF\x02\x01",
       nullptr},
      {"fLa", nullptr},
  };
  for (const Case &c : cases) {
    const std::vector<uint8_t> bytes(c.start.begin(), c.start.end());
    const auto format = zvoice::RecogniseHeadedFormat(bytes);
    if (c.name) {
      ASSERT_TRUE(format) << c.name;
      EXPECT_STREQ(format->name, c.name);
    } else {
      EXPECT_FALSE(format) << c.start;
    }
  }
}

TEST(HeadedFormatTest, AHeadedFileIsNamedWithCertainty) {
  const TestFile file("tone.wav");
  // The header's size fields are left as zero; only the magic bytes, followed by one second of
  // s16le tone, are needed for the file to be named as headed without weighing any candidates.
  std::vector<uint8_t> bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  const auto tone = identify_test::Encode(identify_test::Sines({440}, 0.3, 1), "s16le");
  bytes.insert(bytes.end(), tone.begin(), tone.end());
  file.Write(bytes);
  const auto result = zvoice::Identify(zvoice::ReadExcerpt(file.path(), 10), std::nullopt);
  ASSERT_TRUE(result.headed);
  EXPECT_STREQ(result.headed->name, "WAV");
  EXPECT_TRUE(result.candidates.empty());
  const auto json = zvoice::JsonReport(result, file.path(), 5);
  EXPECT_EQ(json["verdict"], "WAV");
  EXPECT_EQ(json["certain"], true);
}

// Returns the message of the CliError that ReadExcerpt throws, after checking its exit status, or
// "no failure" if nothing was thrown.
std::string FailureOf(const std::string &path) {
  try {
    zvoice::ReadExcerpt(path, 10);
  } catch (const zvoice::CliError &e) {
    EXPECT_EQ(e.exit_status(), zvoice::kExitFailure);
    return e.what();
  }
  return "no failure";
}

TEST(ExcerptTest, InputsThatCannotBeJudgedFailWithOneLine) {
  const TestFile missing("missing");
  EXPECT_EQ(FailureOf(missing.path()).rfind(missing.path() + ": cannot open", 0), 0u);

  const TestFile directory("directory");
  std::filesystem::create_directories(directory.path());
  EXPECT_EQ(FailureOf(directory.path()), directory.path() + ": is a directory");

  const TestFile empty("empty");
  // Write truncates, so an empty vector leaves a zero-length file.
  empty.Write({});
  EXPECT_EQ(FailureOf(empty.path()), empty.path() + ": empty input, nothing to identify");

  const TestFile short_file("short");
  // One byte short of kMinimumBytes fails; the rewrite below replaces the contents with exactly
  // kMinimumBytes, which is accepted.
  short_file.Write(std::vector<uint8_t>(zvoice::kMinimumBytes - 1, 0x55));
  EXPECT_NE(FailureOf(short_file.path()).find("needs at least 800"), std::string::npos);

  short_file.Write(std::vector<uint8_t>(zvoice::kMinimumBytes, 0x55));
  EXPECT_EQ(zvoice::ReadExcerpt(short_file.path(), 10).bytes.size(), zvoice::kMinimumBytes);
}

TEST(ExcerptTest, ALongFileIsSampledInAlignedStretchesFromStartToEnd) {
  const TestFile file("long");
  // 1000003 bytes is far more than 10 seconds are taken to cover, so the excerpt must consist of
  // stretches rather than the whole file.
  const auto bytes = identify_test::RandomBytes(1000003, 9);
  file.Write(bytes);
  const zvoice::Excerpt excerpt = zvoice::ReadExcerpt(file.path(), 10);
  ASSERT_FALSE(excerpt.contiguous);
  ASSERT_EQ(excerpt.offsets.size(), 10u);
  EXPECT_EQ(excerpt.offsets.front(), 0u);
  // The last stretch ends within 30 bytes of the file's end, and each offset is a multiple of 30.
  EXPECT_GT(excerpt.offsets.back() + zvoice::kStretchBytes, bytes.size() - 30);
  for (size_t i = 0; i < excerpt.offsets.size(); ++i) {
    EXPECT_EQ(excerpt.offsets[i] % 30, 0u);
    // Stretch i of the excerpt occupies bytes i * kStretchBytes up to (i + 1) * kStretchBytes and
    // must equal the file at its recorded offset.
    EXPECT_TRUE(std::equal(
        excerpt.bytes.begin() + static_cast<std::ptrdiff_t>(i * zvoice::kStretchBytes),
        excerpt.bytes.begin() + static_cast<std::ptrdiff_t>((i + 1) * zvoice::kStretchBytes),
        bytes.begin() + static_cast<std::ptrdiff_t>(excerpt.offsets[i])));
  }
  // A file no longer than the time examined is read whole, from its start.
  EXPECT_TRUE(zvoice::ReadExcerpt(file.path(), 100).contiguous);
}

// Zero bytes are digital silence as 16-bit PCM in either byte order (and
// under some G.726 hypotheses): one candidate stands for all of them, and
// every hypothesis is in one candidate.
TEST(IdentifyTest, HypothesesThatDecodeToTheSameSilenceAreOneCandidate) {
  const TestFile file("zeros");
  file.Write(std::vector<uint8_t>(32000, 0));
  const auto result = zvoice::Identify(zvoice::ReadExcerpt(file.path(), 10), std::nullopt);
  const auto s16le = std::find_if(
      result.candidates.begin(), result.candidates.end(),
      [](const zvoice::Candidate &c) { return std::string(c.hypothesis->name) == "s16le"; });
  ASSERT_NE(s16le, result.candidates.end());
  EXPECT_NE(
      std::find_if(s16le->same_as.begin(), s16le->same_as.end(),
                   [](const zvoice::Hypothesis *h) { return std::string(h->name) == "s16be"; }),
      s16le->same_as.end());
  size_t hypotheses = 0;
  // Each candidate stands for itself plus every hypothesis in same_as, so the sum counts each
  // hypothesis exactly once.
  for (const zvoice::Candidate &c : result.candidates) hypotheses += 1 + c.same_as.size();
  EXPECT_EQ(hypotheses, zvoice::AllHypotheses().size());
}

// Runs of four zero bytes or more count against every layout but 16-bit
// PCM, whose digital silence they are; shorter runs count for nothing.
TEST(IdentifyTest, ZeroRunsCountAgainstCodedLayoutsOnly) {
  std::vector<uint8_t> bytes;
  std::mt19937 random(3);
  size_t in_runs = 0;
  // Groups alternate in the pattern 4, 3, 3 zeros, each followed by five nonzero bytes, so runs
  // never merge. One cycle of three groups is 9 + 8 + 8 = 25 bytes, and 1280 cycles make exactly
  // 32000 bytes.
  for (size_t group = 0; bytes.size() < 32000; ++group) {
    const size_t zeros = group % 3 == 0 ? 4 : 3;
    if (zeros == 4) in_runs += 4;
    bytes.insert(bytes.end(), zeros, 0);
    for (int i = 0; i < 5; ++i) bytes.push_back(static_cast<uint8_t>(1 + random() % 255));
  }
  ASSERT_EQ(bytes.size(), 32000u);
  const TestFile file("runs");
  file.Write(bytes);
  const auto result = zvoice::Identify(zvoice::ReadExcerpt(file.path(), 2), 2.0);
  // Only the 4-zero runs count: 1280 × 4 = 5120 bytes, and 5120 / 32000 = 0.16.
  EXPECT_NEAR(result.byte_measures[3], static_cast<double>(in_runs) / 32000, 1e-9);
  ASSERT_EQ(result.candidates.size(), zvoice::AllHypotheses().size());
  for (const zvoice::Candidate &c : result.candidates) {
    const std::string name = c.hypothesis->name;
    // The zero-run measure sits just after the kFeatureCount entries and one further measure.
    const double zero_runs = c.measures[zvoice::kFeatureCount + 1];
    if (name == "s16le" || name == "s16be") {
      EXPECT_EQ(zero_runs, 0) << name;
    } else {
      EXPECT_NEAR(zero_runs, result.byte_measures[3], 0.05) << name;
    }
  }
}

TEST(ReportTest, CommandsQuoteFileNamesForTheShell) {
  EXPECT_EQ(zvoice::DecodeCommand("decode --raw -c pcma", "calls/a-1.raw"),
            "zvoice decode --raw -c pcma calls/a-1.raw out.wav");
  EXPECT_EQ(zvoice::DecodeCommand("decode --raw -c pcma", "my call.raw"),
            "zvoice decode --raw -c pcma 'my call.raw' out.wav");
  // The apostrophe is written as the sequence that closes the single quote, emits an escaped quote
  // and reopens the quote, which is the POSIX shell way to quote a single quote.
  EXPECT_EQ(zvoice::DecodeCommand("decode --raw -c pcma", "it's.raw"),
            "zvoice decode --raw -c pcma 'it'\\''s.raw' out.wav");
}

TEST(ReportTest, TextAndJsonNameTheVerdictAndTheCommandThatDecodesIt) {
  const TestFile file("speech.bin");
  file.Write(identify_test::Encode(identify_test::SpeechClip(2), "AAL2-G726-32"));
  const auto result = zvoice::Identify(zvoice::ReadExcerpt(file.path(), 10), std::nullopt);
  const std::string text = zvoice::TextReport(result, file.path(), 3);
  EXPECT_EQ(text.rfind(file.path() + ": G.726 32 kbit/s, MSB-first (AAL2), ", 0), 0u) << text;
  EXPECT_NE(text.find("  zvoice decode --raw -c AAL2-G726-32 " + file.path() + " out.wav\n"),
            std::string::npos);
  // With 3 as the last argument the report is expected to be exactly 2 + 2 + 3 + 1 = 8 lines.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 2 + 3 + 1) << text;

  const auto json = zvoice::JsonReport(result, file.path(), 2);
  EXPECT_EQ(json["verdict"], "AAL2-G726-32");
  EXPECT_EQ(json["certain"], false);
  // The JSON lists as many candidates as its last argument asks for here.
  EXPECT_EQ(json["candidates"].size(), 2u);
  EXPECT_EQ(json["candidates"][0]["command"],
            "zvoice decode --raw -c AAL2-G726-32 " + file.path() + " out.wav");
  EXPECT_GT(json["confidence"].get<double>(), 0.9);
}

}  // namespace
