// Packet loss concealment on decoded speech, for any codec: a lost stretch
// is filled by repeating the last pitch period of the signal before it (then
// the last two, then three periods, so that longer gaps do not buzz), joined
// to the signal on both sides by overlap-add, faded out from 10 ms into the
// gap at 20 % per 10 ms, and silent from 60 ms on.
//
// Received audio passes through unchanged: a stream without losses comes out
// exactly as it went in. The last few milliseconds before a gap are amended
// by the overlap-add at its start, so the concealer holds them back until it
// knows whether a gap follows (this is a delay of the output inside the
// concealer only: the caller gets the same number of samples at the end).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace zvoice {

class LossConcealer {
 public:
  // `rate` in Hz; the pitch search and the timings scale with it.
  explicit LossConcealer(int rate = 8000);

  // Audio that arrived.
  void Received(std::span<const int16_t> samples);
  // `count` samples that were lost.
  void Lost(size_t count);
  // Makes every sample ready (the end of the stream).
  void Flush();

  // Samples that later calls no longer change, in order.
  std::span<const int16_t> ready() const {
    return std::span<const int16_t>(out_).subspan(consumed_, out_.size() - consumed_ - held_);
  }
  // Drops the first `count` ready samples once they are taken.
  void Consume(size_t count);

  // Samples concealed so far.
  uint64_t concealed() const { return concealed_; }

 private:
  int16_t Synthesize();  // the next sample of the gap's signal
  void StartGap();

  // Timings in samples at the concealer's rate.
  int min_pitch_;
  int max_pitch_;
  int window_;        // correlation window of the pitch search
  int history_size_;  // enough for three of the longest periods and the window
  int step_;          // 10 ms: one more period, 20 % more attenuation
  int silent_after_;  // 60 ms

  // The output: samples consumed (kept as the history a gap starts from),
  // then ready ones, then the held ones.
  std::vector<int16_t> out_;
  size_t consumed_ = 0;
  size_t held_ = 0;              // the last samples of out_, which a gap may amend
  std::vector<int16_t> linear_;  // the history with silence before the first sample
  std::vector<int16_t> even_;    // every second sample of it, for the coarse search
  std::vector<int16_t> before_;

  // The gap in progress.
  bool in_gap_ = false;
  size_t gap_ = 0;  // samples of the gap so far
  int pitch_ = 0;
  std::vector<int16_t> periods_;  // the last three periods before the gap, oldest first
  int periods_used_ = 1;
  size_t phase_ = 0;                // position in the used periods
  int overlap_ = 0;                 // samples of the overlap-add at each joint
  std::vector<int16_t> fade_from_;  // the old continuation while a joint fades
  size_t fade_at_ = 0;
  uint64_t concealed_ = 0;
};

}  // namespace zvoice
