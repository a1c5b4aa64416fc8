/*
 * Drives the library's per-frame encoder and decoder. A failing reset or encode becomes a Failure
 * naming the action, the codec and the result, while Decode returns its result for the caller to
 * judge. Each coder owns its state block and buffers, so a returned frame or sample span stays
 * valid only until the next call on the same object.
 */
#include "codecs/frame_coder.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/cli_error.h"
#include "codecs/result_names.h"

namespace zvoice {
namespace {

// Failure ends the program with exit status 1, and DescribeResult puts the library's code name
// into the message.
void Check(ZT_VOICE_RESULT result, const char *what, const Codec &codec) {
  if (result != ZT_SUCCESS) {
    throw Failure(std::string("cannot ") + what + " " + codec.name + ": " + DescribeResult(result));
  }
}

}  // namespace

FrameEncoder::FrameEncoder(const Codec &codec) : codec_(codec) {
  // Resetting in the constructor makes a codec type the library rejects fail as soon as the coder
  // is built.
  Reset();
}

void FrameEncoder::Reset() {
  Check(ZT_VOICE_EncReset(&state_, codec_.type), "encode", codec_);
}

std::span<const uint8_t> FrameEncoder::Encode(std::span<const int16_t> samples) {
  Check(ZT_VOICE_EncodeFrame(&state_, samples.data(), frame_.data(),
                             static_cast<int>(samples.size()), codec_.type),
        "encode", codec_);
  // The length comes from byte 2 of the header the encoder just wrote, so the span covers header
  // and payload and none of the rest of frame_.
  return std::span<const uint8_t>(frame_).first(FrameBytes(frame_));
}

FrameDecoder::FrameDecoder(const Codec &codec) : codec_(codec) {
  Reset();
}

void FrameDecoder::Reset() {
  Check(ZT_VOICE_DecReset(&state_, codec_.type), "decode", codec_);
}

ZT_VOICE_RESULT FrameDecoder::Decode(std::span<const uint8_t> frame) {
  // A private copy: the MSB-first decoders may reorder payload bits in place.
  const size_t size = std::min(frame.size(), frame_.size());
  std::memcpy(frame_.data(), frame.data(), size);
  // The library writes the sample count into count_, which samples() then uses as the span length.
  return ZT_VOICE_DecodeFrame(&state_, frame_.data(), pcm_.data(), codec_.type, &count_);
}

void EncodeSignal(FrameEncoder &encoder, int frame_samples, std::span<const int16_t> pcm,
                  const std::function<void(std::span<const uint8_t>)> &on_frame) {
  const auto step = static_cast<size_t>(frame_samples);
  size_t start = 0;
  // Whole frames go first. With 500 samples in frames of 160, three full frames are coded, then 20
  // samples followed by 140 zeros, giving FramesFor(500, 160) = 4 frames.
  for (; start + step <= pcm.size(); start += step)
    on_frame(encoder.Encode(pcm.subspan(start, step)));
  if (start < pcm.size()) {
    // `step` must not exceed ZT_VOICE_MAX_SAMPLES, or first(step) would reach past this array.
    std::array<int16_t, ZT_VOICE_MAX_SAMPLES> last{};  // the padding is silence
    std::copy(pcm.begin() + static_cast<std::ptrdiff_t>(start), pcm.end(), last.begin());
    on_frame(encoder.Encode(std::span<const int16_t>(last).first(step)));
  }
}

}  // namespace zvoice
