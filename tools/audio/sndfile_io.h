// Plain PCM audio files through libsndfile: anything it reads (WAV, FLAC,
// AIFF, Ogg, AU, ...) in, and FLAC, Ogg Vorbis and AIFF out.
#pragma once

#include <memory>

#include "audio/pcm_sink.h"
#include "audio/pcm_source.h"
#include "streams/byte_source.h"
#include "streams/output_target.h"

namespace zvoice {

// Opens the rest of `bytes` with libsndfile. Throws a failure naming the
// input when libsndfile does not recognise it, and one naming the format
// when the format needs seeking and the input is a pipe. Samples wider than
// 16 bits and floats are rounded and clipped to 16 bits (counted).
std::unique_ptr<PcmSource> OpenSndfileSource(ByteSource &bytes);

enum class SndfileType { kFlac, kOgg, kAiff };

// Writes 16-bit PCM (Vorbis for Ogg) through libsndfile into `target`;
// Finish() commits it. Throws a failure naming the format when the target
// cannot seek (a pipe or socket) and the format needs it: FLAC and AIFF.
// Ogg streams into a pipe.
std::unique_ptr<PcmSink> OpenSndfileSink(std::unique_ptr<OutputTarget> target, SndfileType type,
                                         PcmFormat format);

}  // namespace zvoice
