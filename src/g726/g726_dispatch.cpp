// The frame loops of a portable build (ZT_PORTABLE, or any processor but
// x86-64): the reference build, called directly.
#include <cstdint>

#include "g726/g726.h"
#include "g726/g726_builds.h"
#include "g726/g726_channel.h"

namespace zt {

void G726_EncodeRun(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count, int b,
                    G726Order order) noexcept {
  g726_reference::EncodeRun(channel, pcm, payload, count, b, order);
}

void G726_DecodeRun(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes, int b,
                    G726Order order) noexcept {
  g726_reference::DecodeRun(channel, payload, pcm, nbytes, b, order);
}

}  // namespace zt
