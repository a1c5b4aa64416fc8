// The RIFF/WAVE header: a "RIFF" size "WAVE" preamble and chunks of an id, a
// little-endian 32-bit size and the body, padded to an even length. zvoice
// writes "fmt ", "fact" (for every tag but PCM) and "data"; it reads "fmt ",
// "fact" and "data" and steps over any other chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zvoice {

inline constexpr uint16_t kWavTagPcm = 0x0001;
inline constexpr uint16_t kWavTagALaw = 0x0006;
inline constexpr uint16_t kWavTagMuLaw = 0x0007;
inline constexpr uint16_t kWavTagImaAdpcm = 0x0011;
inline constexpr uint16_t kWavTagG726 = 0x0045;
inline constexpr uint16_t kWavTagG726Alt = 0x0064;  // read like 0x0045

// The "length unknown" value of the RIFF, data and fact fields of a WAV
// written to a pipe: readers take the data to the end of the stream.
inline constexpr uint32_t kWavUnknownSize = 0xFFFFFFFF;

// What other writers put in the data and fact fields on a pipe: sox writes
// 0x7FFFF000. Either value in the data chunk means "to the end of the
// stream"; the fact count is then taken only if it is not one of them.
inline constexpr uint32_t kWavPipeSize = 0x7FFFF000;
inline bool IsUnknownWavSize(uint32_t size) {
  return size == kWavUnknownSize || size == kWavPipeSize;
}

// The fields of the "fmt " chunk.
struct WavFormat {
  uint16_t tag = 0;
  uint16_t channels = 0;
  uint32_t rate = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
  uint16_t samples_per_block = 0;  // IMA ADPCM: the word after cbSize; 0 when absent
};

// Sizes for a complete header; nullopt writes the "length unknown" values.
struct WavSizes {
  uint32_t data_bytes = 0;
  uint32_t fact_samples = 0;
};

// The header of a file whose data chunk follows directly: a 16-byte fmt
// chunk for PCM, 18 bytes (cbSize 0) for the others, 20 bytes (cbSize 2 and
// wSamplesPerBlock) for IMA ADPCM, and a fact chunk for every tag but PCM.
// Its length does not depend on `sizes`, so a completed header overwrites
// the provisional one in place. The RIFF size counts the pad byte that
// follows odd data.
std::vector<uint8_t> SerializeWavHeader(const WavFormat &format, std::optional<WavSizes> sizes);

// What the front of a WAV file says, as far as the bytes at hand show.
struct WavScan {
  std::optional<WavFormat> format;  // once the fmt chunk was read
  std::optional<uint32_t> fact;     // the fact chunk's sample count
  bool complete = false;            // the data chunk's header was reached
  uint64_t data_offset = 0;         // where the data starts (when complete)
  uint32_t data_size = 0;           // as declared (kWavUnknownSize: to the end)
  uint64_t needed = 0;              // bytes needed to go on (when not complete)
  std::string damage;               // what is wrong, "" when nothing is
};

// True when `head` starts with "RIFF" ... "WAVE".
bool LooksLikeWav(std::span<const uint8_t> head);

// Walks the chunks in `head`, the first bytes of a file that LooksLikeWav().
// `whole` says that `head` is the entire file: a chunk that runs past its
// end is damage, where otherwise more bytes are asked for in `needed`.
WavScan ScanWavHeader(std::span<const uint8_t> head, bool whole);

}  // namespace zvoice
