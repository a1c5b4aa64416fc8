/*
 * Feeds RTP audio codes to the library one frame at a time. Each frame is a 4-byte header from
 * PutHeader followed by codes copied into frame_, decoded with the persistent state_ into pcm_ and
 * appended to the caller's vector. G.711 and G.726 codes collect in waiting_ until they fill whole
 * blocks. DVI4 takes a separate path that rebuilds the frame state from each packet's own header.
 */
#include "rtp/payload_decoder.h"

#include <algorithm>
#include <cstring>

#include "codecs/codec_catalog.h"

namespace zvoice::rtp {
namespace {

constexpr size_t kBlocksPerFrame = 6;  // 480 samples, the most one frame carries

void PutHeader(uint8_t *frame, size_t payload_bytes) {
  frame[0] = 0x00;
  frame[1] = 0x01;  // control 0x0100: frame kind 1
  // Byte 2 holds half the payload byte count; each caller passes an even count, either whole
  // blocks or DVI4 codes padded to whole words plus four state bytes.
  frame[2] = static_cast<uint8_t>(payload_bytes / 2);
  frame[3] = 0;
}

}  // namespace

PayloadDecoder::PayloadDecoder(int codec_type) : type_(codec_type) {
  const Codec *codec = CodecOfType(codec_type);
  // An unknown type falls back to 8 bits per code. block_bytes_ is then 80 for G.711, or 40 for
  // 4-bit G.726-32.
  bits_ = codec != nullptr ? codec->bits_per_code : 8;
  block_bytes_ = static_cast<size_t>(ZT_VOICE_BLOCK_SAMPLES * bits_ / 8);
  ZT_VOICE_DecReset(&state_, type_);
}

size_t PayloadDecoder::SamplesIn(size_t bytes) const {
  // DVI4 packets spend 4 bytes on the start state and pack two samples per byte, so 164 bytes hold
  // 320 samples. For the other codecs, 160 bytes of 4-bit codes also hold 320.
  if (type_ == ZT_VOICE_ADPCM) return bytes > 4 ? (bytes - 4) * 2 : 0;
  return bytes * 8 / static_cast<size_t>(bits_);
}

bool PayloadDecoder::Decode(std::span<const uint8_t> payload, std::vector<int16_t> &out) {
  if (type_ == ZT_VOICE_ADPCM) return DecodeDvi4(payload, out);
  // Taken only when nothing waits, because leftover codes must come before this payload's. For
  // example, 200 G.711 bytes decode 160 and leave 40 waiting.
  if (waiting_.empty() && payload.size() >= block_bytes_) {
    // The common case: whole blocks straight from the packet.
    const size_t whole = payload.size() / block_bytes_ * block_bytes_;
    DecodeBlocks(payload.first(whole), out);
    waiting_.assign(payload.begin() + static_cast<std::ptrdiff_t>(whole), payload.end());
    return true;
  }
  // Otherwise the payload joins the leftovers, and whatever whole blocks result are decoded and
  // removed.
  waiting_.insert(waiting_.end(), payload.begin(), payload.end());
  const size_t whole = waiting_.size() / block_bytes_ * block_bytes_;
  if (whole > 0) {
    DecodeBlocks(std::span<const uint8_t>(waiting_).first(whole), out);
    waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(whole));
  }
  return true;
}

void PayloadDecoder::DecodeBlocks(std::span<const uint8_t> codes, std::vector<int16_t> &out) {
  const size_t most = kBlocksPerFrame * block_bytes_;
  // Splits the codes into frames of at most six blocks. A frame the library rejects adds no
  // samples, and later frames are still decoded.
  for (size_t at = 0; at < codes.size(); at += most) {
    const size_t size = std::min(most, codes.size() - at);
    PutHeader(frame_, size);
    std::memcpy(frame_ + 4, codes.data() + at, size);
    int16_t count = 0;
    if (ZT_VOICE_DecodeFrame(&state_, frame_, pcm_, type_, &count) != ZT_SUCCESS) count = 0;
    out.insert(out.end(), pcm_, pcm_ + count);
  }
}

void PayloadDecoder::Flush(std::vector<int16_t> &out) {
  if (waiting_.empty()) return;
  const size_t samples = SamplesIn(waiting_.size());
  // Padding codes: silence for G.711, the smallest step for G.726.
  const uint8_t pad = type_ == ZT_VOICE_G711A ? 0xD5 : type_ == ZT_VOICE_G711U ? 0xFF : 0x00;
  // waiting_ is always under one block because Decode drains every whole block, so this pads it to
  // exactly one. For example, 40 G.711 bytes decode as 80 samples and the trim keeps the first 40.
  waiting_.resize(block_bytes_, pad);
  const size_t before = out.size();
  DecodeBlocks(waiting_, out);
  out.resize(std::min(out.size(), before + samples));
  waiting_.clear();
}

void PayloadDecoder::Reset(std::vector<int16_t> &out) {
  // Flushing first decodes the leftover codes with the state they belong to, before that state is
  // cleared.
  Flush(out);
  ZT_VOICE_DecReset(&state_, type_);
}

bool PayloadDecoder::DecodeDvi4(std::span<const uint8_t> payload, std::vector<int16_t> &out) {
  if (payload.size() <= 4) return false;
  // The packet's header is the type-3 state word with the predictor
  // big-endian; later frames of a long packet start from the state the
  // decoder left (predictor in host order, step index in byte 2).
  int16_t predictor = static_cast<int16_t>(payload[0] << 8 | payload[1]);
  // The step index is clamped to 88, the highest index of the IMA ADPCM step table.
  uint8_t step_index = std::min<uint8_t>(payload[2], 88);
  std::span<const uint8_t> codes = payload.subspan(4);
  constexpr size_t kMostBytes = 240;  // 480 samples
  while (!codes.empty()) {
    const size_t size = std::min(kMostBytes, codes.size());
    // An odd byte count gets one zero byte so the frame holds whole 16-bit words; the header
    // length also counts the four state bytes.
    const size_t padded = size + size % 2;  // whole 16-bit words: 4 samples
    PutHeader(frame_, padded + 4);
    frame_[4] = static_cast<uint8_t>(predictor);  // frames are little-endian
    frame_[5] = static_cast<uint8_t>(static_cast<uint16_t>(predictor) >> 8);
    frame_[6] = step_index;
    frame_[7] = 0;
    std::memcpy(frame_ + 8, codes.data(), size);
    if (padded != size) frame_[8 + size] = 0;
    int16_t count = 0;
    if (ZT_VOICE_DecodeFrame(&state_, frame_, pcm_, type_, &count) != ZT_SUCCESS) return false;
    // Keeps at most two samples per real code byte, dropping those the padding byte produced.
    out.insert(out.end(), pcm_, pcm_ + std::min<size_t>(static_cast<size_t>(count), size * 2));
    std::memcpy(&predictor, &state_, 2);
    step_index = reinterpret_cast<const uint8_t *>(&state_)[2];
    // For example, 400 code bytes decode as frames of 240 and 160 bytes, giving 480 and then 320
    // samples.
    codes = codes.subspan(size);
  }
  return true;
}

}  // namespace zvoice::rtp
