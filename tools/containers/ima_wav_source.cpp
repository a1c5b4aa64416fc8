/*
 * Reads an IMA ADPCM WAV's data one block per DecodeMore call, bounded by the declared data size
 * when there is one. It checks each block's length and decodes it into DecodingSource's buffer.
 * The bytes read and the bytes left live in the object, so each call picks up where the last
 * ended.
 */
#include "containers/ima_wav_source.h"

#include <algorithm>
#include <vector>

#include "common/cli_error.h"
#include "containers/decoding_source.h"
#include "containers/ima_block.h"

namespace zvoice {
namespace {

class ImaWavSource final : public DecodingSource {
 public:
  ImaWavSource(ByteSource &bytes, const ImaWavLayout &layout)
      : DecodingSource({static_cast<int>(layout.rate), 1},
                       "WAV, IMA ADPCM, blocks of " + std::to_string(layout.block_bytes) +
                           " bytes, 1 channel, " + std::to_string(layout.rate) + " Hz",
                       layout.frames, bytes.name()),
        bytes_(bytes),
        layout_(layout),
        left_(layout.data_bytes),
        block_(layout.block_bytes) {}

 private:
  bool DecodeMore(std::vector<int16_t> &pcm) override {
    size_t want = block_.size();
    // When the declared size runs out mid-block, the last read asks only for what remains.
    if (left_) want = static_cast<size_t>(std::min<uint64_t>(want, *left_));
    size_t got = 0;
    // The byte source may return less than asked before its end, so reads repeat until it returns
    // zero.
    while (got < want) {
      const size_t n = bytes_.Read(std::span<uint8_t>(block_).subspan(got, want - got));
      if (n == 0) break;
      got += n;
    }
    // Taken before read_ grows, so messages give the block's first byte in the file.
    const uint64_t at = layout_.data_offset + read_;
    read_ += got;
    if (left_) *left_ -= got;
    if (got == 0) {
      if (read_ == 0) throw Failure(name() + ": no audio data (the data is empty)");
      if (left_ && *left_ > 0) ThrowShortData();
      return false;
    }
    // Only 4 + 4k bytes decode: 260 passes, while 258 and 3 are truncated.
    if (got < 4 || (got - 4) % 4 != 0) {
      throw Failure(name() + ": block " + std::to_string(blocks_) + " at byte " +
                    std::to_string(at) + ": truncated: " + std::to_string(got) + " of " +
                    std::to_string(block_.size()) + " bytes");
    }
    DecodeImaBlock(std::span<const uint8_t>(block_).first(got), pcm);
    ++blocks_;
    return true;
  }

  [[noreturn]] void ThrowShortData() const {
    throw Failure(name() + ": the data at byte " + std::to_string(layout_.data_offset) +
                  " declares " + std::to_string(*layout_.data_bytes) +
                  " bytes; the file ends after " + std::to_string(read_));
  }

  ByteSource &bytes_;
  ImaWavLayout layout_;
  std::optional<uint64_t> left_;
  std::vector<uint8_t> block_;
  uint64_t read_ = 0;
  uint64_t blocks_ = 0;
};

}  // namespace

std::unique_ptr<PcmSource> OpenImaWav(ByteSource &bytes, const ImaWavLayout &layout) {
  return std::make_unique<ImaWavSource>(bytes, layout);
}

}  // namespace zvoice
