// The G.726 frame loops ("runs"): code `count` samples, or the code words of
// `nbytes` payload bytes, on a channel whose history the lanes can hold
// (G726_HistoryFitsLanes), packing or unpacking the code words in the given
// order from the first byte. Each run loads the channel into registers once
// and writes it back once.
//
// There are two builds of the loops: a portable one on SSE2, which every
// x86-64 processor has, and one for processors with AVX2, BMI1, BMI2, LZCNT
// and POPCNT. Both give the same bits. G726_EncodeRun and G726_DecodeRun are
// bound to one of them when the library is loaded, from what the processor
// reports, so a call costs no test.
#pragma once

#include <cstdint>

#include "g726/g726.h"
#include "g726/g726_channel.h"

namespace zt {

using G726EncodeRunFn = void (*)(G726Channel &channel, const int16_t *pcm, uint8_t *payload,
                                 int count, int b, G726Order order) noexcept;
using G726DecodeRunFn = void (*)(G726Channel &channel, const uint8_t *payload, int16_t *pcm,
                                 int nbytes, int b, G726Order order) noexcept;

void G726_EncodeRun(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count, int b,
                    G726Order order) noexcept;
void G726_DecodeRun(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes, int b,
                    G726Order order) noexcept;

// The two builds, for the binding and for tests that compare them.
void G726_EncodeRunSse2(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count,
                        int b, G726Order order) noexcept;
void G726_DecodeRunSse2(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes,
                        int b, G726Order order) noexcept;
void G726_EncodeRunAvx2(G726Channel &channel, const int16_t *pcm, uint8_t *payload, int count,
                        int b, G726Order order) noexcept;
void G726_DecodeRunAvx2(G726Channel &channel, const uint8_t *payload, int16_t *pcm, int nbytes,
                        int b, G726Order order) noexcept;

// Whether the processor and the operating system support the AVX2 build.
bool G726_CpuRunsAvx2() noexcept;

}  // namespace zt
