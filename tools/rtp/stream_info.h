// What is known of one RTP stream of a capture: one SSRC on one source and
// destination address:port pair, with its call, payload format and counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rtp/endpoint.h"
#include "rtp/payload_format.h"
#include "rtp/stream_statistics.h"

namespace zvoice::rtp {

struct Call {
  int index = 0;  // 1, 2, ... in the order the calls appear
  std::string call_id;
  std::string from;  // the party that sent the INVITE
  std::string to;
};

struct TelephoneEvent {
  std::string name;  // "5", "*", "#", "A", "flash", "event 42"
  int64_t time_us = 0;
  uint32_t duration = 0;  // timestamp units
};

struct StreamInfo {
  int index = 0;  // 1, 2, ... in the order the streams are found
  Endpoint source;
  Endpoint destination;
  uint32_t ssrc = 0;
  const Call *call = nullptr;  // nullptr without signalling
  bool from_caller = true;     // sent by the party that sent the INVITE
  int payload_type = -1;       // the first payload type that is not CN or an event
  PayloadFormat format;        // of payload_type: what the stream carries
  bool encrypted = false;      // SRTP by the signalling
  bool decode_as = false;      // format given by --decode-as
  int64_t first_us = 0;
  int64_t last_us = 0;
  uint64_t first_packet = 0;  // the capture's packet number
  uint64_t malformed = 0;
  StreamStatistics statistics;
  std::vector<TelephoneEvent> events;

  // True when zvoice decodes the stream's audio.
  bool decodable() const { return !encrypted && format.kind == PayloadKind::kAudio; }
  // Why not, for people: "encrypted (SRTP)", "G729 not supported",
  // "telephone events"; "" when decodable.
  std::string undecodable_reason() const;
  // "G.711 A-law", "G726-32 (bit order assumed)".
  std::string CodecText() const;
};

}  // namespace zvoice::rtp
