#include "containers/code_stream.h"

#include <algorithm>

#include "codecs/result_names.h"
#include "common/cli_error.h"
#include "containers/decoding_source.h"

namespace zvoice {
namespace {

// Frames of 480 samples: 480 bytes of G.711, 60 * bits bytes of G.726.
constexpr size_t kFrameSamples = 480;
constexpr size_t kBlock = ZT_VOICE_BLOCK_SAMPLES;

size_t BytesOf(const Codec &codec, size_t samples) {
  return samples * static_cast<size_t>(codec.bits_per_code) / 8;
}

class CodeStreamSource final : public DecodingSource {
 public:
  CodeStreamSource(ByteSource &bytes, const CodeStreamLayout &layout)
      : DecodingSource(layout.format, layout.description, layout.frames, bytes.name()),
        bytes_(bytes),
        codec_(*layout.codec),
        decoder_(codec_),
        left_(layout.data_bytes),
        data_bytes_(layout.data_bytes),
        data_offset_(layout.data_offset) {}

 private:
  bool DecodeMore(std::vector<int16_t> &pcm) override {
    const size_t frame_bytes = BytesOf(codec_, kFrameSamples);
    const auto channels = static_cast<size_t>(format().channels);
    // One library frame at a time (60 ms), so that audio arriving through a
    // pipe comes out as it arrives; whole sample frames of every channel, at
    // most what the data chunk has left.
    size_t want = (frame_bytes + channels - 1) / channels * channels;
    if (left_) want = static_cast<size_t>(std::min<uint64_t>(want, *left_));
    chunk_.resize(want);
    size_t got = 0;
    while (got < want) {
      const size_t n = bytes_.Read(std::span<uint8_t>(chunk_).subspan(got));
      if (n == 0) break;
      got += n;
    }
    if (left_) *left_ -= got;
    read_ += got;
    for (size_t at = 0; at < got; at += frame_bytes) {
      DecodeFrame(std::span<const uint8_t>(chunk_).subspan(at, std::min(frame_bytes, got - at)),
                  pcm);
    }
    if (codec_.family == CodecFamily::kG711 && read_ % channels != 0) {
      pcm.resize(pcm.size() / channels * channels);
      throw Failure(name() + ": byte " + std::to_string(data_offset_ + read_) +
                    ": the data ends inside a frame of " + std::to_string(channels) + " channels");
    }
    if (got == want && want > 0) return true;
    // The end of the data: what is short, or what cannot be a whole frame.
    if (read_ == 0) throw Failure(name() + ": no audio data (the data is empty)");
    if (left_ && *left_ > 0) {
      throw Failure(name() + ": the data at byte " + std::to_string(data_offset_) + " declares " +
                    std::to_string(*data_bytes_) + " bytes; the file ends after " +
                    std::to_string(read_));
    }
    return false;
  }

  // Decodes up to one frame of code bytes; a short last frame is padded to
  // whole 80-sample blocks and cut back to its whole codes.
  void DecodeFrame(std::span<const uint8_t> codes, std::vector<int16_t> &pcm) {
    const size_t block_bytes = BytesOf(codec_, kBlock);
    const size_t padded = (codes.size() + block_bytes - 1) / block_bytes * block_bytes;
    frame_[0] = 0x00;  // control 0x0100: frame kind 1
    frame_[1] = 0x01;
    frame_[2] = static_cast<uint8_t>(padded / 2);
    frame_[3] = 0x00;
    std::copy(codes.begin(), codes.end(), frame_.begin() + 4);
    std::fill(frame_.begin() + 4 + static_cast<std::ptrdiff_t>(codes.size()),
              frame_.begin() + 4 + static_cast<std::ptrdiff_t>(padded), uint8_t{0});
    const ZT_VOICE_RESULT result = decoder_.Decode(frame_);
    if (result != ZT_SUCCESS) {
      throw Failure(name() + ": byte " + std::to_string(data_offset_ + read_) + ": " +
                    DescribeResult(result));
    }
    const auto samples = decoder_.samples();
    const size_t whole = codes.size() * 8 / static_cast<size_t>(codec_.bits_per_code);
    pcm.insert(pcm.end(), samples.begin(),
               samples.begin() + static_cast<std::ptrdiff_t>(std::min(whole, samples.size())));
  }

  ByteSource &bytes_;
  const Codec &codec_;
  FrameDecoder decoder_;
  std::optional<uint64_t> left_;
  std::optional<uint64_t> data_bytes_;
  uint64_t data_offset_;
  uint64_t read_ = 0;
  std::vector<uint8_t> chunk_;
  std::array<uint8_t, ZT_VOICE_MAX_FRAME_BYTES> frame_{};
};

}  // namespace

CodeStreamEncoder::CodeStreamEncoder(const Codec &codec) : codec_(codec), encoder_(codec) {}

void CodeStreamEncoder::Encode(std::span<const int16_t> samples, std::vector<uint8_t> &out) {
  while (!samples.empty()) {
    const size_t n = std::min(samples.size(), kFrameSamples - count_);
    std::copy_n(samples.begin(), n, pending_.begin() + static_cast<std::ptrdiff_t>(count_));
    count_ += n;
    samples = samples.subspan(n);
    if (count_ == kFrameSamples) EncodePending(out);
  }
}

void CodeStreamEncoder::EncodePending(std::vector<uint8_t> &out) {
  const auto payload = PayloadOf(encoder_.Encode(std::span<const int16_t>(pending_).first(count_)));
  out.insert(out.end(), payload.begin(), payload.end());
  count_ = 0;
}

void CodeStreamEncoder::Finish(std::vector<uint8_t> &out) {
  if (count_ == 0) return;
  const size_t n = count_;
  const auto bits = static_cast<size_t>(codec_.bits_per_code);
  // Whole payload words: 2 samples of G.711, 16 of G.726; the padding is
  // silence and its codes are cut off again.
  const size_t unit = codec_.family == CodecFamily::kG711 ? 2 : 16;
  const size_t padded = (n + unit - 1) / unit * unit;
  std::fill(pending_.begin() + static_cast<std::ptrdiff_t>(n),
            pending_.begin() + static_cast<std::ptrdiff_t>(padded), int16_t{0});
  const auto payload = PayloadOf(encoder_.Encode(std::span<const int16_t>(pending_).first(padded)));
  const size_t bytes = (n * bits + 7) / 8;
  out.insert(out.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(bytes));
  const size_t used_bits = n * bits % 8;
  if (used_bits != 0) {
    const auto keep = static_cast<uint8_t>((1u << used_bits) - 1);
    out.back() &= codec_.msb_first ? static_cast<uint8_t>(keep << (8 - used_bits)) : keep;
  }
  count_ = 0;
}

std::unique_ptr<PcmSource> OpenCodeStream(ByteSource &bytes, const CodeStreamLayout &layout) {
  return std::make_unique<CodeStreamSource>(bytes, layout);
}

}  // namespace zvoice
