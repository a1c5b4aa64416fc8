// Test traffic: audio sent as one RTP stream, paced at the packet time, with
// losses, reordering and delays drawn reproducibly from a seed, and, on
// request, the SIP call (INVITE with SDP, 200 OK, ACK, BYE, 200 OK) around it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "rtp/capture_writer.h"
#include "rtp/endpoint.h"

namespace zvoice::rtp {

struct MakeSettings {
  int codec_type = 0;     // the library's type: 1, 2, 3 (DVI4), 4..7, 36..39
  int payload_type = -1;  // -1: the static type, or 96 for a dynamic one
  int ptime_ms = 20;
  std::optional<uint32_t> ssrc;  // default: drawn from the seed
  Endpoint source;
  Endpoint destination;
  bool sip = false;
  double loss_percent = 0;
  double reorder_percent = 0;
  double jitter_ms = 0;
  uint64_t seed = 1;
  int mtu = 0;                               // fragment IPv4 packets longer than this (0: never)
  int64_t start_us = 1'700'000'000'000'000;  // capture time of the first packet
};

// The RTP encoding name of a codec type: "PCMA", "G726-32", "AAL2-G726-32", "DVI4".
std::string RtpEncodingName(int codec_type);
// The payload type `settings` sends: given, static (0, 8, 5) or 96.
int PayloadTypeFor(const MakeSettings &settings);

// What a made capture holds, for the command's summary.
struct MakeSummary {
  uint64_t packets_sent = 0;
  uint64_t packets_written = 0;  // sent minus lost
  uint32_t ssrc = 0;
  int payload_type = 0;
};

class RtpMaker {
 public:
  // Throws a usage error for a packet time the codec cannot carry.
  explicit RtpMaker(MakeSettings settings);
  // Takes the next 8000 Hz samples of the input.
  void Add(std::span<const int16_t> samples);
  // Codes what is left, builds the packets and writes the capture.
  MakeSummary Write(CaptureWriter &writer);

 private:
  MakeSettings settings_;
  std::vector<int16_t> samples_;
};

}  // namespace zvoice::rtp
