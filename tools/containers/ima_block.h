// IMA ADPCM blocks of WAV files (format tag 0x11, mono), coded through the
// library. A block is a 4-byte header (the first sample as a little-endian
// int16, the step index, a zero byte) and then the codes of the other
// samples, two to a byte, the first of each pair in the low nibble: 4 + 4k
// bytes carry 1 + 8k samples.
//
// The start of a block is exactly the payload of a type-35 frame, which
// carries up to 481 samples. The samples after those go in type-3 frames
// coded on the same state block: their code bytes, nibbles swapped into the
// WAV's order, continue the block. On decoding, each type-3 frame is built
// from the state that the decode before it left in the decoder's block (the
// last decoded sample as `predictor` in bytes 0-1, host byte order, and
// `step_index` in byte 2).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zelt_voice_engine.h"

namespace zvoice {

class ImaBlockEncoder {
 public:
  ImaBlockEncoder();
  // Appends the block of `samples`, 1 + 8k of them (k >= 0), to `out`. The
  // step index runs on from block to block.
  void Encode(std::span<const int16_t> samples, std::vector<uint8_t> &out);

 private:
  ZT_VOICE_STATE state_;
};

// Appends the 1 + 8k samples of a block of 4 + 4k bytes (k >= 0) to `pcm`.
void DecodeImaBlock(std::span<const uint8_t> block, std::vector<int16_t> &pcm);

}  // namespace zvoice
