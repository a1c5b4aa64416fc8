/*
 * Writes 16-bit PCM as a WAV data URI through the sink: the prefix, then the header and the
 * samples through a Base64Writer, block by block so the samples are never held as one byte buffer.
 * Finish() is called after the last block.
 */
#include "report/wav_data_uri.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "report/base64_writer.h"

namespace zvoice {
namespace {

constexpr size_t kHeaderBytes = 44;
// Samples converted to bytes at a time; a multiple of 3 keeps the base64
// groups whole between parts (the writer would carry them anyway).
constexpr size_t kBlockSamples = 3 * 4096;

void PutLe(uint8_t *at, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The fixed header's size, rate and byte-rate fields are filled in at offsets 4, 24, 28 and 40.
std::array<uint8_t, kHeaderBytes> WavHeader(uint32_t data_bytes, int rate) {
  std::array<uint8_t, kHeaderBytes> h{
      'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16,  0,   0, 0, 1, 0,
      1,   0,   0,   0,   0, 0, 0, 0, 0,   0,   2,   0,   16,  0,   'd', 'a', 't', 'a', 0, 0, 0, 0};
  PutLe(&h[4], 36 + data_bytes, 4);
  PutLe(&h[24], static_cast<uint32_t>(rate), 4);
  PutLe(&h[28], static_cast<uint32_t>(rate) * 2, 4);  // bytes per second
  PutLe(&h[40], data_bytes, 4);
  return h;
}

}  // namespace

void WriteWavDataUri(std::span<const int16_t> samples, int rate, const TextSink &sink) {
  // The limit keeps 36 + 2 bytes per sample, the RIFF size, within 32 bits.
  if (samples.size() > (0xFFFFFFFFu - 36) / 2) {
    throw std::length_error("too many samples for one WAV file");
  }
  sink("data:audio/wav;base64,");
  Base64Writer base64(sink);
  base64.Add(WavHeader(static_cast<uint32_t>(samples.size() * 2), rate));
  std::vector<uint8_t> block(2 * kBlockSamples);
  for (size_t start = 0; start < samples.size(); start += kBlockSamples) {
    const size_t count = std::min(kBlockSamples, samples.size() - start);
    for (size_t i = 0; i < count; ++i) {
      // The cast keeps the two's-complement bits: -1 is written as the bytes FF FF.
      PutLe(&block[2 * i], static_cast<uint16_t>(samples[start + i]), 2);
    }
    // Only 2 * count bytes go out, so the last, shorter block sends no stale bytes from the one
    // before.
    base64.Add(std::span(block.data(), 2 * count));
  }
  base64.Finish();
}

}  // namespace zvoice
