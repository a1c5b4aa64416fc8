// 16-bit mono PCM as a WAV file in a data URI, the source of an <audio>
// player that needs no file beside the page.
#pragma once

#include <cstdint>
#include <span>

#include "report/text_sink.h"

namespace zvoice {

// Writes "data:audio/wav;base64," and the base64 of a 44-byte WAV header and
// the samples (little-endian), in pieces of at most 48 KiB. Throws
// std::length_error for more samples than a WAV file can hold.
void WriteWavDataUri(std::span<const int16_t> samples, int rate, const TextSink &sink);

}  // namespace zvoice
