// Opens any input zvoice reads, recognised by its content, not its name:
// a .zvf stream file, WAV and AU files of the library's codecs (G.711,
// IMA ADPCM, G.726), decoded through the library, and everything else
// through libsndfile. Headerless input is read only when the command line
// says what it is.
#pragma once

#include <memory>
#include <optional>

#include "audio/headerless_pcm.h"
#include "audio/pcm_source.h"
#include "codecs/codec_catalog.h"
#include "streams/byte_source.h"

namespace zvoice {

struct InputOptions {
  // --pcm FORMAT --rate HZ --channels N: headerless PCM.
  std::optional<HeaderlessPcm> pcm;
  // --raw -c CODEC: a headerless payload of a codec that HasRawForm().
  const Codec *raw_codec = nullptr;
};

// Throws a failure that names the input for content no reader recognises,
// for a header that says what a headerless option contradicts (a RIFF or AU
// header given with --raw names its container), and for damage.
std::unique_ptr<PcmSource> OpenInput(ByteSource &bytes, const InputOptions &options);

}  // namespace zvoice
