#include "rtp/rtp_packet.h"

#include "rtp/net_bytes.h"

namespace zvoice::rtp {

bool LooksLikeRtcp(std::span<const uint8_t> b) {
  return b.size() >= 4 && (b[0] >> 6) == 2 && b[1] >= 192 && b[1] <= 223;
}

RtpParse ParseRtp(std::span<const uint8_t> b, RtpPacket &out) {
  if (b.size() < 12 || LooksLikeRtcp(b)) return RtpParse::kNotRtp;
  if ((b[0] >> 6) != 2) return RtpParse::kMalformed;
  size_t at = 12 + size_t{b[0] & 0x0Fu} * 4;  // CSRC list
  if (at > b.size()) return RtpParse::kMalformed;
  if ((b[0] & 0x10) != 0) {  // header extension
    if (at + 4 > b.size()) return RtpParse::kMalformed;
    at += 4 + size_t{Be16(b, at + 2)} * 4;
    if (at > b.size()) return RtpParse::kMalformed;
  }
  size_t end = b.size();
  if ((b[0] & 0x20) != 0) {  // padding: its count is the last byte
    const size_t padding = b.back();
    if (padding == 0 || padding > end - at) return RtpParse::kMalformed;
    end -= padding;
  }
  if (end == at) return RtpParse::kMalformed;
  out.marker = (b[1] & 0x80) != 0;
  out.payload_type = b[1] & 0x7F;
  out.sequence = Be16(b, 2);
  out.timestamp = Be32(b, 4);
  out.ssrc = Be32(b, 8);
  out.payload = b.subspan(at, end - at);
  return RtpParse::kRtp;
}

}  // namespace zvoice::rtp
