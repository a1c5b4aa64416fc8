/*
 * Reads and writes the streamed .zvf, whose total may be unknown. ParseZvfHeader checks the
 * 20-byte header taken with Peek. ZvfSource then skips it and decodes frames on demand: Read hands
 * out samples from pending_, and NextFrame reads, checks and decodes the next frame when pending_
 * runs out. The last frame is trimmed to the header's total. frames_read_ and frame_offset_ track
 * the frame being read, so every damage message names it.
 */
#include "containers/zvf_stream.h"

#include <algorithm>

#include "codecs/result_names.h"
#include "common/cli_error.h"
#include "containers/byte_order.h"

namespace zvoice {
namespace {

constexpr std::array<uint8_t, 4> kMagic{'Z', 'V', 'F', 'S'};

}  // namespace

bool LooksLikeZvf(std::span<const uint8_t> head) {
  return head.size() >= kMagic.size() && std::equal(kMagic.begin(), kMagic.end(), head.begin());
}

std::array<uint8_t, kZvfHeaderBytes> SerializeZvfHeader(const ZvfHeader &header) {
  std::array<uint8_t, kZvfHeaderBytes> bytes{};
  const std::span<uint8_t> out(bytes);
  std::copy(kMagic.begin(), kMagic.end(), bytes.begin());
  WriteLe(out.subspan(4, 2), kZvfVersion);
  WriteLe(out.subspan(6, 2), static_cast<uint64_t>(header.codec->type));
  WriteLe(out.subspan(8, 2), static_cast<uint64_t>(header.frame_samples));
  // An absent total is written as all ones, the unknown total.
  WriteLe(out.subspan(12, 8), header.total_samples.value_or(kZvfUnknownTotal));
  return bytes;
}

ZvfHeader ParseZvfHeader(std::span<const uint8_t> head, const std::string &name) {
  const std::string where = name + ": ";
  if (!LooksLikeZvf(head)) {
    throw Failure(where + "not a zvoice stream file (no \"ZVFS\" magic at byte 0)");
  }
  // The magic is checked first, so a short file without it is reported as not a stream file.
  if (head.size() < kZvfHeaderBytes) {
    throw Failure(where + "truncated stream file: " + std::to_string(head.size()) +
                  " bytes, the header takes " + std::to_string(kZvfHeaderBytes));
  }
  const uint64_t version = ReadLe(head.subspan(4, 2));
  if (version != kZvfVersion) {
    throw Failure(where + "stream format version " + std::to_string(version) +
                  " is not one this zvoice reads (version 1)");
  }
  const auto type = static_cast<int>(ReadLe(head.subspan(6, 2)));
  const Codec *codec = CodecOfType(type);
  if (codec == nullptr) throw Failure(where + "unknown codec type " + std::to_string(type));
  const auto frame_samples = static_cast<int>(ReadLe(head.subspan(8, 2)));
  if (!FrameSizeWorks(*codec, frame_samples)) {
    throw Failure(where + "frames of " + std::to_string(frame_samples) + " samples do not suit " +
                  codec->name + ", which takes " + FrameSizeRule(*codec));
  }
  const uint64_t total = ReadLe(head.subspan(12, 8));
  ZvfHeader header{codec, frame_samples, std::nullopt};
  // An all-ones total reads back as unknown.
  if (total != kZvfUnknownTotal) header.total_samples = total;
  return header;
}

ZvfSource::ZvfSource(ByteSource &bytes)
    : bytes_(bytes),
      header_(ParseZvfHeader(bytes.Peek(kZvfHeaderBytes), bytes.name())),
      decoder_(*header_.codec) {
  // Peek leaves the position, so the header is skipped only once it has parsed.
  bytes_.Skip(kZvfHeaderBytes);
  if (header_.total_samples) {
    // With an unknown total frame_count_ stays empty, and frames are read to the end of the
    // stream.
    frame_count_ = FramesFor(*header_.total_samples, header_.frame_samples);
  }
}

std::string ZvfSource::Describe() const {
  const std::string size = std::to_string(header_.frame_samples) + " samples";
  std::string frames = "frames of " + size + ", length not given (written to a pipe)";
  if (frame_count_) {
    frames =
        std::to_string(*frame_count_) + (*frame_count_ == 1 ? " frame of " : " frames of ") + size;
  }
  return std::string("zvoice stream file, ") + header_.codec->name + ", " + frames;
}

size_t ZvfSource::Read(std::span<int16_t> out) {
  // Returns 0 only at the end; one call gives at most one frame's samples, so callers loop.
  if (pending_.empty() && !NextFrame()) return 0;
  const size_t n = std::min(out.size(), pending_.size());
  std::copy_n(pending_.begin(), n, out.begin());
  pending_ = pending_.subspan(n);
  return n;
}

void ZvfSource::Damage(const std::string &what) const {
  throw Failure(bytes_.name() + ": frame " + std::to_string(frames_read_) + " at byte " +
                std::to_string(frame_offset_) + ": " + what);
}

bool ZvfSource::NextFrame() {
  while (pending_.empty()) {
    const std::span<const uint8_t> head = bytes_.Peek(4);
    if (frame_count_ && frames_read_ == *frame_count_) {
      if (head.empty()) return false;
      // Skipping as far as possible consumes the rest of the input; the count it returns goes into
      // the message.
      const uint64_t extra = bytes_.Skip(~uint64_t{0});
      throw Failure(bytes_.name() + ": byte " + std::to_string(frame_offset_) + ": " +
                    std::to_string(extra) + " bytes after the last frame; the header's " +
                    std::to_string(*header_.total_samples) + " samples fill " +
                    std::to_string(*frame_count_) + " frames");
    }
    if (head.empty()) {
      // With no known total, an end at a frame boundary is the normal end of the stream.
      if (!frame_count_) return false;
      Damage("missing: the file ends after " + std::to_string(frames_read_) + " of " +
             std::to_string(*frame_count_) + " frames");
    }
    // Peek gave 1 to 3 bytes: too few for a frame header.
    if (head.size() < 4) Damage("truncated: the file ends inside the frame header");
    const size_t size = FrameBytes(head);
    frame_.resize(size);
    const size_t got = bytes_.Read(frame_);
    if (got < size) {
      Damage("truncated: the frame needs " + std::to_string(size) + " bytes, the file has " +
             std::to_string(got) + " left");
    }
    const ZT_VOICE_RESULT result = decoder_.Decode(frame_);
    if (result != ZT_SUCCESS) Damage(DescribeResult(result));
    const auto samples = decoder_.samples();
    // Each frame must decode to exactly the header's frame size, or the frame count and the
    // trimming of the last frame would be off.
    if (samples.size() != static_cast<size_t>(header_.frame_samples)) {
      Damage("decodes to " + std::to_string(samples.size()) +
             " samples, the stream's frames hold " + std::to_string(header_.frame_samples));
    }
    if (first_frame_bytes_ == 0) first_frame_bytes_ = size;
    ++frames_read_;
    // The offset moves only after the checks above, so each Damage call names the start of the
    // failing frame.
    frame_offset_ += size;
    uint64_t keep = samples.size();
    if (header_.total_samples) {
      // With a total of 500 and 160-sample frames there are 4 frames; the last keeps 500 - 480 =
      // 20 samples.
      keep = std::min<uint64_t>(keep, *header_.total_samples - delivered_);
    }
    delivered_ += keep;
    pending_ = samples.first(static_cast<size_t>(keep));
  }
  return true;
}

}  // namespace zvoice
