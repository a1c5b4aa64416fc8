// What the commands share on the way from an input to an output: opening
// both in the order that keeps every promise (an output that is an input is
// refused before anything is read), and moving the audio block by block.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "audio/codec_input.h"
#include "audio/pcm_sink.h"
#include "audio/pcm_source.h"
#include "containers/output_type.h"
#include "streams/byte_source.h"
#include "streams/output_target.h"

namespace zvoice {

// Samples moved per block: whole frames of any channel count up to 64.
inline constexpr size_t kBlockSamples = 8 * 960;

// The type to write `path` in (containers/output_type.h), after refusing a
// directory with the failure a write would give, before anything else.
OutputType OutputTypeFor(const std::string &path, const std::optional<std::string> &type_option,
                         std::span<const OutputType> allowed, const Codec *codec = nullptr);

// Opens the output at `path`, refused when it is the input `bytes` reads.
std::unique_ptr<OutputTarget> OpenOutput(const std::string &path, const ByteSource &bytes);

// A writer of 16-bit PCM of `format` in `type` (a PcmOutputTypes() type).
std::unique_ptr<PcmSink> OpenPcmSink(std::unique_ptr<OutputTarget> target, OutputType type,
                                     PcmFormat format);

// Moves every sample from `from` to `sink` and finishes it. Damage in the
// input still finishes the sink, so that the output holds everything before
// the damage, and is then thrown again.
void Pump(PcmSource &from, PcmSink &sink);
void Pump(CodecInput &from, PcmSink &sink);

// A note on stderr of what CodecInput converts, when it converts anything.
void NoteConversion(const CodecInput &input, const std::string &name);
// A warning on stderr when samples were clipped on the way.
void WarnClipping(uint64_t clipped, uint64_t total, const std::string &name);

}  // namespace zvoice
