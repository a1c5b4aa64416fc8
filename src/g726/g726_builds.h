// The builds of the G.726 frame loops, each in a namespace of its own with
// the same two functions: code `count` samples, or the code words of `nbytes`
// payload bytes, on a loaded channel (G726_LoadChannel), packing or
// unpacking the code words in the given order from the first byte. A run
// takes the channel into the build's own form once and writes it back once.
//
// - g726_reference: the scalar blocks (g726_coder.h), on every processor.
// - g726_avx2 (src/g726/x86/, x86-64 builds only): the predictor in vector
//   registers, for processors with AVX2, BMI1, BMI2, LZCNT and POPCNT.
//
// Both give the same bytes, samples and channel words for every channel the
// loader can produce (tests/g726/g726_builds_test.cpp, fuzz/fuzz_g726_builds.cpp).
// G726_EncodeRun and G726_DecodeRun are the build the library uses: the
// reference in a portable build (ZT_PORTABLE), otherwise the one the
// processor supports, chosen once when the library is loaded.
#pragma once

#include <cstdint>

#include "g726/g726.h"
#include "g726/g726_channel.h"

namespace zt {

namespace g726_reference {
void EncodeRun(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count, int b,
               G726Order order) noexcept;
void DecodeRun(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes, int b,
               G726Order order) noexcept;
}  // namespace g726_reference

#if defined(ZT_VOICE_X86)
namespace g726_avx2 {
void EncodeRun(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count, int b,
               G726Order order) noexcept;
void DecodeRun(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes, int b,
               G726Order order) noexcept;
// Whether the processor and the operating system support this build.
bool Supported() noexcept;
}  // namespace g726_avx2
#endif

void G726_EncodeRun(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count, int b,
                    G726Order order) noexcept;
void G726_DecodeRun(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes, int b,
                    G726Order order) noexcept;

}  // namespace zt
