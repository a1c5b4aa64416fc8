/*
 * Recognises container and capture formats by their leading magic bytes and, for WAV and AU,
 * replaces the table's generic description with what the header declares. RecogniseHeadedFormat
 * tries its table in order and returns the first match. WavContent and AuContent turn header
 * fields into a codec name with rate and channel count, and report damage as text rather than
 * throwing, so a bad header still yields a recognised format.
 */
#include "identify/headed_formats.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "common/cli_error.h"
#include "containers/au_header.h"
#include "containers/wav_header.h"

namespace zvoice {
namespace {

// A magic beyond the end of `bytes` fails the size check instead of reading past it; characters
// compare as unsigned bytes, so magic above 0x7F matches.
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

// Example: 8000 and 1 give ", 8000 Hz, 1 channel".
std::string Layout(uint32_t rate, uint32_t channels) {
  return ", " + std::to_string(rate) + " Hz, " + std::to_string(channels) +
         (channels == 1 ? " channel" : " channels");
}

// What a WAV's fmt chunk says it holds; empty when the chunk is not in `start`.
std::string WavContent(std::span<const uint8_t> start) {
  const WavScan scan = ScanWavHeader(start, false);
  // Damage is reported before the missing-format case, so a damaged header never reads as empty.
  if (!scan.damage.empty()) return "a damaged WAV header: " + scan.damage;
  // An empty result keeps the table's generic description.
  if (!scan.format) return "";
  const WavFormat &f = *scan.format;
  std::string codec;
  switch (f.tag) {
    case kWavTagPcm:
    case 0xFFFE:  // WAVE_FORMAT_EXTENSIBLE
      codec = std::to_string(f.bits_per_sample) + "-bit PCM";
      break;
    case 0x0003:
      codec = std::to_string(f.bits_per_sample) + "-bit floating-point PCM";
      break;
    case kWavTagALaw:
      codec = "G.711 A-law";
      break;
    case kWavTagMuLaw:
      codec = "G.711 mu-law";
      break;
    case kWavTagImaAdpcm:
      codec = "IMA ADPCM";
      break;
    case kWavTagG726:
    case kWavTagG726Alt:
      // The field holds bits per code, so 4 bits shows as 32 kbit/s and 3 as 24.
      codec = "G.726 " + std::to_string(8 * f.bits_per_sample) + " kbit/s";
      break;
    default: {
      char tag[32];
      // Unknown tags are shown in hex, e.g. "format tag 0x1234".
      std::snprintf(tag, sizeof tag, "format tag 0x%04X", f.tag);
      codec = tag;
    }
  }
  return codec + Layout(f.rate, f.channels);
}

// What an AU header's encoding says it holds.
std::string AuContent(std::span<const uint8_t> start) {
  // ParseAuHeader reports a bad header by throwing CliError; catching it here turns the damage
  // into a description.
  try {
    const AuHeader header = ParseAuHeader(start, "AU");
    std::string codec;
    switch (header.encoding) {
      case kAuMuLaw:
        codec = "G.711 mu-law";
        break;
      case 2:
        codec = "8-bit PCM";
        break;
      case kAuPcm16:
        codec = "16-bit PCM";
        break;
      case 4:
        codec = "24-bit PCM";
        break;
      case 5:
        codec = "32-bit PCM";
        break;
      case 6:
        codec = "32-bit floating-point PCM";
        break;
      case kAuG726_32:
        codec = "G.726 32 kbit/s";
        break;
      case kAuG726_24:
        codec = "G.726 24 kbit/s";
        break;
      case kAuG726_40:
        codec = "G.726 40 kbit/s";
        break;
      case kAuALaw:
        codec = "G.711 A-law";
        break;
      default:
        // Unknown encodings are shown by number.
        codec = "encoding " + std::to_string(header.encoding);
    }
    return codec + Layout(header.rate, header.channels);
  } catch (const CliError &e) {
    return std::string("a damaged AU header: ") + e.what();
  }
}

}  // namespace

std::optional<HeadedFormat> RecogniseHeadedFormat(std::span<const uint8_t> start) {
  using namespace std::string_view_literals;
  // Order matters: the two RIFF entries share magic, and WAV comes first so that a RIFF file with
  // WAVE at byte 8 matches it while any other falls through to plain RIFF. The four pcap entries
  // differ only in magic.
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
    const std::string_view name = magic.format.name;
    if (name == "WAV" && !StartsWith(start, "WAVE", 8)) continue;
    HeadedFormat format = magic.format;
    const std::string content = name == "WAV"  ? WavContent(start)
                                : name == "AU" ? AuContent(start)
                                               : "";
    // Only WAV and AU can produce content; an empty string leaves the table's description.
    if (!content.empty()) format.holds = content;
    return format;
  }
  // No entry matched, including input shorter than every magic.
  return std::nullopt;
}

}  // namespace zvoice
