// Where interleaved 16-bit PCM goes, in blocks: plain PCM files (WAV, AU,
// headerless, or libsndfile's FLAC, Ogg and AIFF) and the coded containers
// of containers/, which code it through the library on the way.
#pragma once

#include <cstdint>
#include <span>

namespace zvoice {

class PcmSink {
 public:
  virtual ~PcmSink() = default;
  // Takes whole frames of interleaved samples. Throws a failure naming the
  // output when it cannot be written.
  virtual void Write(std::span<const int16_t> samples) = 0;
  // Completes the output (sizes in headers, the last frame) and commits it.
  // A sink destroyed without Finish() leaves nothing behind at a regular
  // path.
  virtual void Finish() = 0;
};

}  // namespace zvoice
