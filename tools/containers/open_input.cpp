/*
 * Picks a reader from the first bytes of the input. Headerless options skip detection but refuse a
 * recognised container; otherwise .zvf, AU and WAV headers are tried, and anything unclaimed goes
 * to libsndfile. The WAV and AU paths parse their headers from the peek buffer, skip to the data
 * and derive a frame count from a fact chunk or the data's capacity. They then hand a layout to
 * the IMA or code-stream decoder. OpenWav and OpenAu return nullptr for a header that maps to no
 * library codec, so it falls through to libsndfile.
 */
#include "containers/open_input.h"

#include <algorithm>
#include <vector>

#include "audio/sndfile_io.h"
#include "common/cli_error.h"
#include "containers/code_stream.h"
#include "containers/coded_formats.h"
#include "containers/ima_wav_source.h"
#include "containers/zvf_stream.h"

namespace zvoice {
namespace {

// Chunks before a WAV's data are read whole from the look-ahead; files with
// more than this ahead of their audio are not ones zvoice decodes.
constexpr size_t kMaxWavHeaderBytes = size_t{1} << 20;

std::string CodecText(const Codec &codec) {
  if (codec.family == CodecFamily::kG726) {
    return "G.726 " + std::to_string(8 * codec.bits_per_code) + " kbit/s, " +
           (codec.msb_first ? "MSB-first" : "LSB-first");
  }
  return codec.description;
}

std::string FormatText(uint32_t channels, uint32_t rate) {
  return std::to_string(channels) + (channels == 1 ? " channel, " : " channels, ") +
         std::to_string(rate) + " Hz";
}

// Samples per channel that `bytes` of a code stream hold.
uint64_t CodeStreamCapacity(const Codec &codec, uint64_t bytes, uint32_t channels) {
  // G.711 takes one byte per sample, so bytes divide among channels; other families count
  // bits_per_code bits per code, e.g. 1000 bytes at 4 bits give 2000.
  return codec.family == CodecFamily::kG711
             ? bytes / channels
             : bytes * 8 / static_cast<uint64_t>(codec.bits_per_code);
}

uint64_t ImaCapacity(uint64_t bytes, uint32_t block_bytes) {
  // Each whole block gives ImaSamplesPerBlock; a tail of at least 4 bytes adds its header sample
  // plus 8 per whole 4-byte word of codes: 4 bytes give 1, 13 bytes give 1 + 2 * 8 = 17.
  const uint64_t last = bytes % block_bytes;
  return bytes / block_bytes * ImaSamplesPerBlock(block_bytes) +
         (last >= 4 ? 1 + 2 * ((last - 4) / 4 * 4) : 0);
}

void CheckFact(const std::string &name, std::optional<uint64_t> fact, uint64_t capacity,
               uint64_t data_bytes) {
  // A fact count beyond what the data can hold is refused before any decoding starts.
  if (fact && *fact > capacity) {
    throw Failure(name + ": the fact chunk's " + std::to_string(*fact) + " samples exceed the " +
                  std::to_string(capacity) + " that the data's " + std::to_string(data_bytes) +
                  " bytes hold");
  }
}

WavScan ScanWav(ByteSource &bytes) {
  // Enough for the usual headers, little enough that audio from a pipe is
  // not held back long; more when the chunks ask for it.
  size_t want = 512;
  // Doubles the peek, or jumps to what the scan asks for, until the header is complete, damaged or
  // needs more than kMaxWavHeaderBytes; the second argument tells the scan that the input ended
  // early.
  while (true) {
    const std::span<const uint8_t> head = bytes.Peek(want);
    const WavScan scan = ScanWavHeader(head, head.size() < want);
    if (scan.complete || !scan.damage.empty() || scan.needed > kMaxWavHeaderBytes) return scan;
    want = static_cast<size_t>(std::max<uint64_t>(2 * want, scan.needed));
  }
}

std::unique_ptr<PcmSource> OpenWav(ByteSource &bytes) {
  const std::string &name = bytes.name();
  const WavScan scan = ScanWav(bytes);
  // Without a format, damage is reported; otherwise the bytes are left for libsndfile.
  if (!scan.format) {
    if (!scan.damage.empty()) throw Failure(name + ": WAV header: " + scan.damage);
    return nullptr;  // libsndfile may know what to do with it
  }
  const WavFormat &f = *scan.format;
  const Codec *codec = CodecOfWav(f, name);
  // A format that maps to no library codec also goes to libsndfile, so header damage is raised
  // only for WAVs this code would decode.
  if (codec == nullptr) return nullptr;
  if (!scan.damage.empty()) throw Failure(name + ": WAV header: " + scan.damage);
  if (!scan.complete) {
    throw Failure(name + ": no data chunk in the first " + std::to_string(kMaxWavHeaderBytes) +
                  " bytes");
  }
  // The scan only peeked; this moves the input to the first data byte.
  bytes.Skip(scan.data_offset);
  std::optional<uint64_t> data_bytes;
  if (!IsUnknownWavSize(scan.data_size)) data_bytes = scan.data_size;
  std::optional<uint64_t> fact;
  // A fact equal to kWavUnknownSize is dropped; one that IsUnknownWavSize flags survives only when
  // the data size is known.
  if (scan.fact && !(IsUnknownWavSize(*scan.fact) && !data_bytes) &&
      *scan.fact != kWavUnknownSize) {
    fact = *scan.fact;
  }

  // Without a fact chunk the data's size says how many samples there are.
  if (codec->family == CodecFamily::kAdpcm) {
    // With no declared data size, no frame count is set and decoding runs to the end of the input.
    if (data_bytes) {
      const uint64_t capacity = ImaCapacity(*data_bytes, f.block_align);
      CheckFact(name, fact, capacity, *data_bytes);
      if (!fact) fact = capacity;
    }
    return OpenImaWav(bytes, {f.rate, f.block_align, data_bytes, fact, scan.data_offset});
  }
  if (data_bytes) {
    const uint64_t capacity = CodeStreamCapacity(*codec, *data_bytes, f.channels);
    CheckFact(name, fact, capacity, *data_bytes);
    if (!fact) fact = capacity;
  }
  CodeStreamLayout layout;
  layout.codec = codec;
  layout.format = {static_cast<int>(f.rate), static_cast<int>(f.channels)};
  layout.data_bytes = data_bytes;
  layout.frames = fact;
  layout.data_offset = scan.data_offset;
  layout.description = "WAV, " + CodecText(*codec) + ", " + FormatText(f.channels, f.rate);
  return OpenCodeStream(bytes, layout);
}

std::unique_ptr<PcmSource> OpenAu(ByteSource &bytes) {
  const std::string &name = bytes.name();
  const AuHeader h = ParseAuHeader(bytes.Peek(kAuHeaderBytes), name);
  const Codec *codec = CodecOfAu(h, name);
  if (codec == nullptr) return nullptr;
  // Skipping fewer bytes than asked means the input ended before the data.
  if (bytes.Skip(h.data_offset) < h.data_offset) {
    throw Failure(name + ": AU data offset " + std::to_string(h.data_offset) +
                  " lies past the end of the file");
  }
  CodeStreamLayout layout;
  layout.codec = codec;
  layout.format = {static_cast<int>(h.rate), static_cast<int>(h.channels)};
  // AU has no fact chunk, so a known data size sets the frame count from the capacity.
  if (h.data_size != kAuUnknownSize) {
    layout.data_bytes = h.data_size;
    layout.frames = CodeStreamCapacity(*codec, h.data_size, h.channels);
  }
  layout.data_offset = h.data_offset;
  layout.description = "AU, " + CodecText(*codec) + ", " + FormatText(h.channels, h.rate);
  return OpenCodeStream(bytes, layout);
}

bool StartsWithRiff(std::span<const uint8_t> head) {
  return head.size() >= 4 && head[0] == 'R' && head[1] == 'I' && head[2] == 'F' && head[3] == 'F';
}

// What a headerless option must not be given: "a WAV (RIFF) file", or "".
std::string ContainerOf(std::span<const uint8_t> head) {
  if (StartsWithRiff(head)) return "a WAV (RIFF) file";
  if (LooksLikeAu(head)) return "an AU file";
  if (LooksLikeZvf(head)) return "a zvoice stream file (.zvf)";
  return "";
}

}  // namespace

std::unique_ptr<PcmSource> OpenInput(ByteSource &bytes, const InputOptions &options) {
  // A copy: the look-ahead moves when the readers below peek further.
  const std::span<const uint8_t> peeked = bytes.Peek(12);
  const std::vector<uint8_t> head_bytes(peeked.begin(), peeked.end());
  const std::span<const uint8_t> head(head_bytes);
  // Headerless options take precedence over detection; the container check keeps a WAV, AU or .zvf
  // header from being read as codes or samples.
  if (options.raw_codec || options.pcm) {
    const std::string container = ContainerOf(head);
    if (!container.empty()) {
      throw Failure(bytes.name() + ": " + container + ", not headerless data; read it without " +
                    (options.raw_codec ? "--raw" : "--pcm") + ": its header says what it holds");
    }
    if (options.pcm) return OpenHeaderlessPcm(bytes, *options.pcm);
    CodeStreamLayout layout;
    layout.codec = options.raw_codec;
    layout.description = std::string("headerless ") + CodecText(*options.raw_codec);
    return OpenCodeStream(bytes, layout);
  }
  // Tried in this order; an AU or WAV that its opener declines falls through to libsndfile.
  if (LooksLikeZvf(head)) return std::make_unique<ZvfSource>(bytes);
  if (LooksLikeAu(head)) {
    if (auto source = OpenAu(bytes)) return source;
  }
  // A RIFF file too short to say WAVE is a truncated WAV header.
  if (LooksLikeWav(head) || (StartsWithRiff(head) && head.size() < 12)) {
    if (auto source = OpenWav(bytes)) return source;
  }
  return OpenSndfileSource(bytes);
}

}  // namespace zvoice
