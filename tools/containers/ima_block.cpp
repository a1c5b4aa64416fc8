#include "containers/ima_block.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace zvoice {
namespace {

// The first frame of a block: one sample unchanged and 480 coded.
constexpr size_t kLeadSamples = ZT_VOICE_MAX_SAMPLES;
// Code bytes of a type-3 frame of 480 samples.
constexpr size_t kMaxCodeBytes = 240;

uint8_t SwapNibbles(uint8_t b) {
  return static_cast<uint8_t>(b >> 4 | (b & 0x0F) << 4);
}

void Check(ZT_VOICE_RESULT result) {
  // Only sizes this file computes reach the library; a refusal is a bug here.
  if (result != ZT_SUCCESS) throw std::logic_error("IMA ADPCM block coding refused");
}

using Frame = std::array<uint8_t, ZT_VOICE_MAX_FRAME_BYTES>;

void PutHeader(Frame &frame, size_t payload_bytes) {
  frame[0] = 0x00;  // control 0x0100: frame kind 1
  frame[1] = 0x01;
  frame[2] = static_cast<uint8_t>(payload_bytes / 2);
  frame[3] = 0x00;
}

}  // namespace

ImaBlockEncoder::ImaBlockEncoder() {
  Check(ZT_VOICE_EncReset(&state_, ZT_VOICE_ADPCM_LEAD));
}

void ImaBlockEncoder::Encode(std::span<const int16_t> samples, std::vector<uint8_t> &out) {
  Frame frame;
  const size_t lead = std::min(samples.size(), kLeadSamples);
  Check(ZT_VOICE_EncodeFrame(&state_, samples.data(), frame.data(), static_cast<int>(lead),
                             ZT_VOICE_ADPCM_LEAD));
  // The type-35 payload is the block's header and first codes as they stand.
  out.insert(out.end(), frame.begin() + 4, frame.begin() + 4 + 2 * frame[2]);
  for (size_t at = lead; at < samples.size();) {
    const size_t n = std::min(samples.size() - at, 2 * kMaxCodeBytes);
    Check(ZT_VOICE_EncodeFrame(&state_, samples.data() + at, frame.data(), static_cast<int>(n),
                               ZT_VOICE_ADPCM));
    const size_t code_bytes = n / 2;
    for (size_t i = 0; i < code_bytes; ++i) out.push_back(SwapNibbles(frame[8 + i]));
    at += n;
  }
}

void DecodeImaBlock(std::span<const uint8_t> block, std::vector<int16_t> &pcm) {
  ZT_VOICE_STATE state;
  Check(ZT_VOICE_DecReset(&state, ZT_VOICE_ADPCM_LEAD));
  std::array<int16_t, ZT_VOICE_MAX_SAMPLES> samples;
  int16_t count = 0;
  Frame frame;

  const size_t codes = block.size() - 4;
  const size_t lead_codes = std::min(codes, (kLeadSamples - 1) / 2);
  PutHeader(frame, 4 + lead_codes);
  std::copy_n(block.begin(), 4 + lead_codes, frame.begin() + 4);
  Check(ZT_VOICE_DecodeFrame(&state, frame.data(), samples.data(), ZT_VOICE_ADPCM_LEAD, &count));
  pcm.insert(pcm.end(), samples.begin(), samples.begin() + count);

  for (size_t at = 4 + lead_codes; at < block.size();) {
    const size_t n = std::min(block.size() - at, kMaxCodeBytes);
    PutHeader(frame, 4 + n);
    // Start state: what the decoder's block holds after the samples before.
    int16_t predictor;
    std::memcpy(&predictor, &state, sizeof predictor);
    uint8_t step_index;
    std::memcpy(&step_index, reinterpret_cast<const uint8_t *>(&state) + 2, 1);
    const auto word = static_cast<uint16_t>(predictor);
    frame[4] = static_cast<uint8_t>(word);
    frame[5] = static_cast<uint8_t>(word >> 8);
    frame[6] = step_index;
    frame[7] = 0;
    for (size_t i = 0; i < n; ++i) frame[8 + i] = SwapNibbles(block[at + i]);
    Check(ZT_VOICE_DecodeFrame(&state, frame.data(), samples.data(), ZT_VOICE_ADPCM, &count));
    pcm.insert(pcm.end(), samples.begin(), samples.begin() + count);
    at += n;
  }
}

}  // namespace zvoice
