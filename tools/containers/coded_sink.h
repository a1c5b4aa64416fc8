// Writers of coded audio: mono 8000 Hz PCM in, the library's code words out,
// in one of the containers that hold them:
//   zvf  the stream file of .zvf frames (every codec);
//   wav  WAV with format tag 6 (A-law), 7 (mu-law), 0x11 (IMA ADPCM blocks
//        of 505 samples, type 35 layout) or 0x45 (G.726, code words
//        MSB-first whichever bit order the codec names);
//   au   AU encoding 27 (A-law), 1 (mu-law), 25/23/26 (G.726 24/32/40,
//        LSB-first); AU has no 16 kbit/s encoding;
//   raw  the bare payload of a codec that HasRawForm().
// The container chooses the bit order of G.726, the codec the rate.
#pragma once

#include <memory>
#include <string>

#include "audio/pcm_sink.h"
#include "audio/pcm_source.h"
#include "codecs/codec_catalog.h"
#include "containers/output_type.h"
#include "streams/output_target.h"

namespace zvoice {

// True when `type` (kZvf, kWav, kAu or kRaw) can hold `codec`.
bool ContainerHolds(OutputType type, const Codec &codec);
// The containers that hold `codec`, for help and errors: "zvf, wav, raw".
std::string ContainersFor(const Codec &codec);

// Throws a usage error naming the containers that can hold `codec` unless
// ContainerHolds(type, codec). `frame_samples` is the .zvf frame size (the
// caller has checked it with CheckFrameSize). On a target that cannot be
// rewritten (a pipe) headers carry the formats' "length unknown" values.
std::unique_ptr<PcmSink> OpenCodedSink(std::unique_ptr<OutputTarget> target, OutputType type,
                                       const Codec &codec, int frame_samples);

// Writers of 16-bit PCM: WAV (format tag 1), AU (encoding 3) and headerless
// little-endian samples (kRaw), with "length unknown" headers on a pipe.
std::unique_ptr<PcmSink> OpenPcmFileSink(std::unique_ptr<OutputTarget> target, OutputType type,
                                         PcmFormat format);

}  // namespace zvoice
