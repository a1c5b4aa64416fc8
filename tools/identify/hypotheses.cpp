/*
 * Lists the thirteen headerless layouts identify tries, and decodes bytes under any one of them
 * into 16-bit samples. PCM layouts are converted byte by byte and keep no state. Codec layouts
 * wrap the payload in a library voice frame and pass it to a FrameDecoder, whose state carries
 * from one Decode call to the next until Reset. A HypothesisDecoder keeps a reference to its
 * Hypothesis, so that entry (normally one from AllHypotheses) must outlive it.
 */
#include "identify/hypotheses.h"

#include <algorithm>
#include <array>

#include "codecs/codec_catalog.h"
#include "codecs/frame_coder.h"
#include "zelt_voice_engine.h"

namespace zvoice {
namespace {

// bytes_per_group is the smallest byte count that holds whole samples or code words. It is 2 for
// 16-bit PCM, 3 for 24 kbit/s G.726 (eight 3-bit codes) and 5 for 40 kbit/s (eight 5-bit codes).
// The 16 and 32 kbit/s codes align on every byte.
constexpr std::array<Hypothesis, 13> kHypotheses{{
    {"s16le", "16-bit PCM, little-endian", SampleLayout::kS16Le, 0, 16000, 2,
     "convert --pcm s16le --rate 8000"},
    {"s16be", "16-bit PCM, big-endian", SampleLayout::kS16Be, 0, 16000, 2,
     "convert --pcm s16be --rate 8000"},
    {"u8", "8-bit unsigned PCM", SampleLayout::kU8, 0, 8000, 1, "convert --pcm u8 --rate 8000"},
    {"pcma", "G.711 A-law", SampleLayout::kCodec, ZT_VOICE_G711A, 8000, 1, "decode --raw -c pcma"},
    {"pcmu", "G.711 mu-law", SampleLayout::kCodec, ZT_VOICE_G711U, 8000, 1, "decode --raw -c pcmu"},
    {"G726-16", "G.726 16 kbit/s, LSB-first (RTP)", SampleLayout::kCodec, ZT_VOICE_G726_16K, 2000,
     1, "decode --raw -c G726-16"},
    {"G726-24", "G.726 24 kbit/s, LSB-first (RTP)", SampleLayout::kCodec, ZT_VOICE_G726_24K, 3000,
     3, "decode --raw -c G726-24"},
    {"G726-32", "G.726 32 kbit/s, LSB-first (RTP)", SampleLayout::kCodec, ZT_VOICE_G726_32K, 4000,
     1, "decode --raw -c G726-32"},
    {"G726-40", "G.726 40 kbit/s, LSB-first (RTP)", SampleLayout::kCodec, ZT_VOICE_G726_40K, 5000,
     5, "decode --raw -c G726-40"},
    {"AAL2-G726-16", "G.726 16 kbit/s, MSB-first (AAL2)", SampleLayout::kCodec,
     ZT_VOICE_G726_16K_MSB, 2000, 1, "decode --raw -c AAL2-G726-16"},
    {"AAL2-G726-24", "G.726 24 kbit/s, MSB-first (AAL2)", SampleLayout::kCodec,
     ZT_VOICE_G726_24K_MSB, 3000, 3, "decode --raw -c AAL2-G726-24"},
    {"AAL2-G726-32", "G.726 32 kbit/s, MSB-first (AAL2)", SampleLayout::kCodec,
     ZT_VOICE_G726_32K_MSB, 4000, 1, "decode --raw -c AAL2-G726-32"},
    {"AAL2-G726-40", "G.726 40 kbit/s, MSB-first (AAL2)", SampleLayout::kCodec,
     ZT_VOICE_G726_40K_MSB, 5000, 5, "decode --raw -c AAL2-G726-40"},
}};

// Samples per library frame: the largest multiple of the 80-sample block.
constexpr size_t kFrameSamples = 480;

}  // namespace

std::span<const Hypothesis> AllHypotheses() {
  return kHypotheses;
}

// A library decoder and the frame it assembles from the payload bytes.
struct HypothesisDecoder::Codec {
  explicit Codec(const zvoice::Codec &codec)
      : decoder(codec), block_bytes(ZT_VOICE_BLOCK_SAMPLES * codec.bits_per_code / 8) {}
  FrameDecoder decoder;
  size_t block_bytes;  // the payload bytes of one 80-sample block
  std::array<uint8_t, ZT_VOICE_MAX_FRAME_BYTES> frame{};
};

HypothesisDecoder::HypothesisDecoder(const Hypothesis &hypothesis) : hypothesis_(hypothesis) {
  // Only codec layouts get a library decoder. CodecOfType's result is dereferenced, so codec_type
  // must be one the catalog knows.
  if (hypothesis.layout == SampleLayout::kCodec)
    codec_ = std::make_unique<Codec>(*CodecOfType(hypothesis.codec_type));
}

HypothesisDecoder::~HypothesisDecoder() = default;

void HypothesisDecoder::Reset() {
  // PCM layouts keep nothing between calls, so only a codec decoder has anything to reset.
  if (codec_) codec_->decoder.Reset();
}

void HypothesisDecoder::Decode(std::span<const uint8_t> bytes, std::vector<int16_t> &out) {
  switch (hypothesis_.layout) {
    case SampleLayout::kS16Le:
      // The i + 1 bound drops an odd trailing byte.
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(bytes[i] | bytes[i + 1] << 8));
      return;
    case SampleLayout::kS16Be:
      for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<int16_t>(bytes[i] << 8 | bytes[i + 1]));
      return;
    case SampleLayout::kU8:
      // Centres 128 on zero: 0 becomes -32768 and 255 becomes 32512.
      for (uint8_t b : bytes) out.push_back(static_cast<int16_t>((b - 128) * 256));
      return;
    case SampleLayout::kCodec:
      break;
  }
  // A frame holds at most 480 / 80 = 6 blocks, for example 6 * 40 = 240 bytes at 32 kbit/s.
  const size_t max_payload = kFrameSamples / ZT_VOICE_BLOCK_SAMPLES * codec_->block_bytes;
  while (bytes.size() >= codec_->block_bytes) {
    // Only whole blocks are sent, capped at one frame. At 32 kbit/s, 1000 bytes go as four frames
    // of 240 and one of 40. A tail shorter than a block stays undecoded.
    const size_t payload =
        std::min(max_payload, bytes.size() / codec_->block_bytes * codec_->block_bytes);
    codec_->frame[0] = 0x00;  // control 0x0100: a voice frame
    codec_->frame[1] = 0x01;
    // Every block size is even and the largest payload is 6 * 50 = 300 bytes, so the halved length
    // fits this byte exactly.
    codec_->frame[2] = static_cast<uint8_t>(payload / 2);
    codec_->frame[3] = 0;
    std::copy_n(bytes.begin(), payload, codec_->frame.begin() + 4);
    if (codec_->decoder.Decode(std::span<const uint8_t>(codec_->frame).first(4 + payload)) !=
        ZT_SUCCESS)
      return;  // cannot happen for whole blocks of a known type
    const auto samples = codec_->decoder.samples();
    out.insert(out.end(), samples.begin(), samples.end());
    // Moves past what was just decoded. The decoder carries its state across these frames as one
    // stream.
    bytes = bytes.subspan(payload);
  }
}

}  // namespace zvoice
