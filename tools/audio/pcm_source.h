// Interleaved 16-bit PCM from any input, read in blocks so that memory does
// not grow with the input: plain PCM files (libsndfile), headerless PCM, and
// the decoded audio of coded containers (containers/).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace zvoice {

struct PcmFormat {
  int rate = 8000;
  int channels = 1;
};

class PcmSource {
 public:
  virtual ~PcmSource() = default;

  virtual PcmFormat format() const = 0;

  // Fills the front of `out` with whole frames (format().channels samples
  // each) and returns the number of samples written: at least one frame
  // while any remain, 0 at the end. `out` holds at least one frame. Damage
  // is reported by throwing a failure that names the input and the position,
  // after every sample before the damage has been returned by earlier calls.
  virtual size_t Read(std::span<int16_t> out) = 0;

  // What the input is, for people: "WAV, G.711 A-law, 2 channels, 8000 Hz".
  virtual std::string Describe() const = 0;

  // Frames the input declares it holds, when it says (a header's count).
  virtual std::optional<uint64_t> declared_frames() const { return std::nullopt; }

  // Samples clipped to 16 bits so far (inputs wider than 16 bits).
  virtual uint64_t clipped() const { return 0; }
};

}  // namespace zvoice
