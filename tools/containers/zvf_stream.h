// The voice-frame stream file (.zvf), read and written as a stream.
//
//   bytes  0-3   magic "ZVFS"
//   bytes  4-5   format version, 1
//   bytes  6-7   codec type (the library's type number)
//   bytes  8-9   samples per frame
//   bytes 10-11  0, reserved
//   bytes 12-19  total sample count; all ones (kZvfUnknownTotal) when the
//                file was written to a pipe and the count was not known
//
// All fields are unsigned little-endian. The library's frames follow back to
// back, each 4 + 2 * length bytes: ceil(total / samples per frame) of them,
// the last padded with silence, which decoding trims to the total. With an
// unknown total every frame is kept, to the end of the stream.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/pcm_source.h"
#include "codecs/codec_catalog.h"
#include "codecs/frame_coder.h"
#include "streams/byte_source.h"

namespace zvoice {

inline constexpr size_t kZvfHeaderBytes = 20;
inline constexpr uint16_t kZvfVersion = 1;
inline constexpr uint64_t kZvfUnknownTotal = ~uint64_t{0};

struct ZvfHeader {
  const Codec *codec = nullptr;
  int frame_samples = 0;
  std::optional<uint64_t> total_samples;  // nullopt: unknown
};

// True when `head` starts with "ZVFS".
bool LooksLikeZvf(std::span<const uint8_t> head);

std::array<uint8_t, kZvfHeaderBytes> SerializeZvfHeader(const ZvfHeader &header);

// Checks a header: throws a failure naming `name` for a file too short to
// hold one, a wrong magic or version, an unknown codec or a frame size that
// the codec does not decode.
ZvfHeader ParseZvfHeader(std::span<const uint8_t> head, const std::string &name);

// The decoded audio of a .zvf, frame by frame. Every damage, of the file's
// structure or of a frame the library refuses, is reported in one way,
// "NAME: frame N at byte B: WHAT", and the first one met is the one
// reported; `zvoice decode` and `zvoice info` both read through this class.
class ZvfSource final : public PcmSource {
 public:
  // Reads and checks the header at the current position of `bytes`.
  explicit ZvfSource(ByteSource &bytes);

  PcmFormat format() const override { return {8000, 1}; }
  size_t Read(std::span<int16_t> out) override;
  std::string Describe() const override;
  std::optional<uint64_t> declared_frames() const override { return header_.total_samples; }

  const ZvfHeader &header() const { return header_; }
  // Frames read so far, and the bytes of the first one (0 before it).
  uint64_t frames_read() const { return frames_read_; }
  size_t first_frame_bytes() const { return first_frame_bytes_; }

 private:
  bool NextFrame();
  [[noreturn]] void Damage(const std::string &what) const;

  ByteSource &bytes_;
  ZvfHeader header_;
  FrameDecoder decoder_;
  std::optional<uint64_t> frame_count_;  // from the total, when known
  uint64_t frames_read_ = 0;
  uint64_t frame_offset_ = kZvfHeaderBytes;  // where the frame being read starts
  size_t first_frame_bytes_ = 0;
  uint64_t delivered_ = 0;
  std::vector<uint8_t> frame_;
  std::span<const int16_t> pending_;
};

}  // namespace zvoice
