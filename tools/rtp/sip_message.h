// A SIP message (RFC 3261) as far as finding calls and their media needs it:
// the request method or response status, Call-ID, From, To, CSeq and the
// body when it is SDP. Compact header forms (i, f, t, c, l) count too.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zvoice::rtp {

struct SipMessage {
  std::string method;  // "INVITE", ...; for a response, the CSeq's method
  int status = 0;      // 0 for a request
  std::string call_id;
  std::string from;  // the URI of From and To, without display name and tags
  std::string to;
  std::string body;  // the body when Content-Type is application/sdp
};

// Parses `bytes` as one SIP message; nullopt when it is not one. A body
// longer than the bytes at hand (a message split over TCP segments) is
// dropped, the headers kept.
std::optional<SipMessage> ParseSip(std::span<const uint8_t> bytes);

}  // namespace zvoice::rtp
