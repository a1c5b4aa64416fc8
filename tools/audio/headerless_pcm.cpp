/*
 * Reads headerless PCM in four sample encodings from a ByteSource and turns each sample into 16
 * bits. The kEncodings table gives each encoding's name for parsing, its description for messages
 * and its byte width, which sets the frame size used to split reads. OpenHeaderlessPcm checks the
 * layout before building a HeaderlessPcmSource. Its Read converts whole frames and turns a
 * trailing part-frame into damage, reported after those frames.
 */
#include "audio/headerless_pcm.h"

#include <bit>
#include <cstring>
#include <vector>

#include "audio/sample_convert.h"
#include "common/cli_error.h"

namespace zvoice {
namespace {

struct EncodingInfo {
  SampleEncoding encoding;
  const char *name;
  const char *description;
  size_t bytes;
};

constexpr EncodingInfo kEncodings[] = {
    {SampleEncoding::kS16le, "s16le", "signed 16-bit little-endian", 2},
    {SampleEncoding::kS16be, "s16be", "signed 16-bit big-endian", 2},
    {SampleEncoding::kU8, "u8", "unsigned 8-bit", 1},
    {SampleEncoding::kF32le, "f32le", "32-bit float little-endian", 4},
};

const EncodingInfo &InfoOf(SampleEncoding encoding) {
  for (const EncodingInfo &info : kEncodings) {
    if (info.encoding == encoding) return info;
  }
  // Returns the first entry when no entry matches.
  return kEncodings[0];
}

std::string Count(size_t n, const char *what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

class HeaderlessPcmSource final : public PcmSource {
 public:
  // Keeps a reference to `bytes`, which must outlive the source. The frame size is the sample
  // width times the channel count, for example 4 bytes for stereo s16le.
  HeaderlessPcmSource(ByteSource &bytes, const HeaderlessPcm &layout)
      : bytes_(bytes),
        layout_(layout),
        sample_bytes_(InfoOf(layout.encoding).bytes),
        frame_bytes_(sample_bytes_ * static_cast<size_t>(layout.format.channels)) {}

  PcmFormat format() const override { return layout_.format; }

  size_t Read(std::span<int16_t> out) override {
    // Once damage is recorded, every later call throws it again.
    if (damage_) throw Failure(*damage_);
    const size_t channels = static_cast<size_t>(layout_.format.channels);
    // Only whole frames of `out` are requested, so a read ends inside a frame only when the input
    // itself does.
    const size_t frames = out.size() / channels;
    buffer_.resize(frames * frame_bytes_);
    const uint64_t start = bytes_.offset();
    const size_t got = bytes_.Read(buffer_);
    // For example, stereo s16le with 10 bytes read gives 2 whole frames and 2 leftover bytes,
    // reported at byte start + 8.
    const size_t whole = got / frame_bytes_;
    if (got % frame_bytes_ != 0) {
      // Read() is short only at the end: what is left is part of a frame.
      damage_ = "'" + bytes_.name() + "' ends in a part-frame of " +
                Count(got % frame_bytes_, "byte") + " at byte " +
                std::to_string(start + whole * frame_bytes_) + " (a frame is " +
                Count(frame_bytes_, "byte") + ")";
      // When whole frames come before the fragment, they are returned now and the next call throws
      // the stored message; when none do, it is thrown at once.
      if (whole == 0) throw Failure(*damage_);
    }
    const size_t samples = whole * channels;
    for (size_t i = 0; i < samples; ++i) out[i] = Convert(buffer_.data() + i * sample_bytes_);
    return samples;
  }

  std::string Describe() const override {
    const int channels = layout_.format.channels;
    return std::string("headerless PCM, ") + InfoOf(layout_.encoding).description + ", " +
           std::to_string(channels) + (channels == 1 ? " channel, " : " channels, ") +
           std::to_string(layout_.format.rate) + " Hz";
  }

  uint64_t clipped() const override { return clipped_; }

 private:
  int16_t Convert(const uint8_t *p) {
    switch (layout_.encoding) {
      case SampleEncoding::kS16le:
        // Little-endian: bytes 0x34 then 0x12 give 0x1234, and the cast to int16_t gives values
        // with the top bit set their negative sign.
        return static_cast<int16_t>(p[0] | p[1] << 8);
      case SampleEncoding::kS16be:
        return static_cast<int16_t>(p[1] | p[0] << 8);
      case SampleEncoding::kU8:
        // Unsigned 8-bit has its zero at 128: 128 gives 0, 0 gives -32768 and 255 gives 32512.
        return static_cast<int16_t>((p[0] - 128) * 256);
      case SampleEncoding::kF32le: {
        // The bytes are assembled little-endian, whatever the host's byte order, before being
        // taken as a float.
        const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
        return ClipToSample(std::bit_cast<float>(bits), clipped_);
      }
    }
    return 0;
  }

  ByteSource &bytes_;
  HeaderlessPcm layout_;
  size_t sample_bytes_;
  size_t frame_bytes_;
  std::vector<uint8_t> buffer_;
  std::optional<std::string> damage_;
  uint64_t clipped_ = 0;
};

}  // namespace

SampleEncoding ParseSampleEncoding(std::string_view name) {
  for (const EncodingInfo &info : kEncodings) {
    if (name == info.name) return info.encoding;
  }
  throw UsageError("unknown PCM format '" + std::string(name) +
                   "' (use s16le, s16be, u8 or f32le)");
}

std::unique_ptr<PcmSource> OpenHeaderlessPcm(ByteSource &bytes, const HeaderlessPcm &layout) {
  // A positive rate and channel count keep frame_bytes_ nonzero, which Read divides by.
  if (layout.format.rate <= 0)
    throw UsageError("the sample rate of headerless PCM must be positive");
  if (layout.format.channels <= 0) {
    throw UsageError("the channel count of headerless PCM must be positive");
  }
  return std::make_unique<HeaderlessPcmSource>(bytes, layout);
}

}  // namespace zvoice
