// Writing captures: UDP datagrams framed as Ethernet + IPv4 or IPv6 + UDP
// (IPv4 fragmented to an MTU on request), written as pcap through libpcap.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "rtp/endpoint.h"
#include "streams/output_target.h"

struct pcap;
struct pcap_dumper;

namespace zvoice::rtp {

// The Ethernet frames of one UDP datagram from `source` to `destination`
// (both IPv4 or both IPv6), with checksums. An IPv4 datagram longer than
// `mtu` bytes of IP packet (0: no limit) is split into fragments.
std::vector<std::vector<uint8_t>> UdpFrames(const Endpoint &source, const Endpoint &destination,
                                            std::span<const uint8_t> payload, uint16_t ip_id,
                                            int mtu = 0);

class CaptureWriter {
 public:
  // Writes a pcap of Ethernet frames to `target`.
  explicit CaptureWriter(std::unique_ptr<OutputTarget> target);
  ~CaptureWriter();
  CaptureWriter(const CaptureWriter &) = delete;
  CaptureWriter &operator=(const CaptureWriter &) = delete;

  void Write(int64_t time_us, std::span<const uint8_t> frame);
  // Flushes and commits the output.
  void Finish();

 private:
  std::unique_ptr<OutputTarget> target_;
  pcap *handle_ = nullptr;
  pcap_dumper *dumper_ = nullptr;
};

}  // namespace zvoice::rtp
