// The AU (.au, .snd) header: six big-endian 32-bit words, then an
// annotation up to the data offset, then the data.
//   0  magic ".snd"        12  encoding
//   4  data offset (>= 24)  16  sample rate
//   8  data size            20  channels
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zvoice {

inline constexpr size_t kAuHeaderBytes = 24;
// zvoice writes an empty annotation of 8 zero bytes: readers expect one of
// at least 4.
inline constexpr uint32_t kAuWrittenDataOffset = 32;
// The data size of an AU written to a pipe: read the data to the end.
inline constexpr uint32_t kAuUnknownSize = 0xFFFFFFFF;

inline constexpr uint32_t kAuMuLaw = 1;
inline constexpr uint32_t kAuPcm16 = 3;
inline constexpr uint32_t kAuG726_32 = 23;
inline constexpr uint32_t kAuG726_24 = 25;
inline constexpr uint32_t kAuG726_40 = 26;
inline constexpr uint32_t kAuALaw = 27;

struct AuHeader {
  uint32_t data_offset = kAuWrittenDataOffset;
  uint32_t data_size = kAuUnknownSize;
  uint32_t encoding = 0;
  uint32_t rate = 0;
  uint32_t channels = 0;
};

// True when `head` starts with ".snd".
bool LooksLikeAu(std::span<const uint8_t> head);

// The six words and a zero annotation up to the data offset.
std::vector<uint8_t> SerializeAuHeader(const AuHeader &header);

// Reads the six words of a file that LooksLikeAu(); throws a failure naming
// `name` when `head` is shorter than 24 bytes or the data offset is below 24.
AuHeader ParseAuHeader(std::span<const uint8_t> head, const std::string &name);

}  // namespace zvoice
