// The format an output is written in: from -t/--type, or from the output
// name's extension. Nothing is ever written in a format its name does not
// say: a contradiction, or a name that says nothing, is a usage error that
// lists the types that fit.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "codecs/codec_catalog.h"

namespace zvoice {

enum class OutputType { kWav, kAu, kZvf, kRaw, kFlac, kOgg, kAiff };

// "wav", "au", "zvf", "raw", "flac", "ogg", "aiff".
const char *OutputTypeName(OutputType type);

// The types `encode` writes (coded audio) and the types `decode` and
// `convert` write (16-bit PCM).
std::span<const OutputType> CodedOutputTypes();
std::span<const OutputType> PcmOutputTypes();

// Decides the type of `path` among `allowed`. `type_option` is -t's value.
// `codec` (for coded output) lets extensions that name a codec's raw form
// (.alaw, .ulaw, .g726, ...) speak for raw. Throws a usage error when
// the type is unknown, not allowed, contradicted by the extension, or not
// given for "-" or a name without a known extension.
OutputType ChooseOutputType(const std::string &path, const std::optional<std::string> &type_option,
                            std::span<const OutputType> allowed, const Codec *codec = nullptr);

}  // namespace zvoice
