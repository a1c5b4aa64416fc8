// The writers behind OpenCodedSink and OpenPcmFileSink, one per kind of data.
#pragma once

#include <memory>
#include <string>

#include "audio/pcm_sink.h"
#include "codecs/codec_catalog.h"
#include "containers/au_header.h"
#include "containers/container_writer.h"
#include "containers/wav_header.h"
#include "streams/output_target.h"

namespace zvoice {

// Writers of WAV and AU headers around the data. A WAV holds at most 4 GiB
// of data, more is a failure; a longer AU gets the unknown size.
ContainerWriter MakeWavWriter(std::unique_ptr<OutputTarget> target, const WavFormat &format);
ContainerWriter MakeAuWriter(std::unique_ptr<OutputTarget> target, const AuHeader &header);

// The .zvf of `codec` in frames of `frame_samples`.
std::unique_ptr<PcmSink> MakeZvfSink(std::unique_ptr<OutputTarget> target, const Codec &codec,
                                     int frame_samples);

// IMA ADPCM WAV in blocks of 256 bytes.
std::unique_ptr<PcmSink> MakeImaWavSink(std::unique_ptr<OutputTarget> target);

// A G.711 or G.726 code stream in a WAV, an AU or bare; `payload_codec` has
// the bit order the container takes.
enum class CodeStreamContainer { kWav, kAu, kRaw };
std::unique_ptr<PcmSink> MakeCodeStreamSink(std::unique_ptr<OutputTarget> target,
                                            CodeStreamContainer container,
                                            const Codec &payload_codec);

}  // namespace zvoice
