// Decoded audio of an IMA ADPCM WAV (tag 0x11, mono), block by block.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "audio/pcm_source.h"
#include "streams/byte_source.h"

namespace zvoice {

struct ImaWavLayout {
  uint32_t rate = 8000;
  uint32_t block_bytes = 256;          // 4 + 4k
  std::optional<uint64_t> data_bytes;  // declared size; nullopt: to the end
  std::optional<uint64_t> frames;      // fact: samples to keep
  uint64_t data_offset = 0;
};

// Reads the blocks at the current position of `bytes`. The last block may
// be short, cut after a whole 4-byte word of codes; a block cut anywhere
// else, data shorter than declared, and a fact count beyond what the blocks
// hold are damage after the samples before.
std::unique_ptr<PcmSource> OpenImaWav(ByteSource &bytes, const ImaWavLayout &layout);

}  // namespace zvoice
