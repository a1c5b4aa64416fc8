#include "rtp/stream_statistics.h"

#include <cmath>

namespace zvoice::rtp {
namespace {

size_t Slot(int64_t ext, int history) {
  return static_cast<size_t>(((ext % history) + history) % history);
}

}  // namespace

int64_t StreamStatistics::Extend(uint16_t sequence) const {
  return max_ + static_cast<int16_t>(static_cast<uint16_t>(sequence - static_cast<uint16_t>(max_)));
}

StreamStatistics::Arrival StreamStatistics::Add(uint16_t sequence, uint32_t timestamp,
                                                int64_t arrival_us, int clock_rate) {
  // Jitter (RFC 3550 A.8) on every packet in arrival order.
  const double arrival = static_cast<double>(arrival_us) * clock_rate / 1e6;
  const double transit = arrival - static_cast<double>(timestamp);
  if (received_ == 0) {
    base_ = max_ = sequence;
    transit_ = transit;
    last_arrival_us_ = arrival_us;
    received_ = 1;
    seen_.set(Slot(max_, kHistory));
    advances_.emplace_back(arrival_us, max_);
    return Arrival::kInOrder;
  }
  // The difference of two timestamps is taken modulo 2^32 (nothing to take
  // within half of that either way, the common case).
  double d = transit - transit_;
  if (std::fabs(d) > 2147483648.0) d = std::remainder(d, 4294967296.0);
  transit_ = transit;
  jitter_ += (std::fabs(d) - jitter_) / 16;
  jitter_ms_ = jitter_ * 1000.0 / clock_rate;
  if (jitter_ms_ > max_jitter_ms_) max_jitter_ms_ = jitter_ms_;
  if (arrival_us - last_arrival_us_ > max_delta_us_) max_delta_us_ = arrival_us - last_arrival_us_;
  last_arrival_us_ = arrival_us;

  ++received_;
  while (!advances_.empty() && advances_.front().first <= arrival_us - kReorderWindowUs) {
    played_ = advances_.front().second;
    advances_.pop_front();
  }
  const int64_t ext = Extend(sequence);
  if (ext > max_) {
    for (int64_t s = max_ + 1; s <= ext && s <= max_ + kHistory; ++s) {
      seen_.reset(Slot(s, kHistory));
    }
    max_ = ext;
    seen_.set(Slot(ext, kHistory));
    advances_.emplace_back(arrival_us, max_);
    return Arrival::kInOrder;
  }
  const bool remembered = ext > max_ - kHistory && ext >= base_;
  if (remembered && seen_.test(Slot(ext, kHistory))) {
    ++duplicates_;
    return Arrival::kDuplicate;
  }
  if (remembered) seen_.set(Slot(ext, kHistory));
  if (ext < base_) base_ = ext;  // a packet from before the first
  ++reordered_;
  if (ext <= played_) {
    ++late_;
    return Arrival::kLate;
  }
  return Arrival::kReordered;
}

}  // namespace zvoice::rtp
