/*
 * Holds one DecodeMore batch at a time and serves it to Read in frame-aligned pieces. It trims the
 * batch to keep_frames_ and stores any decoding exception, so that Read throws it only once the
 * samples decoded before it are used up.
 */
#include "containers/decoding_source.h"

#include <algorithm>

#include "common/cli_error.h"

namespace zvoice {

DecodingSource::DecodingSource(PcmFormat format, std::string description,
                               std::optional<uint64_t> keep_frames, std::string name)
    : format_(format),
      description_(std::move(description)),
      keep_frames_(keep_frames),
      name_(std::move(name)) {}

void DecodingSource::Refill() {
  pcm_.clear();
  pos_ = 0;
  // Loops because a decode may add no samples without ending; after a throw, the samples it
  // appended before throwing are still served.
  while (pcm_.empty() && !ended_ && !damage_) {
    try {
      ended_ = !DecodeMore(pcm_);
    } catch (...) {
      damage_ = std::current_exception();
    }
    const auto channels = static_cast<uint64_t>(format_.channels);
    const uint64_t frames = pcm_.size() / channels;
    // Beyond the declared count lies padding.
    if (keep_frames_ && decoded_frames_ + frames > *keep_frames_) {
      // Example: keep 1000, 900 decoded so far and 200 new frames, so pcm_ is cut to 100 frames;
      // once 1000 are reached, new frames are cut to none.
      pcm_.resize(static_cast<size_t>((*keep_frames_ - std::min(decoded_frames_, *keep_frames_)) *
                                      channels));
    }
    decoded_frames_ += frames;
  }
  if (ended_ && !damage_ && pcm_.empty() && keep_frames_ && decoded_frames_ < *keep_frames_) {
    damage_ = std::make_exception_ptr(
        Failure(name_ + ": the header declares " + std::to_string(*keep_frames_) +
                " samples, the data holds " + std::to_string(decoded_frames_)));
  }
}

size_t DecodingSource::Read(std::span<int16_t> out) {
  if (pos_ == pcm_.size()) Refill();
  if (pos_ == pcm_.size()) {
    if (damage_) std::rethrow_exception(damage_);
    return 0;
  }
  const auto channels = static_cast<size_t>(format_.channels);
  // Whole frames only: 7 slots of stereo take at most 6 samples.
  const size_t room = out.size() / channels * channels;
  const size_t n = std::min(room, pcm_.size() - pos_);
  std::copy_n(pcm_.begin() + static_cast<std::ptrdiff_t>(pos_), n, out.begin());
  pos_ += n;
  return n;
}

}  // namespace zvoice
