/*
 * Builds the inputs the identify tests feed in: temporary files, 8000 Hz PCM from a speech clip,
 * DTMF digits or sums of sines, that PCM coded into a named hypothesis's raw bytes, and non-audio
 * byte streams. Every random stream comes from a fixed mt19937 seed, so the inputs are the same on
 * each run. A TestFile only names a path; Write creates or truncates it, and the destructor
 * removes whatever is there, including a directory.
 */
#include "test_signals.h"

#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <stdexcept>

#include "codecs/codec_catalog.h"
#include "codecs/frame_coder.h"

namespace identify_test {

TestFile::TestFile(const std::string &name) {
  std::filesystem::create_directories(IDENTIFY_TEST_DIR);
  // The process id keeps test processes that run at the same time from sharing a file.
  path_ = std::string(IDENTIFY_TEST_DIR) + "/" + std::to_string(getpid()) + "-" + name;
}

TestFile::~TestFile() {
  std::error_code ignored;
  // The error code keeps a destructor from throwing when the path was never written.
  std::filesystem::remove_all(path_, ignored);
}

void TestFile::Write(const std::vector<uint8_t> &bytes) const {
  std::ofstream out(path_, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<int16_t> SpeechClip(double seconds) {
  SF_INFO info{};
  SNDFILE *file = sf_open(SPEECH_CLIP, SFM_READ, &info);
  if (!file) throw std::runtime_error("cannot open " SPEECH_CLIP);
  // The whole clip is read as 16-bit samples.
  std::vector<int16_t> clip(static_cast<size_t>(info.frames));
  sf_read_short(file, clip.data(), info.frames);
  sf_close(file);
  std::vector<int16_t> pcm(static_cast<size_t>(seconds * 8000));
  // The clip repeats from its start when more than its length is asked for.
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = clip[i % clip.size()];
  return pcm;
}

std::vector<int16_t> Dtmf(const std::string &digits) {
  static constexpr std::string_view kKeys = "123A456B789C*0#D";
  static constexpr double kRows[] = {697, 770, 852, 941};
  static constexpr double kColumns[] = {1209, 1336, 1477, 1633};
  std::vector<int16_t> pcm;
  for (char d : digits) {
    // The keys are laid out four to a row, so index / 4 picks the row tone and index % 4 the
    // column tone. For example, '5' at index 5 gives 770 Hz and 1336 Hz.
    const size_t key = kKeys.find(d);
    const auto tone = Sines({kRows[key / 4], kColumns[key % 4]}, 0.25, 0.1);
    pcm.insert(pcm.end(), tone.begin(), tone.end());
    // Each 0.1 s tone (800 samples) is followed by 800 samples of silence.
    pcm.insert(pcm.end(), 800, 0);
  }
  return pcm;
}

std::vector<int16_t> Sines(const std::vector<double> &hz, double level, double seconds) {
  std::vector<int16_t> pcm(static_cast<size_t>(seconds * 8000));
  for (size_t i = 0; i < pcm.size(); ++i) {
    double v = 0;
    for (double f : hz)
      v += level * std::sin(2 * std::numbers::pi * f * static_cast<double>(i) / 8000);
    // Levels are summed across the sines, so they must add up to at most 1 for the scaled value to
    // stay within 16-bit range.
    pcm[i] = static_cast<int16_t>(std::lround(32767 * v));
  }
  return pcm;
}

std::vector<uint8_t> Encode(const std::vector<int16_t> &pcm, const std::string &hypothesis) {
  std::vector<uint8_t> bytes;
  if (hypothesis == "s16le" || hypothesis == "s16be") {
    const bool little = hypothesis == "s16le";
    for (int16_t s : pcm) {
      const auto u = static_cast<uint16_t>(s);
      bytes.push_back(static_cast<uint8_t>(little ? u & 0xFF : u >> 8));
      bytes.push_back(static_cast<uint8_t>(little ? u >> 8 : u & 0xFF));
    }
    return bytes;
  }
  if (hypothesis == "u8") {
    // Takes the top byte and adds 128, so -32768 becomes 0 and 32767 becomes 255.
    for (int16_t s : pcm) bytes.push_back(static_cast<uint8_t>((s >> 8) + 128));
    return bytes;
  }
  zvoice::FrameEncoder encoder(zvoice::FindCodec(hypothesis));
  // Only each frame's payload is appended, so the result is one continuous raw stream with no
  // framing.
  zvoice::EncodeSignal(encoder, 480, pcm, [&](std::span<const uint8_t> frame) {
    const auto payload = zvoice::PayloadOf(frame);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
  });
  return bytes;
}

std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  // Each byte is the low 8 bits of one generator output.
  for (uint8_t &b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

std::vector<uint8_t> Text(size_t size) {
  static constexpr const char *kWords[] = {
      "the",  "caller", "hears",  "a",  "tone",    "when",    "line",
      "is",   "busy",   "and",    "of", "codec",   "packets", "arrive",
      "late", "or",     "never,", "so", "gateway", "plays",   "silence.\n"};
  std::vector<uint8_t> bytes;
  std::mt19937 random(7);
  while (bytes.size() < size) {
    const std::string word = kWords[random() % std::size(kWords)];
    bytes.insert(bytes.end(), word.begin(), word.end());
    // A word ending in a newline gets no following space; the final resize trims any overshoot.
    if (word.back() != '\n') bytes.push_back(' ');
  }
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> MachineCode(size_t size, uint32_t seed) {
  // Common x86-64 instruction encodings, each followed by operand bytes, and
  // now and then a zero-padded table of small little-endian integers.
  static constexpr uint8_t kOpcodes[] = {0x48, 0x89, 0x8b, 0xe8, 0xc3, 0x55, 0x5d, 0x0f,
                                         0x85, 0x84, 0x31, 0xc0, 0xff, 0x83, 0xec, 0x74};
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    // About one draw in 50 writes a table of 8 to 71 four-byte little-endian values below 4096, so
    // the two high bytes of every value are zero.
    if (random() % 50 == 0) {
      const uint32_t count = 8 + random() % 64;
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t value = random() % 4096;
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
      }
      continue;
    }
    bytes.push_back(kOpcodes[random() % std::size(kOpcodes)]);
    // Each opcode is followed by 0 to 4 random operand bytes.
    for (uint32_t i = random() % 5; i > 0; --i) bytes.push_back(static_cast<uint8_t>(random()));
  }
  bytes.resize(size);
  return bytes;
}

}  // namespace identify_test
