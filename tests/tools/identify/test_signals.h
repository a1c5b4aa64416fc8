// Signals and byte streams for the identify tests, made at test time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace identify_test {

// A file of its own for each test under the build tree, removed afterwards.
class TestFile {
 public:
  explicit TestFile(const std::string &name);
  ~TestFile();
  TestFile(const TestFile &) = delete;
  TestFile &operator=(const TestFile &) = delete;
  const std::string &path() const { return path_; }
  void Write(const std::vector<uint8_t> &bytes) const;

 private:
  std::string path_;
};

// The speech clip embedded in zvoice (8000 Hz, 4.6 s), repeated to `seconds`.
std::vector<int16_t> SpeechClip(double seconds);
// DTMF digits of 100 ms with 100 ms pauses.
std::vector<int16_t> Dtmf(const std::string &digits);
// A sum of sines (Hz) at `level` of full scale each, for `seconds`.
std::vector<int16_t> Sines(const std::vector<double> &hz, double level, double seconds);

// `pcm` as the bytes of a hypothesis (its zvoice name: s16le, pcma,
// AAL2-G726-32, ...): PCM packed here, codecs through the library.
std::vector<uint8_t> Encode(const std::vector<int16_t> &pcm, const std::string &hypothesis);

// Non-audio: seeded random bytes; English-like text; machine code (x86-64
// instruction bytes with zero-padded tables, as in an executable).
std::vector<uint8_t> RandomBytes(size_t size, uint32_t seed);
std::vector<uint8_t> Text(size_t size);
std::vector<uint8_t> MachineCode(size_t size, uint32_t seed);

}  // namespace identify_test
