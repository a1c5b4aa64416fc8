// One codec of a comparison row: the audio is coded in frames and decoded
// again, as it arrives. Frames that a lossy link drops never reach the
// decoder; the gap is concealed as a receiver would.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "codecs/codec_catalog.h"
#include "codecs/frame_coder.h"
#include "compare/coding_timing.h"
#include "compare/frame_loss.h"
#include "concealment/loss_concealer.h"

namespace zvoice {

class CodingStage {
 public:
  // `loss` may be null: every frame arrives.
  CodingStage(const Codec &codec, int frame_samples, std::unique_ptr<FrameLoss> loss);

  const Codec &codec() const { return codec_; }
  int frame_samples() const { return static_cast<int>(frame_samples_); }
  size_t frame_bytes() const { return frame_bytes_; }
  const CodingTiming &encode_timing() const { return encode_; }
  const CodingTiming &decode_timing() const { return decode_; }
  uint64_t concealed_samples() const { return concealer_ ? concealer_->concealed() : 0; }

  // Codes `input` and appends to `out` the decoded audio that is ready; all
  // of it arrives, in order, by Finish(). Throws a failure when a frame does
  // not decode.
  void Feed(std::span<const int16_t> input, std::vector<int16_t> &out);
  // Codes what is left, padded to a whole frame with silence, and appends
  // the rest of the decoded audio without the padding.
  void Finish(std::vector<int16_t> &out);

 private:
  // Codes whole frames and appends the first `keep` decoded samples.
  void Code(std::span<const int16_t> input, size_t keep, std::vector<int16_t> &out);
  // Moves what the concealer has made ready to `out`.
  void TakeConcealed(std::vector<int16_t> &out);

  const Codec &codec_;
  size_t frame_samples_;
  FrameEncoder encoder_;
  FrameDecoder decoder_;
  std::unique_ptr<FrameLoss> loss_;
  std::unique_ptr<LossConcealer> concealer_;  // with loss only
  std::vector<int16_t> pending_;              // input short of a whole frame
  std::vector<uint8_t> stream_;               // the frames of one block
  std::vector<uint8_t> lost_;                 // per frame of the block: dropped
  std::vector<int16_t> decoded_;
  size_t frame_bytes_ = 0;
  CodingTiming encode_;
  CodingTiming decode_;
};

}  // namespace zvoice
