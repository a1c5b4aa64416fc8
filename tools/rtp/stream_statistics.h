// Receiver statistics of one RTP stream, counted as RFC 3550 (A.1, A.3, A.8)
// and protocol analysers count them: sequence numbers extended over their
// wrap, lost = expected - received (duplicates are received packets, so they
// are counted apart and may make lost negative), interarrival jitter in
// timestamp units smoothed by 1/16.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>

namespace zvoice::rtp {

// How long a packet may come after a later one before it is too late to be
// put back in order: the reordering window of extraction too.
inline constexpr int64_t kReorderWindowUs = 500'000;

class StreamStatistics {
 public:
  enum class Arrival { kInOrder, kReordered, kLate, kDuplicate };

  // Counts one packet; `clock_rate` is the payload's timestamp rate.
  Arrival Add(uint16_t sequence, uint32_t timestamp, int64_t arrival_us, int clock_rate);

  uint64_t received() const { return received_; }
  // Sequence numbers from the first to the highest.
  uint64_t expected() const { return received_ == 0 ? 0 : uint64_t(max_ - base_ + 1); }
  int64_t lost() const { return int64_t(expected()) - int64_t(received_); }
  uint64_t duplicates() const { return duplicates_; }
  uint64_t reordered() const { return reordered_; }
  uint64_t late() const { return late_; }
  // Interarrival jitter in milliseconds: the last value and the largest.
  double jitter_ms() const { return jitter_ms_; }
  double max_jitter_ms() const { return max_jitter_ms_; }
  // Largest gap between arrivals, in milliseconds.
  double max_delta_ms() const { return max_delta_us_ / 1000.0; }

  // The extended form of `sequence` next to the highest seen so far.
  int64_t Extend(uint16_t sequence) const;

 private:
  static constexpr int kHistory = 4096;  // sequence numbers remembered for duplicates
  uint64_t received_ = 0;
  int64_t base_ = 0;
  int64_t max_ = 0;
  uint64_t duplicates_ = 0;
  uint64_t reordered_ = 0;
  uint64_t late_ = 0;
  std::bitset<kHistory> seen_;
  double transit_ = 0;
  double jitter_ = 0;  // timestamp units
  double jitter_ms_ = 0;
  double max_jitter_ms_ = 0;
  int64_t last_arrival_us_ = 0;
  int64_t max_delta_us_ = 0;
  // Arrival times at which the highest sequence number grew, for "late".
  std::deque<std::pair<int64_t, int64_t>> advances_;
  int64_t played_ = -1;  // highest sequence number older than the window
};

}  // namespace zvoice::rtp
