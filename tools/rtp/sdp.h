// The parts of an SDP session description (RFC 4566) that say where media
// goes and how it is coded: c= and m= lines, a=rtpmap, a=ptime.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "rtp/endpoint.h"
#include "rtp/payload_format.h"

namespace zvoice::rtp {

struct SdpMedia {
  Endpoint endpoint;       // where this party receives the media
  bool encrypted = false;  // RTP/SAVP, RTP/SAVPF
  std::vector<int> payload_types;
  std::map<int, PayloadFormat> formats;  // every payload type of the m= line
  int ptime_ms = 0;
};

// The audio media descriptions of `text`; lines it does not understand are
// skipped. A description without a usable address or with port 0 is left out.
std::vector<SdpMedia> ParseSdp(std::string_view text);

}  // namespace zvoice::rtp
