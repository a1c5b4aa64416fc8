/*
 * Buffers incoming audio until whole frames exist, then codes each block in three steps: encode,
 * mark frames lost through the loss model, and decode the rest. With loss, received and lost
 * frames then pass through the concealer. Encode and decode are each timed: the first pass runs on
 * the real coder, and repeats run on copies of the state saved before the block, so the stream's
 * state advances exactly once per block. Finish must be the last call, since it pads the remainder
 * and flushes the concealer.
 */
#include "compare/coding_stage.h"

#include <algorithm>

#include "audio/codec_input.h"
#include "common/cli_error.h"

namespace zvoice {

CodingStage::CodingStage(const Codec &codec, int frame_samples, std::unique_ptr<FrameLoss> loss)
    : codec_(codec),
      frame_samples_(static_cast<size_t>(frame_samples)),
      encoder_(codec),
      decoder_(codec),
      loss_(std::move(loss)) {
  // The concealer exists only with a loss model; without one, decoded samples go straight to
  // `out`.
  if (loss_) concealer_ = std::make_unique<LossConcealer>(kCodecRate);
}

void CodingStage::Feed(std::span<const int16_t> input, std::vector<int16_t> &out) {
  pending_.insert(pending_.end(), input.begin(), input.end());
  // Frame 160 and 500 pending samples give 480 coded now and 20 kept for later.
  const size_t whole = pending_.size() / frame_samples_ * frame_samples_;
  Code(std::span<const int16_t>(pending_).first(whole), whole, out);
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(whole));
}

void CodingStage::Finish(std::vector<int16_t> &out) {
  if (!pending_.empty()) {
    const size_t real = pending_.size();
    // Pads 20 leftover samples with 140 zeros. Passing `real` as keep means only the 20 reach
    // `out`.
    pending_.resize(frame_samples_, 0);
    Code(pending_, real, out);
    pending_.clear();
  }
  if (concealer_) {
    concealer_->Flush();
    TakeConcealed(out);
  }
}

void CodingStage::Code(std::span<const int16_t> input, size_t keep, std::vector<int16_t> &out) {
  if (input.empty()) return;
  const size_t frames = input.size() / frame_samples_;
  stream_.clear();
  // The saved state lets each repeated timing pass start from the same point without moving
  // encoder_ on.
  const FrameEncoder encoder_before = encoder_;
  encode_.Time(input.size(), [&](bool real) {
    FrameEncoder copy = encoder_before;
    FrameEncoder &encoder = real ? encoder_ : copy;
    for (size_t at = 0; at < input.size(); at += frame_samples_) {
      const auto frame = encoder.Encode(input.subspan(at, frame_samples_));
      if (real) stream_.insert(stream_.end(), frame.begin(), frame.end());
    }
  });
  // Frames of a block are taken to be equal in size. For example, 492 bytes over 3 frames gives
  // 164, used below as the stride for finding each frame.
  frame_bytes_ = stream_.size() / frames;

  lost_.assign(frames, 0);
  // One NextLost call per frame, in frame order.
  if (loss_) std::generate(lost_.begin(), lost_.end(), [&] { return loss_->NextLost(); });
  decoded_.clear();
  const FrameDecoder decoder_before = decoder_;
  decode_.Time(input.size(), [&](bool real) {
    FrameDecoder copy = decoder_before;
    FrameDecoder &decoder = real ? decoder_ : copy;
    for (size_t frame = 0; frame < frames; ++frame) {
      // A dropped frame is never decoded, so the decoder state misses it as a receiver's would.
      if (lost_[frame]) continue;
      const ZT_VOICE_RESULT result =
          decoder.Decode(std::span(stream_).subspan(frame * frame_bytes_));
      // A decode that succeeds but yields a different sample count also counts as a failure.
      if (result != ZT_SUCCESS || decoder.samples().size() != frame_samples_) {
        throw Failure("round trip failed at frame " + std::to_string(frame) + " of a block");
      }
      if (real) decoded_.insert(decoded_.end(), decoder.samples().begin(), decoder.samples().end());
    }
  });

  if (!concealer_) {
    // Without loss decoded_ holds every frame, and `keep` trims the padding of the final block.
    out.insert(out.end(), decoded_.begin(), decoded_.begin() + static_cast<std::ptrdiff_t>(keep));
    return;
  }
  // Received frames in order, the lost ones concealed; only the first
  // `keep` samples of the block count.
  size_t taken = 0;
  // Stops once a frame starts past `keep`. With keep 20 and frame 160, frame 0 passes 20 samples.
  // `taken` moves a whole frame because decoded_ holds complete frames, and only the received
  // ones.
  for (size_t frame = 0; frame < frames && frame * frame_samples_ < keep; ++frame) {
    const size_t length = std::min(frame_samples_, keep - frame * frame_samples_);
    if (lost_[frame]) {
      concealer_->Lost(length);
    } else {
      concealer_->Received(std::span<const int16_t>(decoded_).subspan(taken, length));
      taken += frame_samples_;
    }
  }
  TakeConcealed(out);
}

void CodingStage::TakeConcealed(std::vector<int16_t> &out) {
  const std::span<const int16_t> ready = concealer_->ready();
  out.insert(out.end(), ready.begin(), ready.end());
  // Consuming what was copied keeps the same samples from being appended twice.
  concealer_->Consume(ready.size());
}

}  // namespace zvoice
