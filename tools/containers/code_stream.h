// Continuous streams of G.711 and G.726 code words, as the data of WAV and
// AU files and headerless payloads hold them: G.711 one byte per sample,
// G.726 code words packed back to back in the codec's bit order. The
// library's frames carry the same bytes; these classes cut the stream into
// frames and back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/pcm_source.h"
#include "codecs/codec_catalog.h"
#include "codecs/frame_coder.h"
#include "streams/byte_source.h"

namespace zvoice {

// Mono PCM in, code bytes out. `codec` is G.711 or G.726 (its bit order is
// the stream's).
class CodeStreamEncoder {
 public:
  explicit CodeStreamEncoder(const Codec &codec);
  // Codes `samples`, appending the code bytes of every whole frame to `out`.
  void Encode(std::span<const int16_t> samples, std::vector<uint8_t> &out);
  // Codes what is held back and appends its bytes: n samples take
  // ceil(n * bits / 8) bytes, the bits after the last code 0.
  void Finish(std::vector<uint8_t> &out);

 private:
  void EncodePending(std::vector<uint8_t> &out);
  const Codec &codec_;
  FrameEncoder encoder_;
  std::array<int16_t, ZT_VOICE_MAX_SAMPLES> pending_{};
  size_t count_ = 0;
};

// What a container says about its code stream.
struct CodeStreamLayout {
  const Codec *codec = nullptr;  // G.711 (any channels) or G.726 (mono)
  PcmFormat format;
  std::optional<uint64_t> data_bytes;  // declared size; nullopt: to the end
  std::optional<uint64_t> frames;      // samples per channel to keep (fact)
  uint64_t data_offset = 0;            // where the data starts, for messages
  std::string description;
};

// Decodes the code stream at the current position of `bytes`. G.726 yields
// every whole code; a G.711 stream of several channels that ends inside a
// frame, data shorter than declared, and a declared count beyond what the
// data holds are damage after the samples before.
std::unique_ptr<PcmSource> OpenCodeStream(ByteSource &bytes, const CodeStreamLayout &layout);

}  // namespace zvoice
