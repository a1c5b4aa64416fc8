/*
 * Maps codecs to the WAV format tags and AU encodings that carry them, and back again.
 * ContainerHolds decides which containers take a codec, and ContainersFor and ContainerRefusal
 * explain a refusal. CodedWavFormat and AuEncodingOf build what a writer puts in a header.
 * CodecOfWav and CodecOfAu turn a header that was read into a codec after range checks.
 * WavPayloadCodec and AuPayloadCodec make G.726 MSB-first in WAV and LSB-first in AU, whatever bit
 * order the codec passed in names.
 */
#include "containers/coded_formats.h"

#include "common/cli_error.h"
#include "containers/coded_sink.h"
#include "zelt_voice_engine.h"

namespace zvoice {
namespace {

constexpr uint32_t kRate = 8000;
// The highest sample rate a coded file may declare: the coders do not
// depend on it, but the resampler after them does.
constexpr uint32_t kMaxRate = 768000;
// The most channels a coded file may declare, as many as libsndfile reads.
constexpr uint32_t kMaxChannels = 1024;

std::string ChannelsOutOfRange(uint32_t channels) {
  return std::to_string(channels) + " channels; zvoice reads 1 to " + std::to_string(kMaxChannels);
}

// This is the one ADPCM codec that ContainerHolds lets into a WAV, as IMA ADPCM blocks.
bool IsIma(const Codec &codec) {
  return codec.type == ZT_VOICE_ADPCM_LEAD;
}

// Any tag other than A-law, mu-law or IMA ADPCM is named G.726. CodecOfWav calls this only after
// keeping the coded tags, so the default covers both G.726 tags.
std::string TagName(uint16_t tag) {
  switch (tag) {
    case kWavTagALaw:
      return "A-law";
    case kWavTagMuLaw:
      return "mu-law";
    case kWavTagImaAdpcm:
      return "IMA ADPCM";
    default:
      return "G.726";
  }
}

}  // namespace

bool ContainerHolds(OutputType type, const Codec &codec) {
  switch (type) {
    case OutputType::kZvf:
      return true;
    case OutputType::kWav:
      // Among ADPCM codecs only the IMA one fits; every other family goes in.
      return codec.family != CodecFamily::kAdpcm || IsIma(codec);
    case OutputType::kAu:
      return codec.family == CodecFamily::kG711 ||
             (codec.family == CodecFamily::kG726 && codec.bits_per_code > 2);
    case OutputType::kRaw:
      return HasRawForm(codec);
    default:
      // Any other output type holds no coded audio here.
      return false;
  }
}

std::string ContainersFor(const Codec &codec) {
  std::string list;
  for (const OutputType type : CodedOutputTypes()) {
    if (!ContainerHolds(type, codec)) continue;
    if (!list.empty()) list += ", ";
    list += OutputTypeName(type);
  }
  return list;
}

std::string ContainerRefusal(OutputType type, const Codec &codec) {
  std::string why;
  // This is tested before the general WAV/AU case. The only G.726 codec AU refuses is the 2-bit
  // one, and it gets its own reason.
  if (type == OutputType::kAu && codec.family == CodecFamily::kG726) {
    why = "AU has no 16 kbit/s G.726 encoding";
  } else if (type == OutputType::kWav || type == OutputType::kAu) {
    why = std::string(type == OutputType::kWav ? "WAV" : "AU") + " has no standard tag for " +
          codec.name + " (type " + std::to_string(codec.type) + ")";
  } else if (type == OutputType::kRaw) {
    why = std::string(codec.name) + " frames carry their coder state and have no headerless form";
  } else {
    why = std::string(OutputTypeName(type)) + " cannot hold " + codec.name;
  }
  return why + "; " + codec.name + " goes in " + ContainersFor(codec);
}

const Codec &WavPayloadCodec(const Codec &codec) {
  return codec.family == CodecFamily::kG726 ? G726Codec(codec.bits_per_code, true) : codec;
}

WavFormat CodedWavFormat(const Codec &codec) {
  WavFormat f;
  f.channels = 1;
  f.rate = kRate;
  switch (codec.family) {
    case CodecFamily::kG711:
      f.tag = codec.type == ZT_VOICE_G711A ? kWavTagALaw : kWavTagMuLaw;
      f.avg_bytes_per_sec = kRate;
      f.block_align = 1;
      f.bits_per_sample = 8;
      break;
    case CodecFamily::kAdpcm:
      f.tag = kWavTagImaAdpcm;
      // In integer arithmetic, 8000 * 256 / 505 = 2048000 / 505 gives 4055 bytes per second.
      f.avg_bytes_per_sec = kRate * kImaBlockBytes / kImaBlockSamples;
      f.block_align = kImaBlockBytes;
      f.bits_per_sample = 4;
      f.samples_per_block = kImaBlockSamples;
      break;
    case CodecFamily::kG726: {
      // A block is the fewest whole bytes that hold whole code words.
      constexpr uint16_t kBlockAlign[6] = {0, 0, 1, 3, 1, 5};
      f.tag = kWavTagG726;
      // With 4-bit codes this is 8000 * 4 / 8 = 4000 bytes per second.
      f.avg_bytes_per_sec = kRate * static_cast<uint32_t>(codec.bits_per_code) / 8;
      // The array is indexed directly by bits_per_code, so it covers the indices 0 to 5.
      f.block_align = kBlockAlign[codec.bits_per_code];
      f.bits_per_sample = static_cast<uint16_t>(codec.bits_per_code);
      break;
    }
  }
  return f;
}

const Codec &AuPayloadCodec(const Codec &codec) {
  return codec.family == CodecFamily::kG726 ? G726Codec(codec.bits_per_code, false) : codec;
}

uint32_t AuEncodingOf(const Codec &codec) {
  if (codec.family == CodecFamily::kG711) {
    return codec.type == ZT_VOICE_G711A ? kAuALaw : kAuMuLaw;
  }
  // For G.726 the code size picks the encoding. Any size other than 3 or 4 falls to the 40 kbit/s
  // encoding, so the caller passes only codecs that ContainerHolds(kAu, ...).
  switch (codec.bits_per_code) {
    case 3:
      return kAuG726_24;
    case 4:
      return kAuG726_32;
    default:
      return kAuG726_40;
  }
}

const Codec *CodecOfWav(const WavFormat &f, const std::string &name) {
  const uint16_t tag = f.tag;
  // Any other tag, PCM among them, returns nullptr without any field being checked.
  if (tag != kWavTagALaw && tag != kWavTagMuLaw && tag != kWavTagImaAdpcm && tag != kWavTagG726 &&
      tag != kWavTagG726Alt) {
    return nullptr;
  }
  const std::string what = name + ": " + TagName(tag) + " WAV: ";
  // Channels and rate are checked for every coded tag before the per-tag checks. Zero, and
  // anything above the limits, throws.
  if (f.channels == 0 || f.channels > kMaxChannels) {
    throw Failure(what + ChannelsOutOfRange(f.channels));
  }
  if (f.rate == 0 || f.rate > kMaxRate) {
    throw Failure(what + "sample rate " + std::to_string(f.rate) + " Hz is out of range (1 to " +
                  std::to_string(kMaxRate) + ")");
  }
  const auto bits_mismatch = [&](const std::string &wanted) {
    return Failure(what + "wBitsPerSample " + std::to_string(f.bits_per_sample) +
                   " does not match the format tag (" + wanted + ")");
  };
  const auto mono_only = [&]() {
    return Failure(what + std::to_string(f.channels) + " channels; zvoice reads " + TagName(tag) +
                   " WAV files of one channel only");
  };
  switch (tag) {
    case kWavTagALaw:
    case kWavTagMuLaw:
      if (f.bits_per_sample != 8) throw bits_mismatch("8");
      // G.711 takes any channel count within the limit.
      return CodecOfType(tag == kWavTagALaw ? ZT_VOICE_G711A : ZT_VOICE_G711U);
    case kWavTagImaAdpcm: {
      if (f.bits_per_sample != 4) throw bits_mismatch("4");
      if (f.channels != 1) throw mono_only();
      // A valid size is the 4-byte block header plus whole 4-byte words: 256 passes, while 0, 2
      // and 258 throw.
      if (f.block_align < 4 || f.block_align % 4 != 0) {
        throw Failure(what + "block size (nBlockAlign) " + std::to_string(f.block_align) +
                      " is not a whole number of 4-byte words after the 4-byte block header");
      }
      // For 256 bytes this gives 1 + 2 * 252 = 505 samples.
      const uint32_t samples = ImaSamplesPerBlock(f.block_align);
      // A wSamplesPerBlock of 0 is accepted as unset; any other value must equal the count derived
      // from the block size.
      if (f.samples_per_block != 0 && f.samples_per_block != samples) {
        throw Failure(what + "wSamplesPerBlock " + std::to_string(f.samples_per_block) +
                      " does not match blocks of " + std::to_string(f.block_align) +
                      " bytes, which hold " + std::to_string(samples));
      }
      return CodecOfType(ZT_VOICE_ADPCM_LEAD);
    }
    default:
      if (f.bits_per_sample < 2 || f.bits_per_sample > 5) throw bits_mismatch("2 to 5");
      if (f.channels != 1) throw mono_only();
      // Both G.726 tags end here. The code size comes from wBitsPerSample, and the codec is always
      // the MSB-first one, whichever tag.
      return &G726Codec(f.bits_per_sample, true);
  }
}

const Codec *CodecOfAu(const AuHeader &h, const std::string &name) {
  const Codec *codec = nullptr;
  switch (h.encoding) {
    case kAuMuLaw:
      codec = CodecOfType(ZT_VOICE_G711U);
      break;
    case kAuALaw:
      codec = CodecOfType(ZT_VOICE_G711A);
      break;
    case kAuG726_24:
      codec = &G726Codec(3, false);
      break;
    case kAuG726_32:
      codec = &G726Codec(4, false);
      break;
    case kAuG726_40:
      codec = &G726Codec(5, false);
      break;
    default:
      // Unknown encodings, PCM among them, return nullptr before any header check.
      return nullptr;
  }
  const std::string what = name + ": AU encoding " + std::to_string(h.encoding) + ": ";
  if (h.channels == 0 || h.channels > kMaxChannels) {
    throw Failure(what + ChannelsOutOfRange(h.channels));
  }
  if (h.rate == 0 || h.rate > kMaxRate) {
    throw Failure(what + "sample rate " + std::to_string(h.rate) + " Hz is out of range (1 to " +
                  std::to_string(kMaxRate) + ")");
  }
  // G.711 may have any channel count within the limit; G.726 may have only one.
  if (codec->family == CodecFamily::kG726 && h.channels != 1) {
    throw Failure(what + std::to_string(h.channels) +
                  " channels; zvoice reads G.726 AU files of one channel only");
  }
  return codec;
}

}  // namespace zvoice
