/*
 * Builds and reads the RIFF/WAVE header. SerializeWavHeader appends the fmt chunk, a fact chunk
 * for any tag but PCM, and the data chunk header, with real sizes or the unknown-size value.
 * ScanWavHeader walks the chunks in the first bytes of a file and gathers the fmt and fact fields
 * into a WavScan. It stops at the data chunk, or reports damage, or says how many bytes it needs
 * to go on.
 */
#include "containers/wav_header.h"

#include <algorithm>
#include <cstring>

#include "containers/byte_order.h"

namespace zvoice {
namespace {

// The literal's array has 5 chars for its terminating NUL; only the 4 id characters are appended.
void Append(std::vector<uint8_t> &out, const char (&id)[5]) {
  out.insert(out.end(), id, id + 4);
}

// Grows `out` by `bytes` and writes `value` into that new tail, least significant byte first.
void AppendLe(std::vector<uint8_t> &out, uint64_t value, size_t bytes) {
  out.resize(out.size() + bytes);
  WriteLe(std::span<uint8_t>(out).last(bytes), value);
}

bool IdIs(std::span<const uint8_t> bytes, const char (&id)[5]) {
  return std::memcmp(bytes.data(), id, 4) == 0;
}

// Bytes outside printable ASCII become '?', so a damaged id still prints as a plain quoted name.
std::string ChunkName(std::span<const uint8_t> id) {
  std::string name;
  for (const uint8_t c : id) name += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  return "'" + name + "'";
}

}  // namespace

std::vector<uint8_t> SerializeWavHeader(const WavFormat &format, std::optional<WavSizes> sizes) {
  const bool pcm = format.tag == kWavTagPcm;
  const bool ima = format.tag == kWavTagImaAdpcm;
  // The fmt body is 16 bytes for PCM, 20 for IMA (cbSize and samples per block) and 18 for others
  // (cbSize 0).
  const uint32_t fmt_size = pcm ? 16 : ima ? 20 : 18;
  std::vector<uint8_t> out;
  out.reserve(64);  // also keeps g++ 12 -O3 from a false stringop-overflow warning
  Append(out, "RIFF");
  // The RIFF size depends on the header's final length, so a placeholder goes here and the real
  // value is written at the end.
  AppendLe(out, 0, 4);  // filled in below
  Append(out, "WAVE");
  Append(out, "fmt ");
  AppendLe(out, fmt_size, 4);
  AppendLe(out, format.tag, 2);
  AppendLe(out, format.channels, 2);
  AppendLe(out, format.rate, 4);
  AppendLe(out, format.avg_bytes_per_sec, 4);
  AppendLe(out, format.block_align, 2);
  AppendLe(out, format.bits_per_sample, 2);
  if (!pcm) AppendLe(out, ima ? 2 : 0, 2);  // cbSize
  if (ima) AppendLe(out, format.samples_per_block, 2);
  if (!pcm) {
    Append(out, "fact");
    AppendLe(out, 4, 4);
    AppendLe(out, sizes ? sizes->fact_samples : kWavUnknownSize, 4);
  }
  Append(out, "data");
  AppendLe(out, sizes ? sizes->data_bytes : kWavUnknownSize, 4);
  // The RIFF size counts everything after its own 8 bytes. A PCM header is 44 bytes, so 1001 data
  // bytes give 36 + 1001 + 1 pad = 1038.
  const uint64_t riff_size =
      sizes ? out.size() - 8 + uint64_t{sizes->data_bytes} + (sizes->data_bytes & 1u)
            : kWavUnknownSize;
  // A size past 32 bits is clamped to the unknown-size value.
  WriteLe(std::span<uint8_t>(out).subspan(4, 4), std::min<uint64_t>(riff_size, kWavUnknownSize));
  return out;
}

bool LooksLikeWav(std::span<const uint8_t> head) {
  return head.size() >= 12 && IdIs(head, "RIFF") && IdIs(head.subspan(8), "WAVE");
}

WavScan ScanWavHeader(std::span<const uint8_t> head, bool whole) {
  WavScan scan;
  // Asks for `bytes` in all, or calls it damage when the file has no more.
  const auto short_of = [&](uint64_t bytes, const std::string &what) {
    if (whole) {
      scan.damage = what;
    } else {
      scan.needed = bytes;
    }
    return scan;
  };
  if (head.size() < 12) {
    return short_of(12, "truncated: " + std::to_string(head.size()) +
                            " bytes, shorter than a RIFF header (12)");
  }
  uint64_t pos = 12;
  while (true) {
    if (pos + 8 > head.size()) {
      return short_of(pos + 8, "truncated: the file ends at byte " + std::to_string(head.size()) +
                                   ", inside the chunk header at byte " + std::to_string(pos) +
                                   ", before any data chunk");
    }
    const std::span<const uint8_t> id = head.subspan(pos, 4);
    const uint32_t size = static_cast<uint32_t>(ReadLe(head.subspan(pos + 4, 4)));
    const uint64_t body = pos + 8;
    const std::string where = "chunk " + ChunkName(id) + " at byte " + std::to_string(pos);
    // The walk stops at the data chunk's header; data_size is only what the header declares and
    // may be an unknown-size value.
    if (IdIs(id, "data")) {
      if (!scan.format) {
        scan.damage = where + " comes before any 'fmt ' chunk";
        return scan;
      }
      scan.complete = true;
      scan.data_offset = body;
      scan.data_size = size;
      return scan;
    }
    // The next chunk starts after the body and its pad byte: a chunk at 12 of size 7 has its body
    // at 20 and ends at 28.
    const uint64_t end = body + size + (size & 1u);
    const bool known = IdIs(id, "fmt ") || IdIs(id, "fact");
    if (body + size > head.size()) {
      // Only the chunks zvoice reads must be at hand; others are stepped over.
      if (known || whole) {
        return short_of(body + size, where + ": its " + std::to_string(size) +
                                         " bytes run past the end of the file (" +
                                         std::to_string(head.size()) + " bytes)");
      }
      // An unread chunk is stepped over: `needed` reaches past it and the next chunk's 8-byte
      // header, so a later scan can go on.
      scan.needed = end + 8;
      return scan;
    }
    const std::span<const uint8_t> chunk = head.subspan(body, size);
    if (IdIs(id, "fmt ")) {
      if (size < 16) {
        scan.damage = where + ": " + std::to_string(size) + " bytes, too short for a format (16)";
        return scan;
      }
      WavFormat f;
      f.tag = static_cast<uint16_t>(ReadLe(chunk.subspan(0, 2)));
      f.channels = static_cast<uint16_t>(ReadLe(chunk.subspan(2, 2)));
      f.rate = static_cast<uint32_t>(ReadLe(chunk.subspan(4, 4)));
      f.avg_bytes_per_sec = static_cast<uint32_t>(ReadLe(chunk.subspan(8, 4)));
      f.block_align = static_cast<uint16_t>(ReadLe(chunk.subspan(12, 2)));
      f.bits_per_sample = static_cast<uint16_t>(ReadLe(chunk.subspan(14, 2)));
      // samples_per_block is read only when the chunk holds it and cbSize says so; otherwise it
      // stays 0.
      if (size >= 20 && ReadLe(chunk.subspan(16, 2)) >= 2) {
        f.samples_per_block = static_cast<uint16_t>(ReadLe(chunk.subspan(18, 2)));
      }
      scan.format = f;
    } else if (IdIs(id, "fact")) {
      if (size < 4) {
        scan.damage = where + ": " + std::to_string(size) + " bytes, too short for a count (4)";
        return scan;
      }
      scan.fact = static_cast<uint32_t>(ReadLe(chunk.subspan(0, 4)));
    }
    pos = end;
  }
}

}  // namespace zvoice
