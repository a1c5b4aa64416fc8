#include "identify/headed_formats.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zvoice {
namespace {

bool StartsWith(std::span<const uint8_t> bytes, std::string_view magic, size_t at = 0) {
  return bytes.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; });
}

struct Magic {
  std::string_view bytes;
  size_t at;
  HeadedFormat format;
};

}  // namespace

std::optional<HeadedFormat> RecogniseHeadedFormat(std::span<const uint8_t> start) {
  using namespace std::string_view_literals;
  const std::array<Magic, 11> kMagics{{
      {"RIFF"sv,
       0,
       {"WAV", "audio: PCM, or G.711, IMA ADPCM or G.726 codes, as its header says", "decode"}},
      {"RIFF"sv, 0, {"RIFF", "a RIFF file that is not WAV", ""}},  // WAVE checked below
      {".snd"sv, 0, {"AU", "audio: PCM, or G.711 or G.726 codes, as its header says", "decode"}},
      {"ZVFS"sv, 0, {"zvoice stream file", "the library's voice frames of one codec", "decode"}},
      {"\xd4\xc3\xb2\xa1"sv, 0, {"pcap", "captured network packets (RTP streams inside)", ""}},
      {"\xa1\xb2\xc3\xd4"sv, 0, {"pcap", "captured network packets (RTP streams inside)", ""}},
      {"\x4d\x3c\xb2\xa1"sv, 0, {"pcap", "captured network packets (RTP streams inside)", ""}},
      {"\xa1\xb2\x3c\x4d"sv, 0, {"pcap", "captured network packets (RTP streams inside)", ""}},
      {"\x0a\x0d\x0d\x0a"sv, 0, {"pcapng", "captured network packets (RTP streams inside)", ""}},
      {"fLaC"sv, 0, {"FLAC", "losslessly compressed PCM audio", "convert"}},
      {"OggS"sv, 0, {"Ogg", "compressed audio (Vorbis, Opus or FLAC)", "convert"}},
  }};
  for (const Magic &magic : kMagics) {
    if (!StartsWith(start, magic.bytes, magic.at)) continue;
    if (magic.format.name == std::string_view("WAV") && !StartsWith(start, "WAVE", 8)) continue;
    return magic.format;
  }
  return std::nullopt;
}

}  // namespace zvoice
