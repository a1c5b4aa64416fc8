// Interop with sox and ffmpeg, run as black-box programs: the WAV and AU
// files zvoice writes are read by them with the right format and length, and
// zvoice reads the files they write, sample for sample where the codec is
// exact:
//   G.711 WAV and AU, both programs: identical samples;
//   IMA ADPCM WAV: identical to sox's decode; 40 dB or more against ffmpeg's
//     decoder, which rounds differently;
//   G.726 WAV (tag 0x45), ffmpeg only (sox does not read it), 16 to 32
//     kbit/s: 25 dB or more (ffmpeg's G.726 is not bit-exact, and its
//     40 kbit/s does not interoperate);
//   G.726 AU (encodings 23, 25, 26) with sox: 60 dB or more.
// A program that is not installed skips its tests with a message saying so.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "container_files.h"
#include "containers/coded_sink.h"
#include "zelt_voice_engine.h"

namespace zvoice::test {
namespace {

bool Installed(const std::string &program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

#define REQUIRE_PROGRAM(program)                                              \
  if (!Installed(program))                                                    \
  GTEST_SKIP() << program << " is not installed (Debian package '" << program \
               << "', listed in scripts/packages.txt): interop with it is not checked"

// Runs a shell command line; its output goes to `log`, which a failure shows.
void RunShell(const std::string &command, const std::string &log) {
  const int status = std::system(("(" + command + ") >" + log + " 2>&1").c_str());
  const std::vector<uint8_t> output = ReadBytes(log);
  ASSERT_EQ(status, 0) << command << "\n" << std::string(output.begin(), output.end());
}

std::string Capture(const std::string &command) {
  std::string out;
  FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::vector<int16_t> ReadS16le(const std::string &path) {
  const std::vector<uint8_t> bytes = ReadBytes(path);
  std::vector<int16_t> pcm(bytes.size() / 2);
  for (size_t i = 0; i < pcm.size(); ++i) {
    pcm[i] = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  }
  return pcm;
}

// The program's decode of `path` as 16-bit samples.
std::vector<int16_t> Decode(const std::string &program, const std::string &path,
                            const ScratchDir &dir) {
  const std::string out = dir.Path(program + "_decoded.raw");
  if (program == "sox") {
    RunShell("sox '" + path + "' -t raw -e signed-integer -b 16 -L '" + out + "'", dir.Path("log"));
  } else {
    RunShell(
        "ffmpeg -nostdin -v error -y -i '" + path + "' -f s16le -acodec pcm_s16le '" + out + "'",
        dir.Path("log"));
  }
  return ReadS16le(out);
}

// What the program says the file holds: sox's encoding name, ffmpeg's codec.
std::string FormatSeenBy(const std::string &program, const std::string &path) {
  if (program == "sox") return Capture("sox --i -e '" + path + "'");
  return Capture(
      "ffprobe -v error -select_streams a:0 -show_entries stream=codec_name -of csv=p=0 '" + path +
      "'");
}

void Report(const std::string &what, double snr) {
  std::printf("interop: %-58s %s\n", what.c_str(),
              snr >= 200 ? "identical" : (std::to_string(snr).substr(0, 5) + " dB").c_str());
}

// The speech clip of zvoice compare (4.6 s at 8000 Hz, no whole number of
// any block): G.726 coders that are not bit-exact drift apart less on speech
// than on noise.
const std::vector<int16_t> &Speech() {
  static const std::vector<int16_t> speech = ReadInput(SPEECH_CLIP).samples;
  return speech;
}

// ---- zvoice writes, the program reads -------------------------------------

struct WrittenCase {
  const char *codec;
  OutputType type;
  const char *program;
  const char *format;  // what the program must call it
  double min_snr;      // 200: identical
};

const WrittenCase kWritten[] = {
    {"g711a", OutputType::kWav, "sox", "A-law", 200},
    {"g711u", OutputType::kWav, "sox", "u-law", 200},
    {"g711a", OutputType::kAu, "sox", "A-law", 200},
    {"g711u", OutputType::kAu, "sox", "u-law", 200},
    {"g711a", OutputType::kWav, "ffmpeg", "pcm_alaw", 200},
    {"g711u", OutputType::kWav, "ffmpeg", "pcm_mulaw", 200},
    {"g711a", OutputType::kAu, "ffmpeg", "pcm_alaw", 200},
    {"g711u", OutputType::kAu, "ffmpeg", "pcm_mulaw", 200},
    {"ima", OutputType::kWav, "sox", "IMA ADPCM", 200},
    {"ima", OutputType::kWav, "ffmpeg", "adpcm_ima_wav", 40},
    {"g726-16", OutputType::kWav, "ffmpeg", "adpcm_g726", 25},
    {"g726-24", OutputType::kWav, "ffmpeg", "adpcm_g726", 25},
    {"g726-32", OutputType::kWav, "ffmpeg", "adpcm_g726", 25},
    {"g726-24", OutputType::kAu, "sox", "G.723 ADPCM", 60},
    {"g726-32", OutputType::kAu, "sox", "G.721 ADPCM", 60},
    {"g726-40", OutputType::kAu, "sox", "G.723 ADPCM", 60},
};

class ZvoiceWrites : public ::testing::TestWithParam<WrittenCase> {};

TEST_P(ZvoiceWrites, ProgramReadsIt) {
  const WrittenCase &c = GetParam();
  REQUIRE_PROGRAM(c.program);
  ScratchDir dir;
  const std::string path = dir.Path(std::string("zvoice.") + OutputTypeName(c.type));
  WriteCoded(path, c.type, FindCodec(c.codec), Speech());
  const ReadResult ours = ReadInput(path);
  ASSERT_EQ(ours.error, "");
  // An AU has no sample count: G.726 whole codes of the last byte count too.
  ASSERT_GE(ours.samples.size(), Speech().size());
  ASSERT_LE(ours.samples.size(), Speech().size() + (c.type == OutputType::kAu ? 2 : 0));

  EXPECT_EQ(FormatSeenBy(c.program, path), c.format);
  const std::vector<int16_t> theirs = Decode(c.program, path, dir);
  // Programs that ignore the fact count decode the whole last block or byte.
  EXPECT_GE(theirs.size(), Speech().size());
  EXPECT_LE(theirs.size(), Speech().size() + 8);
  const double snr = SnrDb(ours.samples, theirs);
  Report(std::string(c.program) + " reads zvoice's " + c.codec + " " + OutputTypeName(c.type), snr);
  if (c.min_snr >= 200) {
    const size_t n = std::min(theirs.size(), ours.samples.size());
    EXPECT_EQ(std::vector<int16_t>(theirs.begin(), theirs.begin() + static_cast<std::ptrdiff_t>(n)),
              std::vector<int16_t>(ours.samples.begin(),
                                   ours.samples.begin() + static_cast<std::ptrdiff_t>(n)));
  } else {
    EXPECT_GE(snr, c.min_snr);
  }
}

std::string WrittenName(const ::testing::TestParamInfo<WrittenCase> &info) {
  std::string name = std::string(info.param.program) + "_" + info.param.codec + "_" +
                     OutputTypeName(info.param.type);
  for (char &ch : name) {
    if (ch == '-') ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Interop, ZvoiceWrites, ::testing::ValuesIn(kWritten), WrittenName);

// ---- the program writes, zvoice reads -------------------------------------

struct ReadCase {
  const char *name;
  const char *program;
  const char *encode;     // arguments between input and output
  const char *extension;  // of the file written
  const char *reference;  // the program whose decode zvoice is held to
  double min_snr;         // 200: identical
  size_t slack = 0;       // samples beyond the input: a whole last block
};

const ReadCase kRead[] = {
    {"SoxALawWav", "sox", "-e a-law", "wav", "sox", 200},
    {"SoxMuLawWav", "sox", "-e u-law", "wav", "sox", 200},
    {"SoxALawAu", "sox", "-e a-law", "au", "sox", 200},
    {"SoxMuLawAu", "sox", "-e u-law", "au", "sox", 200},
    {"FfmpegALawWav", "ffmpeg", "-c:a pcm_alaw", "wav", "ffmpeg", 200},
    {"FfmpegMuLawWav", "ffmpeg", "-c:a pcm_mulaw", "wav", "ffmpeg", 200},
    {"FfmpegALawAu", "ffmpeg", "-c:a pcm_alaw", "au", "ffmpeg", 200},
    {"FfmpegMuLawAu", "ffmpeg", "-c:a pcm_mulaw", "au", "ffmpeg", 200},
    {"SoxImaWav", "sox", "-e ima-adpcm", "wav", "sox", 200},
    // ffmpeg's blocks of 256 to 2048 bytes (505 to 4089 samples): sox's
    // decode of the same file, and ffmpeg's own within 40 dB.
    {"FfmpegIma256", "ffmpeg", "-c:a adpcm_ima_wav -block_size 256", "wav", "sox", 200, 4089},
    {"FfmpegIma512", "ffmpeg", "-c:a adpcm_ima_wav -block_size 512", "wav", "sox", 200, 4089},
    {"FfmpegIma1024", "ffmpeg", "-c:a adpcm_ima_wav -block_size 1024", "wav", "sox", 200, 4089},
    {"FfmpegIma2048", "ffmpeg", "-c:a adpcm_ima_wav -block_size 2048", "wav", "sox", 200, 4089},
    {"FfmpegIma1024Own", "ffmpeg", "-c:a adpcm_ima_wav -block_size 1024", "wav", "ffmpeg", 40,
     4089},
    {"FfmpegG726_16", "ffmpeg", "-c:a g726 -b:a 16k", "wav", "ffmpeg", 25},
    {"FfmpegG726_24", "ffmpeg", "-c:a g726 -b:a 24k", "wav", "ffmpeg", 25},
    {"FfmpegG726_32", "ffmpeg", "-c:a g726 -b:a 32k", "wav", "ffmpeg", 25},
};

class ProgramWrites : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProgramWrites, ZvoiceReadsIt) {
  const ReadCase &c = GetParam();
  REQUIRE_PROGRAM(c.program);
  REQUIRE_PROGRAM(c.reference);
  ScratchDir dir;
  const std::string source = dir.Path("source.wav");
  WritePcm(source, OutputType::kWav, {8000, 1}, Speech());
  const std::string path = dir.Path(std::string("theirs.") + c.extension);
  if (std::string(c.program) == "sox") {
    RunShell("sox '" + source + "' " + c.encode + " '" + path + "'", dir.Path("log"));
  } else {
    RunShell("ffmpeg -nostdin -v error -y -i '" + source + "' " + c.encode + " '" + path + "'",
             dir.Path("log"));
  }
  const ReadResult ours = ReadInput(path);
  ASSERT_EQ(ours.error, "");
  EXPECT_EQ(ours.format.rate, 8000);
  EXPECT_EQ(ours.format.channels, 1);
  // Every sample written, and no more than the file says it holds (ffmpeg
  // counts the padding of its last IMA ADPCM block in fact).
  EXPECT_GE(ours.samples.size(), Speech().size());
  EXPECT_LE(ours.samples.size(), Speech().size() + c.slack);
  const std::vector<int16_t> theirs = Decode(c.reference, path, dir);
  ASSERT_GE(theirs.size(), Speech().size());
  const std::vector<int16_t> first(ours.samples.begin(), ours.samples.begin() + Speech().size());
  const std::vector<int16_t> reference(theirs.begin(), theirs.begin() + Speech().size());
  const double snr = SnrDb(reference, first);
  Report(std::string("zvoice reads ") + c.name + " (against " + c.reference + ")", snr);
  if (c.min_snr >= 200) {
    EXPECT_EQ(first, reference);
  } else {
    EXPECT_GE(snr, c.min_snr);
  }
}

INSTANTIATE_TEST_SUITE_P(Interop, ProgramWrites, ::testing::ValuesIn(kRead),
                         [](const auto &info) { return std::string(info.param.name); });

// On a pipe both programs write sizes they cannot know (sox 0x7FFFF000,
// ffmpeg 0xFFFFFFFF); zvoice reads such files to their end. And what zvoice
// writes to a pipe, they read to its end.
TEST(Pipes, LengthUnknownBothWays) {
  REQUIRE_PROGRAM("sox");
  REQUIRE_PROGRAM("ffmpeg");
  ScratchDir dir;
  const std::string source = dir.Path("source.wav");
  const std::vector<int16_t> pcm = Speech();
  WritePcm(source, OutputType::kWav, {8000, 1}, pcm);
  const std::string raw = dir.Path("source.raw");
  WritePcm(raw, OutputType::kRaw, {8000, 1}, pcm);
  const std::string sox_piped = dir.Path("sox_piped.wav");
  const std::string ffmpeg_piped = dir.Path("ffmpeg_piped.wav");
  // Headerless input through a pipe: sox cannot know the length either.
  RunShell("cat '" + raw +
               "' | sox -t raw -r 8000 -e signed-integer -b 16 -c 1 - -e a-law -t wav - | cat > '" +
               sox_piped + "'",
           dir.Path("log"));
  RunShell("ffmpeg -nostdin -v error -i '" + source + "' -c:a pcm_mulaw -f wav - | cat > '" +
               ffmpeg_piped + "'",
           dir.Path("log"));
  // sox ends odd data with the pad byte, which a reader of unknown length
  // cannot tell from a sample.
  for (const std::string &path : {sox_piped, ffmpeg_piped}) {
    const ReadResult ours = ReadInput(path);
    EXPECT_EQ(ours.error, "");
    EXPECT_GE(ours.samples.size(), pcm.size()) << path;
    EXPECT_LE(ours.samples.size(), pcm.size() + 1) << path;
  }

  const std::vector<uint8_t> ours = ThroughFifo(dir, [&](const std::string &fifo) {
    WriteCoded(fifo, OutputType::kWav, FindCodec("g711a"), pcm);
  });
  const std::string zvoice_piped = dir.Path("zvoice_piped.wav");
  WriteBytes(zvoice_piped, ours);
  EXPECT_EQ(Decode("sox", zvoice_piped, dir).size(), Speech().size());
  EXPECT_EQ(Decode("ffmpeg", zvoice_piped, dir).size(), Speech().size());
}

}  // namespace
}  // namespace zvoice::test
