/*
 * Encodes PCM into a .zvf file frame by frame. Write gathers samples into pending_ and encodes
 * each full frame. Finish pads and encodes a last partial frame, then passes the sample count to
 * the writer. The writer's header callback writes that count, or the unknown total when no totals
 * are given.
 */
#include <array>
#include <vector>

#include "codecs/frame_coder.h"
#include "containers/sink_parts.h"
#include "containers/zvf_stream.h"

namespace zvoice {
namespace {

class ZvfSink final : public PcmSink {
 public:
  ZvfSink(std::unique_ptr<OutputTarget> target, const Codec &codec, int frame_samples)
      : codec_(codec),
        frame_samples_(static_cast<size_t>(frame_samples)),
        encoder_(codec),
        writer_(std::move(target), [this](std::optional<ContainerTotals> totals) {
          ZvfHeader header{&codec_, static_cast<int>(frame_samples_), std::nullopt};
          if (totals) header.total_samples = totals->samples;
          const auto bytes = SerializeZvfHeader(header);
          return std::vector<uint8_t>(bytes.begin(), bytes.end());
        }) {}

  void Write(std::span<const int16_t> samples) override {
    // The count covers only real samples, so the total leaves out the silence Finish adds.
    samples_ += samples.size();
    while (!samples.empty()) {
      // Takes only what fits in the frame: with 160-sample frames, 100 pending and 300 given, 60
      // go in now.
      const size_t n = std::min(samples.size(), frame_samples_ - count_);
      std::copy_n(samples.begin(), n, pending_.begin() + static_cast<std::ptrdiff_t>(count_));
      count_ += n;
      samples = samples.subspan(n);
      if (count_ == frame_samples_) EncodePending();
    }
  }

  void Finish() override {
    if (count_ > 0) {
      // The last frame is padded with silence; the total trims it on decoding.
      std::fill(pending_.begin() + static_cast<std::ptrdiff_t>(count_),
                pending_.begin() + static_cast<std::ptrdiff_t>(frame_samples_), int16_t{0});
      count_ = frame_samples_;
      EncodePending();
    }
    writer_.Finish(samples_);
  }

 private:
  void EncodePending() {
    writer_.Write(encoder_.Encode(std::span<const int16_t>(pending_).first(count_)));
    // Resetting count_ starts the next frame at pending_'s front.
    count_ = 0;
  }

  const Codec &codec_;
  size_t frame_samples_;
  FrameEncoder encoder_;
  ContainerWriter writer_;
  std::array<int16_t, ZT_VOICE_MAX_SAMPLES> pending_{};
  size_t count_ = 0;
  uint64_t samples_ = 0;
};

}  // namespace

std::unique_ptr<PcmSink> MakeZvfSink(std::unique_ptr<OutputTarget> target, const Codec &codec,
                                     int frame_samples) {
  return std::make_unique<ZvfSink>(std::move(target), codec, frame_samples);
}

}  // namespace zvoice
