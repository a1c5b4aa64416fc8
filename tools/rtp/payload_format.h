// RTP payload formats (RFC 3551 and the names SDP gives them) and the codec
// type of the library that decodes each.
#pragma once

#include <string>
#include <string_view>

namespace zvoice::rtp {

enum class PayloadKind {
  kAudio,           // decoded by the library
  kComfortNoise,    // RFC 3389: a noise level for the silence that follows
  kTelephoneEvent,  // RFC 4733 events: listed, not audio
  kUnsupported,     // another codec: listed, never decoded as something else
};

struct PayloadFormat {
  std::string name;  // "PCMA", "G726-32", "telephone-event", "G729", "PT 96"
  int clock_rate = 8000;
  PayloadKind kind = PayloadKind::kUnsupported;
  int codec_type = 0;              // the library's type for kAudio
  bool bit_order_assumed = false;  // PT 2: senders used both orders
};

// The format of a static payload type (0..95), or "PT n" unsupported.
PayloadFormat StaticPayloadFormat(int payload_type);
// The format an rtpmap names ("G726-32", 8000); names compare case-insensitively.
PayloadFormat NamedPayloadFormat(std::string_view encoding_name, int clock_rate);
// The format of a codec as --decode-as names it: a payload name ("PCMA",
// "G726-32", "AAL2-G726-32", "DVI4") or a zvoice codec name ("g711a",
// "g726-32-msb"); nullopt-like unsupported kind for anything else.
PayloadFormat DecodeAsFormat(std::string_view codec);

}  // namespace zvoice::rtp
