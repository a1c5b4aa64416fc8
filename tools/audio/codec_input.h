// Audio as the codecs take it: mono, 8000 Hz, 16-bit. Channels are averaged
// and the rate converted by libsoxr (high quality) block by block, so memory
// stays constant; samples that the conversion pushes past full scale are
// clipped and counted.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "audio/pcm_source.h"

namespace zvoice {

inline constexpr int kCodecRate = 8000;

class CodecInput {
 public:
  explicit CodecInput(std::unique_ptr<PcmSource> source);
  ~CodecInput();
  CodecInput(const CodecInput &) = delete;
  CodecInput &operator=(const CodecInput &) = delete;

  // Fills the front of `out` with mono 8000 Hz samples; returns how many, 0
  // at the end. Throws the source's damage after the samples before it.
  size_t Read(std::span<int16_t> out);

  const PcmSource &source() const { return *source_; }

  // What was converted, for a note on stderr ("mixed 2 channels to mono,
  // resampled 48000 Hz to 8000 Hz"); empty when nothing was.
  std::string ConversionNote() const;

  // Samples delivered so far, and how many of them (or of the source's
  // samples) were clipped to full scale on the way.
  uint64_t samples() const { return samples_; }
  uint64_t clipped() const;

 private:
  struct Resampler;
  std::unique_ptr<PcmSource> source_;
  std::unique_ptr<Resampler> resampler_;
  uint64_t samples_ = 0;
};

}  // namespace zvoice
