// libsndfile through ByteSource and OutputTarget: files and pipes in, with
// the formats that need seeking refused by name on a pipe; wide samples
// rounded and clipped; FLAC, Ogg Vorbis and AIFF out.
#include "audio/sndfile_io.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>

#include "common/cli_error.h"
#include "scratch_dir.h"

namespace zvoice {
namespace {

using streams_test::ScratchDir;

// One second at the 8000 Hz rate these files are written at.
constexpr int kFrames = 8000;

std::vector<int16_t> Ramp() {
  std::vector<int16_t> samples(kFrames);
  for (int i = 0; i < kFrames; ++i)
    samples[static_cast<size_t>(i)] = static_cast<int16_t>(i * 7 - 28000);
  return samples;
}

void WriteSndfile(const std::string &path, int format, const std::vector<int16_t> &samples) {
  SF_INFO info{};
  info.samplerate = 8000;
  info.channels = 1;
  info.format = format;
  SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
  // sf_strerror(nullptr) gives the last open error; an ASSERT in this void helper returns only
  // from the helper, not from the calling test.
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  sf_writef_short(file, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(file);
}

std::vector<int16_t> ReadAll(PcmSource &source) {
  std::vector<int16_t> all;
  // The block holds 1000 frames whatever the channel count, so every Read is offered whole frames.
  std::vector<int16_t> block(1000 * static_cast<size_t>(source.format().channels));
  while (const size_t n = source.Read(block))
    all.insert(all.end(), block.begin(), block.begin() + n);
  return all;
}

// Returns the CliError's message, or an empty string when the action throws nothing; other
// exceptions pass through.
std::string FailureOf(const std::function<void()> &action) {
  try {
    action();
  } catch (const CliError &e) {
    return e.what();
  }
  return "";
}

// An input as a file or through a FIFO fed by a thread.
class SndfileInput {
 public:
  SndfileInput(const ScratchDir &dir, const std::string &file, bool piped) {
    if (!piped) {
      bytes_ = std::make_unique<ByteSource>(file);
      return;
    }
    const std::string fifo = dir / "fifo";
    // The FIFO is always named "fifo" in the scratch directory; the refusal test removes it after
    // each format so the next round can create it again.
    mkfifo(fifo.c_str(), 0600);
    // FifoWriter pushes the file's bytes into the FIFO, so ByteSource reads a stream that cannot
    // seek.
    writer_ = std::make_unique<streams_test::FifoWriter>(fifo, streams_test::ReadFile(file));
    bytes_ = std::make_unique<ByteSource>(fifo);
  }
  ByteSource &bytes() { return *bytes_; }

 private:
  // Declared before bytes_, so it is destroyed after it, because members are destroyed in reverse
  // order of declaration.
  std::unique_ptr<streams_test::FifoWriter> writer_;
  std::unique_ptr<ByteSource> bytes_;  // closed before the writer is joined
};

class SndfileSourceTest : public ::testing::TestWithParam<bool> {
 protected:
  bool piped() const { return GetParam(); }
  ScratchDir dir_;
};

TEST_P(SndfileSourceTest, WavAndAuWithKnownAndUnknownLengthsReadWhole) {
  const std::string wav = dir_ / "in.wav";
  WriteSndfile(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, Ramp());
  // The same WAV with the "length unknown" sizes a writer to a pipe uses.
  std::vector<uint8_t> unknown = streams_test::ReadFile(wav);
  // In this 44-byte WAV header, bytes 36 to 39 hold the "data" chunk id; the assertion guards the
  // offsets patched next.
  ASSERT_EQ(std::string(unknown.begin() + 36, unknown.begin() + 40), "data");
  // Bytes 4 to 7 (the RIFF size) and 40 to 43 (the data size) become 0xffffffff.
  std::fill_n(unknown.begin() + 4, 4, 0xff);
  std::fill_n(unknown.begin() + 40, 4, 0xff);
  streams_test::WriteFile(dir_ / "unknown.wav", unknown);
  WriteSndfile(dir_ / "in.au", SF_FORMAT_AU | SF_FORMAT_PCM_16, Ramp());

  for (const std::string name : {"in.wav", "unknown.wav", "in.au"}) {
    SndfileInput input(dir_, dir_ / name, piped());
    auto source = OpenSndfileSource(input.bytes());
    EXPECT_EQ(ReadAll(*source), Ramp()) << name;
    EXPECT_EQ(source->format().rate, 8000);
    // Through a pipe no frame count is declared, even for files whose sizes are correct; from a
    // file, even unknown.wav must report kFrames.
    if (piped()) {
      EXPECT_EQ(source->declared_frames(), std::nullopt) << name;
    } else {
      EXPECT_EQ(source->declared_frames(), kFrames) << name;
    }
  }
}

TEST_P(SndfileSourceTest, FormatsThatSeekAreRefusedByNameOnAPipe) {
  const std::pair<int, const char *> formats[] = {{SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "FLAC"},
                                                  {SF_FORMAT_CAF | SF_FORMAT_PCM_16, "CAF"}};
  for (const auto &[format, name] : formats) {
    const std::string file = dir_ / "in.x";
    // Both formats go to the same path, in.x, each overwriting the previous round's file.
    WriteSndfile(file, format, Ramp());
    SndfileInput input(dir_, file, piped());
    // ReadAll runs inside the action, so a refusal thrown at open or during reading is caught
    // either way.
    const std::string failure = FailureOf([&] {
      auto source = OpenSndfileSource(input.bytes());
      EXPECT_EQ(ReadAll(*source), Ramp());
    });
    if (piped()) {
      EXPECT_NE(failure.find(name), std::string::npos) << failure;
      EXPECT_NE(failure.find("cannot be read from a pipe"), std::string::npos) << failure;
    } else {
      EXPECT_EQ(failure, "");
    }
    // Removing the FIFO lets the next format's SndfileInput create it again.
    std::filesystem::remove(dir_ / "fifo");
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, SndfileSourceTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "Pipe" : "File"; });

TEST(SndfileWideSamplesTest, RoundedAndClippedToSixteenBitsAndCounted) {
  ScratchDir dir;
  // 24-bit: x/256 rounded to the nearest, ties to even; the top rounds to
  // 32768 and is clipped.
  SF_INFO info{};
  info.samplerate = 48000;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  // 24-bit values shifted into the top of an int, as sf_writef_int takes them. 384 / 256 = 1.5
  // rounds to 2. 0x7fffff / 256 is just under 32768, rounds to 32768 and is clipped. 640 / 256 =
  // 2.5 rounds to 2, ties to even. -0x800000 / 256 is exactly -32768.
  const int wide[] = {384 << 8, 0x7fffff << 8, 640 << 8, -0x800000 << 8};  // scaled to 32 bits
  SNDFILE *file = sf_open((dir / "wide.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_writef_int(file, wide, 2);
  sf_close(file);
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  // Floats scale by 32768: 0.25 gives 8192 and -0.5 gives -16384, while 1.5 and -2.0 pass full
  // scale and are the two clipped samples.
  const float floats[] = {0.25f, 1.5f, -2.0f, -0.5f};
  file = sf_open((dir / "float.wav").c_str(), SFM_WRITE, &info);
  ASSERT_NE(file, nullptr);
  sf_writef_float(file, floats, 2);
  sf_close(file);

  ByteSource wide_bytes(dir / "wide.wav");
  auto source = OpenSndfileSource(wide_bytes);
  EXPECT_EQ(ReadAll(*source), (std::vector<int16_t>{2, 32767, 2, -32768}));
  // Only the top 24-bit sample clips; -32768 fits exactly.
  EXPECT_EQ(source->clipped(), 1u);
  EXPECT_NE(source->Describe().find("2 channels, 48000 Hz"), std::string::npos);

  ByteSource float_bytes(dir / "float.wav");
  source = OpenSndfileSource(float_bytes);
  EXPECT_EQ(ReadAll(*source), (std::vector<int16_t>{8192, 32767, -32768, -16384}));
  EXPECT_EQ(source->clipped(), 2u);
}

TEST(SndfileSourceTest, NotAudioIsOneLineNamingTheInput) {
  ScratchDir dir;
  streams_test::WriteFile(dir / "text.wav", std::vector<uint8_t>(100, 'x'));
  ByteSource bytes(dir / "text.wav");
  const std::string failure = FailureOf([&] { OpenSndfileSource(bytes); });
  // rfind at position 0 tests that the message starts with this prefix; what follows the prefix is
  // not compared.
  EXPECT_EQ(failure.rfind("cannot read audio file '" + dir / "text.wav" + "': ", 0), 0u) << failure;
  // The whole failure must fit on one line.
  EXPECT_EQ(failure.find('\n'), std::string::npos);
}

struct SinkCase {
  SndfileType type;
  int major;
  bool exact;  // Vorbis is lossy
};

std::string SinkName(SndfileType type) {
  switch (type) {
    case SndfileType::kFlac:
      return "Flac";
    case SndfileType::kOgg:
      return "Ogg";
    case SndfileType::kAiff:
      return "Aiff";
  }
  // Reached only for a value outside the three listed enumerators; it gives the function a return
  // on every path.
  return "";
}

class SndfileSinkTest : public ::testing::TestWithParam<SinkCase> {
 protected:
  ScratchDir dir_;
};

TEST_P(SndfileSinkTest, WritesAFileThatLibsndfileReadsBack) {
  const std::string path = dir_ / "out";
  {
    auto sink = OpenSndfileSink(std::make_unique<OutputTarget>(path, std::span<FileIdentity>{}),
                                GetParam().type, {8000, 1});
    const std::vector<int16_t> ramp = Ramp();
    // Written in two parts, 3000 then 5000 frames, then finished.
    sink->Write(std::span(ramp).first(3000));
    sink->Write(std::span(ramp).subspan(3000));
    sink->Finish();
  }
  {
    // A sink destroyed without Finish must leave no file; the directory listing below checks it.
    auto abandoned = OpenSndfileSink(
        std::make_unique<OutputTarget>(dir_ / "abandoned", std::span<FileIdentity>{}),
        GetParam().type, {8000, 1});
    abandoned->Write(Ramp());
  }
  // Only "out" may remain: neither "abandoned" nor any other file.
  EXPECT_EQ(dir_.Entries(), std::set<std::string>{"out"});
  SF_INFO info{};
  SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
  // Asking for 100 frames more than were written makes any extra frames show up as a size
  // mismatch.
  std::vector<int16_t> back(kFrames + 100);
  back.resize(static_cast<size_t>(sf_readf_short(file, back.data(), kFrames + 100)));
  sf_close(file);
  // SF_FORMAT_TYPEMASK keeps only the container type and drops the sample subtype.
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, GetParam().major);
  EXPECT_EQ(back.size(), static_cast<size_t>(kFrames));
  // Vorbis is lossy, so only its length is compared.
  if (GetParam().exact) {
    EXPECT_EQ(back, Ramp());
  }
}

INSTANTIATE_TEST_SUITE_P(Types, SndfileSinkTest,
                         ::testing::Values(SinkCase{SndfileType::kFlac, SF_FORMAT_FLAC, true},
                                           SinkCase{SndfileType::kOgg, SF_FORMAT_OGG, false},
                                           SinkCase{SndfileType::kAiff, SF_FORMAT_AIFF, true}),
                         [](const auto &info) { return SinkName(info.param.type); });

// A FIFO target: Ogg Vorbis streams into it; FLAC and AIFF, whose headers
// are completed at the end by seeking back, are refused by name and the
// FIFO stays a FIFO.
TEST(SndfileSinkPipeTest, OggStreamsAndFlacAndAiffAreRefused) {
  ScratchDir dir;
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  {
    // Opening a FIFO for writing waits for a reader, so the reader is set up before the sink
    // opens.
    streams_test::FifoReader reader(fifo);
    auto sink = OpenSndfileSink(std::make_unique<OutputTarget>(fifo, std::span<FileIdentity>{}),
                                SndfileType::kOgg, {8000, 1});
    sink->Write(Ramp());
    sink->Finish();
    streams_test::WriteFile(dir / "got.ogg", reader.Take());
  }
  // The Ogg bytes that passed through the FIFO must read back as all kFrames samples.
  ByteSource ogg(dir / "got.ogg");
  auto source = OpenSndfileSource(ogg);
  EXPECT_EQ(ReadAll(*source).size(), static_cast<size_t>(kFrames));

  for (const auto &[type, name] :
       {std::pair{SndfileType::kFlac, "FLAC"}, std::pair{SndfileType::kAiff, "AIFF"}}) {
    streams_test::FifoReader reader(fifo);
    // A named copy of the binding, captured by the lambda.
    const SndfileType refused = type;
    const std::string failure = FailureOf([&] {
      OpenSndfileSink(std::make_unique<OutputTarget>(fifo, std::span<FileIdentity>{}), refused,
                      {8000, 1});
    });
    EXPECT_EQ(failure,
              "cannot write '" + fifo + "': " + name +
                  " cannot be written to a pipe; write it to a file, or use Ogg, WAV or AU");
    // A refused type must send nothing at all into the FIFO.
    EXPECT_TRUE(reader.Take().empty());
  }
  struct stat st {};
  // lstat rather than stat, so a link left in the FIFO's place would not pass as a FIFO.
  ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace zvoice
