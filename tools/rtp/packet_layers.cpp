/*
 * Turns one captured frame into the UDP or TCP payload it carries, peeling the layers in order.
 * Decode strips the link header, Ip picks Ipv4 or Ipv6 by version, and both hand their body to
 * TransportLayer. Fragments of either IP version go through the shared reassembly_ member. A
 * fragment that does not finish its datagram ends the walk with kOther, and the one that finishes
 * it continues with the whole reassembled payload. Addresses are written into `out` before the
 * transport check, so `out` may be partly filled when the result is not kDatagram.
 */
#include "rtp/packet_layers.h"

#include <pcap/dlt.h>

#include <algorithm>
#include <cstring>

#include "rtp/net_bytes.h"

namespace zvoice::rtp {
namespace {

constexpr uint16_t kEtherIpv4 = 0x0800;
constexpr uint16_t kEtherIpv6 = 0x86DD;
constexpr uint8_t kProtoTcp = 6;
constexpr uint8_t kProtoUdp = 17;
// Linux cooked capture v2 (libpcap names it only in newer releases).
constexpr int kLinuxSll2 = 276;
constexpr int kLinktypeRaw = 101;

bool IsVlanTag(uint16_t type) {
  return type == 0x8100 || type == 0x88A8 || type == 0x9100;
}

}  // namespace

// Must list the same types as the cases in Decode, which returns kOther for any other type.
bool PacketLayers::KnownLinkType(int t) {
  return t == DLT_EN10MB || t == DLT_LINUX_SLL || t == kLinuxSll2 || t == DLT_RAW ||
         t == kLinktypeRaw || t == DLT_IPV4 || t == DLT_IPV6 || t == DLT_NULL || t == DLT_LOOP;
}

LayerResult PacketLayers::Decode(int link_type, int64_t time_us, std::span<const uint8_t> f,
                                 Datagram &out) {
  switch (link_type) {
    // The EtherType sits at byte 12, and each VLAN tag inserts 4 bytes before the real one. With
    // one 802.1Q tag the type is read at 16 and IP starts at 18.
    case DLT_EN10MB: {
      if (f.size() < 14) return LayerResult::kMalformed;
      size_t at = 12;
      uint16_t type = Be16(f, at);
      while (IsVlanTag(type)) {
        at += 4;
        if (f.size() < at + 2) return LayerResult::kMalformed;
        type = Be16(f, at);
      }
      if (type != kEtherIpv4 && type != kEtherIpv6) return LayerResult::kOther;
      return Ip(time_us, f.subspan(at + 2), out);
    }
    // The cooked v1 header is 16 bytes with the protocol in its last two bytes; v2 is 20 bytes
    // with the protocol in its first two.
    case DLT_LINUX_SLL:
      if (f.size() < 16) return LayerResult::kMalformed;
      if (Be16(f, 14) != kEtherIpv4 && Be16(f, 14) != kEtherIpv6) return LayerResult::kOther;
      return Ip(time_us, f.subspan(16), out);
    case kLinuxSll2:
      if (f.size() < 20) return LayerResult::kMalformed;
      if (Be16(f, 0) != kEtherIpv4 && Be16(f, 0) != kEtherIpv6) return LayerResult::kOther;
      return Ip(time_us, f.subspan(20), out);
    case DLT_NULL:
    case DLT_LOOP: {
      if (f.size() < 4) return LayerResult::kMalformed;
      // The address family, in the capturing host's byte order for DLT_NULL.
      uint32_t family = Be32(f, 0);
      // Read big-endian, a family written little-endian, such as bytes 02 00 00 00, gives
      // 0x02000000, whose low 16 bits are zero, so it is swapped back to 2; DLT_LOOP is taken as
      // big-endian.
      if (link_type == DLT_NULL && (family & 0xFFFF) == 0) family = __builtin_bswap32(family);
      if (family != 2 && family != 24 && family != 28 && family != 30) return LayerResult::kOther;
      return Ip(time_us, f.subspan(4), out);
    }
    case DLT_RAW:
    case kLinktypeRaw:
    case DLT_IPV4:
    case DLT_IPV6:
      return Ip(time_us, f, out);
    default:
      return LayerResult::kOther;
  }
}

LayerResult PacketLayers::Ip(int64_t time_us, std::span<const uint8_t> p, Datagram &out) {
  if (p.empty()) return LayerResult::kMalformed;
  // The version is the high nibble of the first byte, so 0x45 gives 4 and 0x60 gives 6.
  switch (p[0] >> 4) {
    case 4:
      return Ipv4(time_us, p, out);
    case 6:
      return Ipv6(time_us, p, out);
    default:
      return LayerResult::kMalformed;
  }
}

LayerResult PacketLayers::Ipv4(int64_t time_us, std::span<const uint8_t> p, Datagram &out) {
  if (p.size() < 20) return LayerResult::kMalformed;
  // The header length counts 32-bit words, so 0x45 gives 5 words, which is 20 bytes. The total
  // length bounds the body, which drops any link-layer padding after it.
  const size_t header = size_t{p[0] & 0x0Fu} * 4;
  const size_t total = Be16(p, 2);
  if (header < 20 || total < header || total > p.size()) return LayerResult::kMalformed;
  out.source = Endpoint{};
  out.destination = Endpoint{};
  std::memcpy(out.source.address.data(), &p[12], 4);
  std::memcpy(out.destination.address.data(), &p[16], 4);
  const uint8_t protocol = p[9];
  const uint16_t flags_offset = Be16(p, 6);
  const bool more = (flags_offset & 0x2000) != 0;
  // Fragment offsets count 8-byte units, so a field of 185 puts the fragment at byte 1480 of the
  // payload.
  const uint32_t offset = uint32_t{flags_offset & 0x1FFFu} * 8;
  std::span<const uint8_t> body = p.subspan(header, total - header);
  // Only an unfragmented packet has the flag clear and offset zero. The last fragment has `more`
  // false but a nonzero offset, so it too goes to reassembly.
  if (more || offset != 0) {
    FragmentKey key{out.source.address, out.destination.address, Be16(p, 4), protocol};
    body = reassembly_.Add(key, time_us, offset, more, body);
    if (body.empty()) return LayerResult::kOther;
  }
  return TransportLayer(protocol, body, out);
}

LayerResult PacketLayers::Ipv6(int64_t time_us, std::span<const uint8_t> p, Datagram &out) {
  if (p.size() < 40) return LayerResult::kMalformed;
  const size_t length = Be16(p, 4);
  // The payload length excludes the fixed 40-byte header, and any bytes after it are dropped.
  if (40 + length > p.size()) return LayerResult::kMalformed;
  out.source = Endpoint{};
  out.destination = Endpoint{};
  out.source.ipv6 = out.destination.ipv6 = true;
  std::memcpy(out.source.address.data(), &p[8], 16);
  std::memcpy(out.destination.address.data(), &p[24], 16);
  uint8_t next = p[6];
  std::span<const uint8_t> body = p.subspan(40, length);
  // Walks the extension header chain; the first header that is not one of these is taken as the
  // transport protocol.
  for (;;) {
    if (next == 0 || next == 43 || next == 60) {  // hop-by-hop, routing, destination options
      if (body.size() < 8) return LayerResult::kMalformed;
      // The length byte counts 8-byte units beyond the first 8, so 0 means 8 bytes and 1 means 16.
      const size_t size = (size_t{body[1]} + 1) * 8;
      if (size > body.size()) return LayerResult::kMalformed;
      next = body[0];
      body = body.subspan(size);
    } else if (next == 44) {  // fragment header
      if (body.size() < 8) return LayerResult::kMalformed;
      next = body[0];
      const uint16_t offset_flags = Be16(body, 2);
      FragmentKey key{out.source.address, out.destination.address, Be32(body, 4), next};
      // The offset occupies the top 13 bits, already scaled by 8, so masking the low 3 bits yields
      // the byte offset; bit 0 is the more-fragments flag. The reassembled body starts with the
      // header this fragment header names, so the loop continues from there.
      body = reassembly_.Add(key, time_us, uint32_t{offset_flags & 0xFFF8u},
                             (offset_flags & 1) != 0, body.subspan(8));
      if (body.empty()) return LayerResult::kOther;
    } else {
      return TransportLayer(next, body, out);
    }
  }
}

LayerResult PacketLayers::TransportLayer(uint8_t protocol, std::span<const uint8_t> b,
                                         Datagram &out) {
  if (protocol == kProtoUdp) {
    if (b.size() < 8) return LayerResult::kMalformed;
    const size_t length = Be16(b, 4);
    // The UDP length includes its 8-byte header and may be shorter than the IP body; the payload
    // stops at it.
    if (length < 8 || length > b.size()) return LayerResult::kMalformed;
    out.transport = rtp::Transport::kUdp;
    out.source.port = Be16(b, 0);
    out.destination.port = Be16(b, 2);
    out.payload = b.subspan(8, length - 8);
    return LayerResult::kDatagram;
  }
  if (protocol == kProtoTcp) {
    if (b.size() < 20) return LayerResult::kMalformed;
    // The data offset is the high nibble of byte 12, in 32-bit words, so 0x50 gives 20 bytes. The
    // payload runs to the end of the IP body because the TCP header carries no length.
    const size_t header = size_t{b[12]} / 16 * 4;
    if (header < 20 || header > b.size()) return LayerResult::kMalformed;
    out.transport = rtp::Transport::kTcp;
    out.source.port = Be16(b, 0);
    out.destination.port = Be16(b, 2);
    out.payload = b.subspan(header);
    return LayerResult::kDatagram;
  }
  return LayerResult::kOther;
}

}  // namespace zvoice::rtp
