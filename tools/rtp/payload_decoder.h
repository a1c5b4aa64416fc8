// RTP audio payloads decoded through the library, frame by frame.
// G.711 and G.726 payloads are one code stream across packets: the library
// decodes them in whole 80-sample blocks, so the codes of a packet whose
// length is not a multiple of 10 ms wait for the next packet, long packets
// are split, and Flush() completes the last part-block with padding that is
// trimmed from the output. G.726 keeps one state from the first packet on,
// across losses, until Reset(). DVI4 packets carry their own start state and
// decode on their own.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "zelt_voice_engine.h"

namespace zvoice::rtp {

class PayloadDecoder {
 public:
  // `codec_type`: 1, 2 (G.711), 3 (DVI4) or 4..7, 36..39 (G.726).
  explicit PayloadDecoder(int codec_type);

  // Decodes what the payload completes, appending the samples to `out`.
  // Returns false (and decodes nothing) for a payload the format cannot
  // hold: a DVI4 packet shorter than its header.
  bool Decode(std::span<const uint8_t> payload, std::vector<int16_t> &out);
  // Decodes the part-block that waits for more codes, padded, and appends
  // only its own samples.
  void Flush(std::vector<int16_t> &out);
  // Flushes and starts the coder over (a new segment of the stream).
  void Reset(std::vector<int16_t> &out);

  // The samples a payload of `bytes` bytes holds.
  size_t SamplesIn(size_t bytes) const;

 private:
  void DecodeBlocks(std::span<const uint8_t> codes, std::vector<int16_t> &out);
  bool DecodeDvi4(std::span<const uint8_t> payload, std::vector<int16_t> &out);

  int type_;
  int bits_;            // per sample
  size_t block_bytes_;  // bytes of one 80-sample block
  ZT_VOICE_STATE state_{};
  std::vector<uint8_t> waiting_;  // codes of an incomplete block
  uint8_t frame_[ZT_VOICE_MAX_FRAME_BYTES] = {};
  int16_t pcm_[ZT_VOICE_MAX_SAMPLES] = {};
};

}  // namespace zvoice::rtp
