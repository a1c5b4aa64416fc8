// G.726 code-word packing in both bit orders: the blocks, which load the
// channel once, run the frame loops of the library's build (g726_builds.h)
// and store it once, and the in-place conversions between the orders.
#include "g726/g726_packing.h"

#include <algorithm>
#include <cstdint>

#include "g726/g726.h"
#include "g726/g726_builds.h"
#include "g726/g726_channel.h"
#include "g726/g726_groups.h"
#include "zelt_voice_engine.h"

namespace zt {
namespace {

// Rewrites nbytes bytes from order kFrom to order kTo, one group of (at most)
// b bytes at a time: each group is read whole before it is written.
template <G726Order kFrom, G726Order kTo>
int Convert(uint8_t *payload, int b, int nbytes) noexcept {
  nbytes = static_cast<int16_t>(nbytes);
  if (b < 2 || b > 5 || nbytes < 0 || (8 * nbytes) % b != 0) return -1;
  const uint64_t mask = (uint64_t{1} << b) - 1;
  while (nbytes > 0) {
    const int group = std::min(b, nbytes);
    const int nbits = 8 * group;
    const uint64_t in = G726_LoadGroup<kFrom>(payload, group);
    uint64_t out = 0;
    for (int j = 0; j < nbits / b; ++j) {
      out |= ((in >> G726_CodeShift<kFrom>(j, b, nbits)) & mask)
             << G726_CodeShift<kTo>(j, b, nbits);
    }
    G726_StoreGroup<kTo>(payload, out, group);
    payload += group;
    nbytes -= group;
  }
  return 0;
}

}  // namespace

void G726_EncodeBlockAt(ZT_VOICE_STATE &state, const int16_t *pcm, uint8_t *payload, int n, int b,
                        G726Order order) noexcept {
  const int count = static_cast<int16_t>(n) & ~1;  // an odd last sample is not coded
  if (count <= 0 || b < 2 || b > 5) return;
  G726Channel channel = G726_LoadChannel(state, b);
  G726_EncodeRun(channel, pcm, payload, count, b, order);
  G726_StoreChannel(channel, state);
}

void G726_DecodeBlockAt(ZT_VOICE_STATE &state, const uint8_t *payload, int16_t *pcm, int nbytes,
                        int b, G726Order order) noexcept {
  nbytes = static_cast<int16_t>(nbytes);
  if (nbytes <= 0 || b < 2 || b > 5) return;
  G726Channel channel = G726_LoadChannel(state, b);
  G726_DecodeRun(channel, payload, pcm, nbytes, b, order);
  G726_StoreChannel(channel, state);
}

void G726_EncodeBlock(ZT_VOICE_STATE &state, const int16_t *pcm, uint8_t *payload, int n,
                      G726Order order) noexcept {
  G726_EncodeBlockAt(state, pcm, payload, n, G726_BlockCodeBits(state), order);
}

void G726_DecodeBlock(ZT_VOICE_STATE &state, const uint8_t *payload, int16_t *pcm, int nbytes,
                      G726Order order) noexcept {
  G726_DecodeBlockAt(state, payload, pcm, nbytes, G726_BlockCodeBits(state), order);
}

int G726_LsbToMsb(uint8_t *payload, int b, int nbytes) noexcept {
  return Convert<G726Order::kLsbFirst, G726Order::kMsbFirst>(payload, b, nbytes);
}

int G726_MsbToLsb(uint8_t *payload, int b, int nbytes) noexcept {
  return Convert<G726Order::kMsbFirst, G726Order::kLsbFirst>(payload, b, nbytes);
}

}  // namespace zt
