// Headerless PCM (slin, .s16, .raw), described on the command line as sox's
// "-t raw -e ... -b ... -r ... -c ..." describes it.
#pragma once

#include <memory>
#include <string_view>

#include "audio/pcm_source.h"
#include "streams/byte_source.h"

namespace zvoice {

enum class SampleEncoding { kS16le, kS16be, kU8, kF32le };

struct HeaderlessPcm {
  SampleEncoding encoding = SampleEncoding::kS16le;
  PcmFormat format;
};

// "s16le", "s16be", "u8", "f32le"; throws a usage error for anything else.
SampleEncoding ParseSampleEncoding(std::string_view name);

// Reads `bytes` as headerless PCM. A trailing part-sample or part-frame is
// reported as damage after the whole frames before it. Floats are scaled by
// 32768, rounded and clipped (counted in clipped()).
std::unique_ptr<PcmSource> OpenHeaderlessPcm(ByteSource &bytes, const HeaderlessPcm &layout);

}  // namespace zvoice
