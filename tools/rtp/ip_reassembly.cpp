/*
 * Reassembles fragmented IP datagrams held by key in a list of pending datagrams. Add returns the
 * whole datagram once its pieces cover every byte up to the end of the fragment without the
 * more-fragments flag. The returned span points into done_, so it holds only until the next
 * completed datagram.
 */
#include "rtp/ip_reassembly.h"

#include <algorithm>

namespace zvoice::rtp {
namespace {

constexpr uint32_t kMaxDatagram = 65535;

bool Covers(std::vector<std::pair<uint32_t, uint32_t>> pieces, uint32_t total) {
  std::sort(pieces.begin(), pieces.end());
  uint32_t reached = 0;
  for (const auto &[begin, end] : pieces) {
    // A piece that starts past `reached` leaves a gap. For example, (0,1480), (2960,3000) and
    // (1480,2960) sort to reach 1480, then 2960, then 3000, which covers a total of 3000.
    if (begin > reached) return false;
    reached = std::max(reached, end);
  }
  return reached >= total;
}

}  // namespace

std::span<const uint8_t> IpReassembly::Add(const FragmentKey &key, int64_t time_us, uint32_t offset,
                                           bool more, std::span<const uint8_t> bytes) {
  // Pending datagrams whose first fragment is older than the timeout, measured from this
  // fragment's time, are dropped first.
  std::erase_if(pending_, [&](const Pending &p) { return time_us - p.first_time_us > kTimeoutUs; });
  const uint64_t end = uint64_t{offset} + bytes.size();
  if (end > kMaxDatagram) return {};
  auto it = std::find_if(pending_.begin(), pending_.end(),
                         [&](const Pending &p) { return p.key == key; });
  if (it == pending_.end()) {
    if (pending_.size() >= kMaxPending) pending_.pop_front();
    pending_.push_back(Pending{key, time_us, {}, {}, 0});
    it = std::prev(pending_.end());
  }
  Pending &p = *it;
  if (p.bytes.size() < end) p.bytes.resize(end);
  std::copy(bytes.begin(), bytes.end(), p.bytes.begin() + offset);
  p.pieces.emplace_back(offset, static_cast<uint32_t>(end));
  if (!more) p.total = static_cast<uint32_t>(end);
  if (p.total == 0 || !Covers(p.pieces, p.total)) return {};
  done_ = std::move(p.bytes);
  done_.resize(p.total);
  pending_.erase(it);
  return done_;
}

}  // namespace zvoice::rtp
