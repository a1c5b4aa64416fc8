// The reference build of the G.726 frame loops: the shared loops
// (g726_frame_loops.inc) around the scalar step of g726_coder.h. It runs on
// every processor and takes any loaded channel.
#include <cstdint>

#include "g726/g726.h"
#include "g726/g726_builds.h"
#include "g726/g726_channel.h"
#include "g726/g726_coder.h"
#include "g726/g726_groups.h"

namespace zt::g726_reference {
namespace {

// The scalar step for the shared frame loops; it reads only constant tables.
template <int kBits>
struct Coder {
  using State = G726Channel;
  struct None {};
  static None Constants() noexcept { return {}; }
  static None LoadSamples(const int16_t *) noexcept { return {}; }
  static int32_t EncodeInGroup(None, State &s, None, const int16_t *pcm, int j) noexcept {
    return G726_CodeSample<kBits, true>(s, pcm[j]);
  }
  static int32_t Encode(None, State &s, const int16_t *sample) noexcept {
    return G726_CodeSample<kBits, true>(s, *sample);
  }
  static int32_t Decode(None, State &s, int32_t code) noexcept {
    return G726_CodeSample<kBits, false>(s, code);
  }
};

#define ZT_G726_LOOP
#include "g726/g726_frame_loops.inc"
#undef ZT_G726_LOOP

}  // namespace

void EncodeRun(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count, int b,
               G726Order order) noexcept {
  G726_WithWidthAndOrder(b, order, [&](auto width, auto bit_order) {
    EncodeFrames<decltype(width)::value, decltype(bit_order)::value, Coder<decltype(width)::value>>(
        channel, pcm, payload, count);
  });
}

void DecodeRun(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes, int b,
               G726Order order) noexcept {
  G726_WithWidthAndOrder(b, order, [&](auto width, auto bit_order) {
    DecodeFrames<decltype(width)::value, decltype(bit_order)::value, Coder<decltype(width)::value>>(
        channel, payload, pcm, nbytes);
  });
}

}  // namespace zt::g726_reference
