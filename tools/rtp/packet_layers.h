// From a captured frame to the UDP datagram or TCP segment it carries: link
// layers (Ethernet with 802.1Q/QinQ tags, Linux cooked capture v1 and v2, raw
// IP, BSD loopback), IPv4 with fragment reassembly, IPv6 with its extension
// headers (and fragments), UDP and TCP.
#pragma once

#include <cstdint>
#include <span>

#include "rtp/endpoint.h"
#include "rtp/ip_reassembly.h"

namespace zvoice::rtp {

enum class Transport { kUdp, kTcp };

struct Datagram {
  Transport transport = Transport::kUdp;
  Endpoint source;
  Endpoint destination;
  std::span<const uint8_t> payload;
};

enum class LayerResult {
  kDatagram,   // `out` holds a UDP or TCP payload
  kOther,      // a frame of another protocol (ARP, ICMP, ...), or a fragment kept for later
  kMalformed,  // headers cut short or inconsistent
};

class PacketLayers {
 public:
  // Decodes one captured frame of link type `link_type` (libpcap's DLT_).
  // The payload is valid until the next call.
  LayerResult Decode(int link_type, int64_t time_us, std::span<const uint8_t> frame, Datagram &out);

  // True for the link types Decode() understands.
  static bool KnownLinkType(int link_type);

 private:
  LayerResult Ip(int64_t time_us, std::span<const uint8_t> packet, Datagram &out);
  LayerResult Ipv4(int64_t time_us, std::span<const uint8_t> packet, Datagram &out);
  LayerResult Ipv6(int64_t time_us, std::span<const uint8_t> packet, Datagram &out);
  LayerResult TransportLayer(uint8_t protocol, std::span<const uint8_t> bytes, Datagram &out);

  IpReassembly reassembly_;
};

}  // namespace zvoice::rtp
