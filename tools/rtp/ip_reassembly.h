// Reassembly of fragmented IP datagrams (SIP messages that carry SDP are often
// larger than one link's MTU). Fragments of one datagram are collected until
// they cover it from offset 0 to the fragment without "more fragments".
// Memory is bounded: at most kMaxPending datagrams are pending, the oldest
// given up first, and any pending longer than kTimeoutUs is dropped.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <span>
#include <vector>

namespace zvoice::rtp {

struct FragmentKey {
  std::array<uint8_t, 16> source{};
  std::array<uint8_t, 16> destination{};
  uint32_t id = 0;
  uint8_t protocol = 0;
  bool operator==(const FragmentKey &) const = default;
};

class IpReassembly {
 public:
  static constexpr size_t kMaxPending = 64;
  static constexpr int64_t kTimeoutUs = 30'000'000;

  // Adds the fragment at byte `offset` of the datagram's payload; `more` is
  // its "more fragments" flag. Returns the whole payload when this fragment
  // completes it (valid until the next call), else an empty span.
  std::span<const uint8_t> Add(const FragmentKey &key, int64_t time_us, uint32_t offset, bool more,
                               std::span<const uint8_t> bytes);

 private:
  struct Pending {
    FragmentKey key;
    int64_t first_time_us = 0;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<uint32_t, uint32_t>> pieces;  // [begin, end) received
    uint32_t total = 0;                                 // known once the last fragment came
  };
  std::list<Pending> pending_;
  std::vector<uint8_t> done_;
};

}  // namespace zvoice::rtp
