// The fixed RTP header (RFC 3550 5.1) and the packets that only look like RTP.
#pragma once

#include <cstdint>
#include <span>

namespace zvoice::rtp {

struct RtpPacket {
  bool marker = false;
  uint8_t payload_type = 0;
  uint16_t sequence = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  std::span<const uint8_t> payload;  // without CSRCs, extension and padding
};

enum class RtpParse {
  kRtp,        // a well-formed RTP packet
  kNotRtp,     // too short for the fixed header, or RTCP
  kMalformed,  // a bad version, or lengths that run past the packet's end
};

RtpParse ParseRtp(std::span<const uint8_t> bytes, RtpPacket &out);

// True for bytes that start like an RTCP packet (version 2, packet type
// 192..223, which RTP multiplexed with RTCP never uses as marker + type).
bool LooksLikeRtcp(std::span<const uint8_t> bytes);

}  // namespace zvoice::rtp
