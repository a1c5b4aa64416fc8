// Fuzz target comparing the two builds of the G.726 frame loops: the
// reference build and the AVX2 build run on the same channel, brought in by
// the channel loader from words that may be anything (a reset block with
// some words overwritten, or 26 raw words: damaged histories, coefficients
// and scale factors beyond their ranges), the same width and bit order and
// the same samples or payload bytes. Both must write the same payload bytes
// (and nothing past them) or samples, and leave the same 26 channel words.
//
// Unlike the other targets it reaches into the library's internals
// (src/g726/g726_builds.h): the builds are not visible through the public
// interface. It is built only where the AVX2 build exists (x86-64, not
// ZT_PORTABLE), and on a processor without AVX2 it exits with status 77,
// which CTest reports as skipped.
//
// Input: byte 0 selects encode (bit 0 clear) or decode, the order (bit 1)
// and the width (2 + bits 2..3); byte 1 the number of words to overwrite
// (0..26; 27 and above: all 26 from the input); then for each word an index
// byte and a 32-bit value (all 26 values in order for "all"); then a 16-bit
// count (samples 0..481, or payload bytes 0..300), then the samples (16-bit,
// little-endian) or the payload bytes, zero past the end of the input.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "g726/g726.h"
#include "g726/g726_builds.h"
#include "g726/g726_channel.h"
#include "zelt_voice_engine.h"

namespace {

using zt::G726Channel;
using zt::G726Order;

constexpr int kMaxSamples = ZT_VOICE_MAX_SAMPLES;
constexpr int kMaxPayload = 300;  // 480 codes of 5 bits
constexpr int kGuard = 16;
constexpr uint8_t kByteMarker = 0xA5;
constexpr int16_t kSampleMarker = 0x5A5A;

G726Channel ChannelOf(zt_fuzz::ByteReader &in, int b) {
  ZT_VOICE_STATE state;
  zt::G726_Reset(state, b);
  const int words = in.Byte();
  if (words >= 27) {
    for (uint32_t &w : state.opaque) w = in.U32();
  } else {
    for (int k = 0; k < words; ++k) state.opaque[in.Byte() % 26] = in.U32();
  }
  return zt::G726_LoadChannel(state, b);
}

bool SameWords(const G726Channel &a, const G726Channel &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

void CompareEncode(zt_fuzz::ByteReader &in, const G726Channel &start, int b, G726Order order) {
  const int count = in.U16() % (kMaxSamples + 1);
  std::vector<int16_t> pcm(static_cast<std::size_t>(count));
  for (int16_t &x : pcm) x = static_cast<int16_t>(in.U16());
  const std::size_t nbytes =
      (static_cast<std::size_t>(count) * static_cast<std::size_t>(b) + 7) / 8;
  std::vector<uint8_t> reference(nbytes + kGuard, kByteMarker);
  std::vector<uint8_t> avx2(nbytes + kGuard, kByteMarker);
  G726Channel reference_channel = start;
  G726Channel avx2_channel = start;
  zt::g726_reference::EncodeRun(reference_channel, pcm.data(), reference.data(), count, b, order);
  zt::g726_avx2::EncodeRun(avx2_channel, pcm.data(), avx2.data(), count, b, order);
  ZT_FUZZ_CHECK(reference == avx2, "both builds write the same payload bytes, and no more");
  ZT_FUZZ_CHECK(SameWords(reference_channel, avx2_channel),
                "both builds leave the same 26 channel words");
}

void CompareDecode(zt_fuzz::ByteReader &in, const G726Channel &start, int b, G726Order order) {
  const int nbytes = in.U16() % (kMaxPayload + 1);
  std::vector<uint8_t> payload(static_cast<std::size_t>(nbytes));
  if (!payload.empty()) in.Take(payload.data(), payload.size());
  const auto samples = static_cast<std::size_t>(8 * nbytes / b);
  std::vector<int16_t> reference(samples + kGuard, kSampleMarker);
  std::vector<int16_t> avx2(samples + kGuard, kSampleMarker);
  G726Channel reference_channel = start;
  G726Channel avx2_channel = start;
  zt::g726_reference::DecodeRun(reference_channel, payload.data(), reference.data(), nbytes, b,
                                order);
  zt::g726_avx2::DecodeRun(avx2_channel, payload.data(), avx2.data(), nbytes, b, order);
  ZT_FUZZ_CHECK(reference == avx2, "both builds write the same samples, and no more");
  ZT_FUZZ_CHECK(SameWords(reference_channel, avx2_channel),
                "both builds leave the same 26 channel words");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
  if (!zt::g726_avx2::Supported()) {
    std::fprintf(stderr, "this processor cannot run the AVX2 build: nothing to compare\n");
    std::exit(77);
  }
  zt_fuzz::ByteReader in(data, size);
  const uint8_t mode = in.Byte();
  const bool encode = (mode & 1) == 0;
  const G726Order order = (mode & 2) != 0 ? G726Order::kMsbFirst : G726Order::kLsbFirst;
  const int b = 2 + ((mode >> 2) & 3);
  const G726Channel start = ChannelOf(in, b);
  if (encode) {
    CompareEncode(in, start, b, order);
  } else {
    CompareDecode(in, start, b, order);
  }
  return 0;
}
