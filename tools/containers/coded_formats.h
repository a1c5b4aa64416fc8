// Which codec each coded WAV tag and AU encoding stands for, both ways.
// A WAV holds G.726 code words MSB-first and an AU LSB-first, whichever bit
// order the codec names: the codec chooses the rate, the container the order.
#pragma once

#include <cstdint>
#include <string>

#include "codecs/codec_catalog.h"
#include "containers/au_header.h"
#include "containers/output_type.h"
#include "containers/wav_header.h"

namespace zvoice {

// Why `type` cannot hold `codec`, and where it goes instead: "AU has no
// 16 kbit/s G.726 encoding; g726-16 goes in zvf, wav or raw".
std::string ContainerRefusal(OutputType type, const Codec &codec);

// IMA ADPCM blocks of WAV files as zvoice writes them: 256 bytes, 505 samples.
inline constexpr uint16_t kImaBlockBytes = 256;
inline constexpr uint16_t kImaBlockSamples = 505;

// The samples of an IMA ADPCM block of `block_bytes` (4 + 4k) bytes.
inline uint32_t ImaSamplesPerBlock(uint32_t block_bytes) {
  return 1 + 2 * (block_bytes - 4);
}

// For a codec that ContainerHolds(kWav, ...): the codec whose payload the
// WAV's data carries (G.726 MSB-first) and the fmt chunk at 8000 Hz.
const Codec &WavPayloadCodec(const Codec &codec);
WavFormat CodedWavFormat(const Codec &codec);

// For a codec that ContainerHolds(kAu, ...): the LSB-first G.726 codec or the
// G.711 codec itself, and the AU encoding.
const Codec &AuPayloadCodec(const Codec &codec);
uint32_t AuEncodingOf(const Codec &codec);

// The codec whose payload a WAV of a coded tag (6, 7, 0x11, 0x45, 0x64)
// carries, or nullptr for any other tag. Throws a failure naming `name` when
// the fmt fields do not fit the tag: a wrong wBitsPerSample, no channels or
// rate, more than one channel of IMA ADPCM or G.726, an IMA block size that
// is 0 or not 4 + a multiple of 4, or wSamplesPerBlock that contradicts it.
const Codec *CodecOfWav(const WavFormat &format, const std::string &name);

// The same for AU encodings 1, 27, 23, 25 and 26.
const Codec *CodecOfAu(const AuHeader &header, const std::string &name);

}  // namespace zvoice
