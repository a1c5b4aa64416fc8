// Files for the container tests: a scratch directory, test signals, writing
// through the coded and PCM sinks, reading through OpenInput, and the
// library's own frame coding of the same samples as the expected result.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/pcm_source.h"
#include "codecs/codec_catalog.h"
#include "containers/open_input.h"
#include "containers/output_type.h"

namespace zvoice::test {

// A directory of its own under the build tree, removed at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir &) = delete;
  ScratchDir &operator=(const ScratchDir &) = delete;
  std::string Path(const std::string &name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// Speech-like test audio: two tones that glide, and noise, at a fixed seed.
std::vector<int16_t> TestSignal(size_t samples, uint32_t seed = 1);

void WriteBytes(const std::string &path, const std::vector<uint8_t> &bytes);
std::vector<uint8_t> ReadBytes(const std::string &path);

// Encodes `pcm` into `path` with OpenCodedSink, in pieces of `piece` samples.
void WriteCoded(const std::string &path, OutputType type, const Codec &codec,
                const std::vector<int16_t> &pcm, int frame_samples = 160, size_t piece = 333);

// Writes `pcm` with OpenPcmFileSink.
void WritePcm(const std::string &path, OutputType type, PcmFormat format,
              const std::vector<int16_t> &pcm);

// Everything OpenInput delivers from `path`, and the one-line failure that
// ended it, if any.
struct ReadResult {
  std::vector<int16_t> samples;
  PcmFormat format;
  std::optional<uint64_t> declared_frames;
  std::string description;
  std::string error;  // "" when the input ended cleanly
};
ReadResult ReadInput(const std::string &path, const InputOptions &options = {});

// The bytes that reach a reader through a FIFO: the target cannot rewrite
// what it wrote, as on a pipe. `write(path)` writes the output.
std::vector<uint8_t> ThroughFifo(const ScratchDir &dir,
                                 const std::function<void(const std::string &)> &write);

// The library's own coding of `pcm` in frames of `frame_samples` (the last
// padded with silence) on one encoder and one decoder, cut to `keep`.
// G.711 and G.726 streams decode alike whatever their frame size.
std::vector<int16_t> LibraryFrameRoundTrip(const Codec &codec, const std::vector<int16_t> &pcm,
                                           size_t frame_samples, size_t keep);

// The payload bytes of G.711 or G.726 frames of 80 samples that carry
// `pcm` (the last padded with silence), back to back.
std::vector<uint8_t> LibraryCodes(const Codec &codec, const std::vector<int16_t> &pcm);

// The library's coding of IMA ADPCM WAV blocks of `block_samples` (1 + 8k):
// per block a type-35 frame of up to 481 samples and type-3 frames of up to
// 480 for the rest, on one encoder block; decoded frame by frame, each
// type-3 frame starting from the decoder's state after the frame before.
std::vector<int16_t> LibraryImaRoundTrip(const std::vector<int16_t> &pcm, size_t block_samples);

// Signal to noise ratio of `test` against `reference` in dB, over their
// common length.
double SnrDb(const std::vector<int16_t> &reference, const std::vector<int16_t> &test);

}  // namespace zvoice::test
