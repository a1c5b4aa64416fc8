/*
 * Buffers mono samples until a block is full, encodes it through one ImaBlockEncoder so the step
 * index runs on across blocks, and writes the bytes through a WAV ContainerWriter. Finish pads a
 * partial last block and encodes it. It then gives the writer the count of samples actually
 * received, not the padded count.
 */
#include <array>
#include <vector>

#include "containers/coded_formats.h"
#include "containers/ima_block.h"
#include "containers/sink_parts.h"
#include "zelt_voice_engine.h"

namespace zvoice {
namespace {

class ImaWavSink final : public PcmSink {
 public:
  explicit ImaWavSink(std::unique_ptr<OutputTarget> target)
      : writer_(
            MakeWavWriter(std::move(target), CodedWavFormat(*CodecOfType(ZT_VOICE_ADPCM_LEAD)))) {}

  void Write(std::span<const int16_t> samples) override {
    // Counted before buffering and never padded, so the header's totals give the true length.
    samples_ += samples.size();
    while (!samples.empty()) {
      const size_t n = std::min(samples.size(), kImaBlockSamples - count_);
      std::copy_n(samples.begin(), n, pending_.begin() + static_cast<std::ptrdiff_t>(count_));
      count_ += n;
      samples = samples.subspan(n);
      if (count_ == kImaBlockSamples) EncodePending();
    }
  }

  void Finish() override {
    if (count_ > 0) {
      // The last block ends after the 4-byte word of codes that holds the
      // last sample: readers that ignore fact decode a short block whole.
      const size_t padded = 1 + (count_ - 1 + 7) / 8 * 8;
      // Example: 10 leftover samples pad to 1 + (9 + 7) / 8 * 8 = 17, with zeros in slots 10 to
      // 16, fitting the encoder's 1 + 8k rule.
      std::fill(pending_.begin() + static_cast<std::ptrdiff_t>(count_),
                pending_.begin() + static_cast<std::ptrdiff_t>(padded), int16_t{0});
      count_ = padded;
      EncodePending();
    }
    writer_.Finish(samples_);
  }

 private:
  void EncodePending() {
    block_.clear();
    encoder_.Encode(std::span<const int16_t>(pending_).first(count_), block_);
    writer_.Write(block_);
    count_ = 0;
  }

  ContainerWriter writer_;
  ImaBlockEncoder encoder_;
  std::array<int16_t, kImaBlockSamples> pending_{};
  size_t count_ = 0;
  uint64_t samples_ = 0;
  std::vector<uint8_t> block_;
};

}  // namespace

std::unique_ptr<PcmSink> MakeImaWavSink(std::unique_ptr<OutputTarget> target) {
  return std::make_unique<ImaWavSink>(std::move(target));
}

}  // namespace zvoice
