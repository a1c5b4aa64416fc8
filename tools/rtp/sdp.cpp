#include "rtp/sdp.h"

#include <charconv>
#include <optional>

namespace zvoice::rtp {
namespace {

std::optional<int> Number(std::string_view s) {
  int value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end == s.data()) return std::nullopt;
  return value;
}

std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < s.size()) {
    const size_t start = s.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    size_t end = s.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = s.size();
    words.push_back(s.substr(start, end - start));
    at = end;
  }
  return words;
}

// "IN IP4 192.0.2.1" -> the address; "" when not IN IP4/IP6.
std::string_view ConnectionAddress(std::string_view value) {
  const auto w = Words(value);
  if (w.size() < 3 || w[0] != "IN") return {};
  std::string_view address = w[2];
  return address.substr(0, address.find('/'));  // multicast TTL
}

}  // namespace

std::vector<SdpMedia> ParseSdp(std::string_view text) {
  std::vector<SdpMedia> media;
  std::string_view session_address;
  std::string_view media_address;
  bool in_audio = false;
  std::optional<int> port;
  SdpMedia current;
  auto finish = [&] {
    if (in_audio && port && *port > 0 && *port < 65536) {
      const std::string_view address = media_address.empty() ? session_address : media_address;
      if (auto e = ParseAddress(address, static_cast<uint16_t>(*port))) {
        current.endpoint = *e;
        for (int pt : current.payload_types) {
          if (!current.formats.contains(pt)) current.formats[pt] = StaticPayloadFormat(pt);
        }
        media.push_back(current);
      }
    }
    current = SdpMedia{};
    media_address = {};
    in_audio = false;
    port.reset();
  };
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() < 2 || line[1] != '=') continue;
    const std::string_view value = line.substr(2);
    switch (line[0]) {
      case 'c':
        (port ? media_address : session_address) = ConnectionAddress(value);
        break;
      case 'm': {
        finish();
        const auto w = Words(value);
        if (w.size() >= 3 && w[0] == "audio") {
          in_audio = true;
          port = Number(w[1].substr(0, w[1].find('/')));
          current.encrypted = w[2].find("SAVP") != std::string_view::npos;
          for (size_t i = 3; i < w.size(); ++i) {
            if (auto pt = Number(w[i]); pt && *pt >= 0 && *pt < 128) {
              current.payload_types.push_back(*pt);
            }
          }
        } else {
          port = 0;  // another medium: its c= lines are its own
        }
        break;
      }
      case 'a':
        if (!in_audio) break;
        if (value.starts_with("rtpmap:")) {
          const std::string_view map = value.substr(7);
          const auto w = Words(map);
          if (w.size() < 2) break;
          const auto pt = Number(w[0]);
          const size_t slash = w[1].find('/');
          const auto rate = slash == std::string_view::npos ? std::optional<int>(8000)
                                                            : Number(w[1].substr(slash + 1));
          if (!pt || *pt < 0 || *pt > 127 || !rate || *rate <= 0) break;
          current.formats[*pt] = NamedPayloadFormat(w[1].substr(0, slash), *rate);
        } else if (value.starts_with("ptime:")) {
          current.ptime_ms = Number(value.substr(6)).value_or(0);
        }
        break;
      default:
        break;
    }
  }
  finish();
  return media;
}

}  // namespace zvoice::rtp
